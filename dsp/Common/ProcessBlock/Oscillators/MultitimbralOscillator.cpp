#include "ProcessBlock/Oscillators/MultitimbralOscillator.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VarnikDSP
{
namespace
{
// Triangular weight of the member at index for the scaled position x:
// min(1 - clamp(x - index, 0, 1), clamp(x - index + 1, 0, 1)).
inline float memberWeight(float x, float index)
{
    const float d = x - index;
    const float lower = d < 0.0f ? 0.0f : (1.0f < d ? 1.0f : d);
    const float falling = 1.0f - lower;
    const float shifted = d + 1.0f;
    const float rising = shifted < 0.0f ? 0.0f : (1.0f < shifted ? 1.0f : shifted);
    return rising < falling ? rising : falling;
}
} // namespace

MultitimbralOscillator::MultitimbralOscillator(std::vector<OscType> memberTypes, bool bandLimited)
    : OscillatorGroup(std::move(memberTypes), bandLimited),
      memberBuffer(kMaxBlockFrames, 0.0f),
      phaseBuffer(kMaxBlockFrames, 0.0f),
      positionBuffer(kMaxBlockFrames, 0.0f),
      pulseWidthBuffer(kMaxBlockFrames, 0.0f),
      weightBuffer(kMaxBlockFrames, 0.0f)
{
    for (const OscType& member : types)
        membersBendWithShaper = membersBendWithShaper || member.timeShapeMode == Oscillator::waveshaperBend;
}

void MultitimbralOscillator::advance(unsigned long n, unsigned long channel, MultitimbralOscillatorParameters p)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0 || oscillators.empty())
        return;
    runPhasor(phaseBuffer.data(), n, channel, p.oscillator);
}

const MultitimbralOscillator::SteadyPosition& MultitimbralOscillator::steadyPosition(float x)
{
    const uint32_t bits = BufferChecks::bitsOf(x);
    if (steady.valid && steady.bits == bits && steady.pulseWidthFromPosition == pulseWidthFromPosition)
        return steady;
    steady.bits = bits;
    steady.pulseWidthFromPosition = pulseWidthFromPosition;
    steady.valid = true;

    // The whole-buffer arithmetic of a moving position, on one sample, through the same routines.
    const float memberCount = static_cast<float>(oscillators.size());
    const float a = memberCount / (memberCount + 1.0f);
    const float w = memberCount - 1.0f;
    const long lastIndex = static_cast<long>(oscillators.size()) - 1;
    if (pulseWidthFromPosition)
    {
        float pulseWidth = 0.0f;
        SignalProcessing::clip(&x, a, 1.0f, &pulseWidth, 1);
        SignalProcessing::add_s(&pulseWidth, -a, &pulseWidth, 1);
        SignalProcessing::mul_s_add_s(&pulseWidth, 1.0f / (1.0f - a) * 0.95f * 0.5f, 0.5f, &pulseWidth, 1);
        steady.pulseWidth = pulseWidth;
        SignalProcessing::mul_s(&x, 1.0f / a, &x, 1);
    }
    if (x != x)
        x = 0.0f;
    SignalProcessing::clip(&x, 0.0f, 1.0f, &x, 1);
    steady.first = std::clamp(static_cast<long>(std::floor(x * w)), 0L, lastIndex);
    steady.last = std::clamp(static_cast<long>(std::ceil(x * w)), 0L, lastIndex);
    SignalProcessing::mul_s(&x, w, &x, 1);
    steady.scaled = x;
    return steady;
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

    OscillatorParameters memberParameters = p.oscillator;
    memberParameters.phaseIsInput = true;

    // The members share the frequencies: the band-limited ones share one sub-table choice.
    Oscillator::SubTableChoice subTables;
    bool subTablesChosen = false;
    auto runMember = [&](long i) {
        Oscillator& member = *oscillators[static_cast<std::size_t>(i)];
        if (member.readsTables() && !subTablesChosen)
        {
            subTables = chooseSubTables(p.oscillator, n);
            subTablesChosen = true;
        }
        std::memcpy(memberBuffer.data(), phaseBuffer.data(), n * sizeof(float));
        member.process(memberBuffer.data(), n, channel, memberParameters, &subTables);
    };

    const float memberCount = static_cast<float>(oscillators.size());
    const float a = memberCount / (memberCount + 1.0f);
    const float w = memberCount - 1.0f;
    const long lastIndex = static_cast<long>(oscillators.size()) - 1;

    // A position that holds still over the call (the usual case): the whole-buffer arithmetic below
    // gives every sample the same values, worked out once for that position (steadyPosition).
    const float* source = p.positionBuffer;
    if (source == nullptr || BufferChecks::holdsStill(source, n))
    {
        const SteadyPosition& at = steadyPosition(source != nullptr ? source[0] : p.position);
        if (pulseWidthFromPosition)
        {
            if (membersBendWithShaper)
            {
                // A waveshaper treats a buffer and a value of the same amount differently: keep the buffer.
                SignalProcessing::fill(pulseWidthBuffer.data(), at.pulseWidth, n);
                memberParameters.shape = 0.5f;
                memberParameters.shapeBuffer = pulseWidthBuffer.data();
                memberParameters.useShapeBuffer = true;
            }
            else
            {
                memberParameters.shape = at.pulseWidth;
                memberParameters.shapeBuffer = nullptr;
                memberParameters.useShapeBuffer = false;
            }
        }
        for (long i = at.first; i <= at.last; ++i)
        {
            runMember(i);
            SignalProcessing::mul_s_add(memberBuffer.data(), memberWeight(at.scaled, static_cast<float>(i)), out, out, n);
        }
        return;
    }

    float* position = positionBuffer.data();
    if (pulseWidthFromPosition)
    {
        // Up to position a the pulse width stays 0.5; from a to 1 it rises to 0.975, and the morph
        // range is stretched so that a already reaches the last member.
        float* pulseWidth = pulseWidthBuffer.data();
        SignalProcessing::clip(source, a, 1.0f, pulseWidth, n);
        SignalProcessing::add_s(pulseWidth, -a, pulseWidth, n);
        SignalProcessing::mul_s_add_s(pulseWidth, 1.0f / (1.0f - a) * 0.95f * 0.5f, 0.5f, pulseWidth, n);
        memberParameters.shape = 0.5f;
        memberParameters.shapeBuffer = pulseWidth;
        memberParameters.useShapeBuffer = true;
    }

    // Scaled position x = clamp(position, 0, 1) (w - 1), NaN positions counting as 0 so that member
    // selection always stays within the list; member i sounds where x lies within i - 1 ... i + 1.
    const float stretch = pulseWidthFromPosition ? 1.0f / a : 1.0f;
    for (unsigned long i = 0; i < n; ++i)
    {
        float x = source[i];
        if (pulseWidthFromPosition)
            x = x * stretch;
        x = x != x ? 0.0f : x;
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        position[i] = x * w;
    }

    // Scaling by w >= 0 keeps the order (and rounds alike), so the extremes of x are those of the
    // clamped position, scaled.
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(position, &lowest, &highest, n);
    const long first = std::clamp(static_cast<long>(std::floor(lowest)), 0L, lastIndex);
    const long last = std::clamp(static_cast<long>(std::ceil(highest)), 0L, lastIndex);

    float* weight = weightBuffer.data();
    for (long i = first; i <= last; ++i)
    {
        const float index = static_cast<float>(i);
        for (unsigned long k = 0; k < n; ++k)
            weight[k] = memberWeight(position[k], index);
        runMember(i);
        SignalProcessing::mul_add(memberBuffer.data(), weight, out, out, n);
    }
}
} // namespace VarnikDSP
