/*
 * Bends a phase in place by working out both straight segments for the whole block, then picking
 * one per sample by comparing the phase with the width. A width that holds still needs its slopes
 * only once, while a varying one gets them per sample. The member buffers are scratch, so no state
 * passes between calls, but n must not exceed their kMaxBlockFrames length.
 */
#include "ProcessBlock/Oscillators/PhaseCurver.h"

#include <algorithm>

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

namespace
{
constexpr float kMinimumWidth = 0.01f;
constexpr float kMaximumWidth = 0.99f;

float clampWidth(float w)
{
    // Keeps w and 1 - w both at 0.01 or more, since each serves as a divisor.
    return std::max(std::min(w, kMaximumWidth), kMinimumWidth);
}
}

PhaseCurver::PhaseCurver()
    : slopes(kMaxBlockFrames, 0.0f), lower(kMaxBlockFrames, 0.0f), upper(kMaxBlockFrames, 0.0f)
{
}

void PhaseCurver::process(float* phase, unsigned long n, PhaseCurverParameters p)
{
    if (n == 0)
        return;

    const bool buffered = p.useWidthBuffer && p.widthBuffer != nullptr;
    bool constant = !buffered;
    float w = p.width;
    if (buffered)
    {
        // Constant as the extrema see it (NaN samples do not count); a repeated number is the quick case.
        constant = BufferChecks::holdsStill(p.widthBuffer, n);
        if (!constant)
        {
            float lowest = 0.0f;
            float highest = 0.0f;
            SignalProcessing::minMax(p.widthBuffer, &lowest, &highest, n);
            constant = lowest == highest;
        }
        w = p.widthBuffer[0];
    }

    if (constant)
    {
        // Lower segment through (0, 0) and (w, 1 - w), upper through (w, 1 - w) and (1, 1).
        w = clampWidth(w);
        // With w = 0.25 the slopes are 3 and 1/3 and the offset is 2/3: phase 0.2 gives 0.6, phase
        // 0.5 gives about 0.833.
        const float lowerSlope = (1.0f - w) / w;
        const float upperSlope = w / (1.0f - w);
        const float upperOffset = 1.0f - upperSlope;
        SignalProcessing::mul_s(phase, lowerSlope, lower.data(), n);
        SignalProcessing::mul_s_add_s(phase, upperSlope, upperOffset, upper.data(), n);
        float* __restrict bent = phase;
        const float* __restrict low = lower.data();
        const float* __restrict high = upper.data();
        for (unsigned long i = 0; i < n; ++i)
        {
            // Both candidates loaded first: a plain select, which vectorises.
            const float x = bent[i];
            const float l = low[i];
            const float h = high[i];
            // At x == w both segments give 1 - w, so the tie makes no jump. A negative phase takes
            // the lower segment and keeps its sign.
            bent[i] = w >= x ? l : h;
        }
        return;
    }

    float* widths = p.widthBuffer;
    // Must come before the loop, which divides by the width and by 1 minus it.
    SignalProcessing::clip(widths, kMinimumWidth, kMaximumWidth, widths, n);
    float* __restrict slope = slopes.data();
    float* __restrict low = lower.data();
    float* __restrict high = upper.data();
    for (unsigned long i = 0; i < n; ++i)
    {
        const float wi = widths[i];
        const float x = phase[i];
        slope[i] = wi / (1.0f - wi);
        low[i] = x * (1.0f - wi) / wi;
        high[i] = x * slope[i] + (1.0f - slope[i]);
    }
    float* __restrict bent = phase;
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x = bent[i];
        const float l = low[i];
        const float h = high[i];
        bent[i] = widths[i] >= x ? l : h;
    }
}
