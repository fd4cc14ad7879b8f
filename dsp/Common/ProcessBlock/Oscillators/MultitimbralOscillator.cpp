#include "ProcessBlock/Oscillators/MultitimbralOscillator.h"

#include "Math/SignalProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VarnikDSP
{
MultitimbralOscillator::MultitimbralOscillator(std::vector<OscType> memberTypes, bool bandLimited)
    : OscillatorGroup(std::move(memberTypes), bandLimited),
      memberBuffer(kMaxBlockFrames, 0.0f),
      phaseBuffer(kMaxBlockFrames, 0.0f),
      positionBuffer(kMaxBlockFrames, 0.0f),
      pulseWidthBuffer(kMaxBlockFrames, 0.0f),
      weightBuffer(kMaxBlockFrames, 0.0f)
{
}

void MultitimbralOscillator::process(float* out, unsigned long n, unsigned long channel, MultitimbralOscillatorParameters p)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    SignalProcessing::clear(out, n);
    if (oscillators.empty())
        return;

    runPhasor(phaseBuffer.data(), n, channel, p.oscillator);

    float* position = positionBuffer.data();
    if (p.positionBuffer != nullptr)
        std::memcpy(position, p.positionBuffer, n * sizeof(float));
    else
        SignalProcessing::fill(position, p.position, n);

    OscillatorParameters memberParameters = p.oscillator;
    memberParameters.phaseIsInput = true;

    const float memberCount = static_cast<float>(oscillators.size());
    if (pulseWidthFromPosition)
    {
        // Up to position a the pulse width stays 0.5; from a to 1 it rises to 0.975, and the morph
        // range is stretched so that a already reaches the last member.
        const float a = memberCount / (memberCount + 1.0f);
        float* pulseWidth = pulseWidthBuffer.data();
        SignalProcessing::clip(position, a, 1.0f, pulseWidth, n);
        SignalProcessing::add_s(pulseWidth, -a, pulseWidth, n);
        SignalProcessing::mul_s_add_s(pulseWidth, 1.0f / (1.0f - a) * 0.95f * 0.5f, 0.5f, pulseWidth, n);
        memberParameters.shape = 0.5f;
        memberParameters.shapeBuffer = pulseWidth;
        memberParameters.useShapeBuffer = true;
        SignalProcessing::mul_s(position, 1.0f / a, position, n);
    }

    // NaN positions count as 0 so that member selection always stays within the list.
    for (unsigned long i = 0; i < n; ++i)
        if (position[i] != position[i])
            position[i] = 0.0f;
    SignalProcessing::clip(position, 0.0f, 1.0f, position, n);

    const float w = memberCount - 1.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(position, &lowest, &highest, n);
    const long lastIndex = static_cast<long>(oscillators.size()) - 1;
    const long first = std::clamp(static_cast<long>(std::floor(lowest * w)), 0L, lastIndex);
    const long last = std::clamp(static_cast<long>(std::ceil(highest * w)), 0L, lastIndex);

    // Scaled position x: member i sounds where x lies within i - 1 ... i + 1, with a triangular weight.
    SignalProcessing::mul_s(position, w, position, n);

    float* weight = weightBuffer.data();
    for (long i = first; i <= last; ++i)
    {
        const float index = static_cast<float>(i);
        // min(1 - clamp(x - i, 0, 1), clamp(x - i + 1, 0, 1)) with x = position * w
        for (unsigned long s = 0; s < n; ++s)
        {
            const float d = position[s] - index;
            const float falling = 1.0f - std::clamp(d, 0.0f, 1.0f);
            const float rising = std::clamp(d + 1.0f, 0.0f, 1.0f);
            weight[s] = std::min(falling, rising);
        }

        std::memcpy(memberBuffer.data(), phaseBuffer.data(), n * sizeof(float));
        oscillators[static_cast<std::size_t>(i)]->process(memberBuffer.data(), n, channel, memberParameters);
        SignalProcessing::mul_add(memberBuffer.data(), weight, out, out, n);
    }
}
} // namespace VarnikDSP
