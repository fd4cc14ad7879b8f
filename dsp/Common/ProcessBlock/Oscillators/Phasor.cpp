#include "ProcessBlock/Oscillators/Phasor.h"

#include <algorithm>
#include <cmath>

#include "Math/RunningSum.h"
#include "Math/SignalProcessing.h"

namespace
{
// The carried phase in cycles: the fractional part toward zero. A NaN or infinite phase (from a
// non-finite frequency) would otherwise stick to the channel for good, so it restarts at 0.
float carriedPhase(double x)
{
    if (!std::isfinite(x))
        return 0.0f;
    return static_cast<float>(x - std::trunc(x));
}
}

template <typename P>
PhasorBase<P>::PhasorBase() : phases(static_cast<size_t>(this->channels), 0.0f), work(kMaxBlockFrames, 0.0f)
{
    shaper.algorithm = Waveshaper::sigmoid;
    shaper.positiveSigmoid = true;
}

template <typename P>
PhasorBase<P>::~PhasorBase() = default;

template <typename P>
void PhasorBase<P>::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    shaper.init(newChannels, newSampleRate);
    phases.resize(static_cast<size_t>(std::max(newChannels, 0)), 0.0f);
}

template <typename P>
void PhasorBase<P>::clear()
{
    shaper.clear();
    std::fill(phases.begin(), phases.end(), 0.0f);
}

template <typename P>
void PhasorBase<P>::resync(unsigned long channel)
{
    if (channel < phases.size())
        phases[channel] = 0.0f;
}

template <typename P>
void PhasorBase<P>::setTrigger(bool on)
{
    useTrigger = on;
    if (on && !triggerFinder)
        triggerFinder = std::make_unique<TriggerFinder>(TriggerFinder::maximumIndex, true);
}

template <typename P>
void PhasorBase<P>::postProcessPhase(float* phase, unsigned long n, unsigned long channel, P p)
{
    if (phaseOffset != 0.0f)
        SignalProcessing::add_s(phase, phaseOffset, phase, n);
    if (p.phaseBuffer != nullptr)
        SignalProcessing::add(phase, p.phaseBuffer, phase, n);
    if (p.phaseModulation != nullptr && p.phaseModulation[channel] != nullptr)
        SignalProcessing::add(phase, p.phaseModulation[channel], phase, n);
    if (p.shapeAmount != nullptr)
    {
        SignalProcessing::frac(phase, n);
        WaveshaperParameters bend;
        bend.amountBuffer = p.shapeAmount;
        bend.useAmountBuffer = true;
        shaper.process(phase, n, channel, bend);
    }
    // Signed wrap: a phase pushed below 0 stays in (-1, 0]; readers take it from there.
    SignalProcessing::frac(phase, n);
}

template class PhasorBase<PhasorParameters>;

void Phasor::process(float* phase, unsigned long n, unsigned long channel, PhasorParameters p)
{
    if (n == 0)
        return;
    if (channel >= phases.size())
    {
        // No state for this channel: a silent, steady phase rather than a read past the end.
        SignalProcessing::clear(phase, n);
        return;
    }

    float& carried = phases[channel];

    if (!p.useFrequencyBuffer || p.frequencyBuffer == nullptr)
    {
        const float inc = static_cast<float>(static_cast<double>(p.frequency) / sampleRate);
        SignalProcessing::ramp(carried, inc, phase, n);
        carried = carriedPhase(static_cast<double>(inc + phase[n - 1]));
        postProcessPhase(phase, n, channel, p);
        return;
    }

    // Running sum in Hz x samples, so a per-sample frequency integrates without a division per sample.
    const float* f = p.frequencyBuffer;
    float* sum = work.data();
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(f, &lowest, &highest, n);
    const bool constant = lowest == highest;

    float start = carried * static_cast<float>(sampleRate);
    if (!useTrigger || !triggerFinder)
    {
        if (constant)
            SignalProcessing::ramp(start, f[0], sum, n);
        else
            RunningSum::accumulate(start, f, sum, n);
    }
    else
    {
        if (p.trigger == nullptr || p.trigger[0] > 0.0f)
            start = 0.0f;
        const std::vector<uint64_t>& triggers = triggerFinder->processTriggerIndices(p.trigger, n);

        // Stretches between trigger samples, each restarting from 0.
        unsigned long stretchStart = 0;
        float stretchValue = start;
        size_t next = 0;
        while (stretchStart < n)
        {
            while (next < triggers.size() && triggers[next] <= stretchStart)
                ++next;
            const unsigned long stretchEnd = next < triggers.size() ? static_cast<unsigned long>(triggers[next]) : n;
            const unsigned long length = stretchEnd - stretchStart;
            if (constant)
                SignalProcessing::ramp(stretchValue, f[0], sum + stretchStart, length);
            else
                RunningSum::accumulate(stretchValue, f + stretchStart, sum + stretchStart, length);
            stretchStart = stretchEnd;
            stretchValue = 0.0f;
        }
    }

    const float reciprocal = static_cast<float>(1.0 / sampleRate);
    SignalProcessing::mul_s(sum, reciprocal, phase, n);
    carried = carriedPhase((static_cast<double>(sum[n - 1]) + static_cast<double>(f[n - 1])) / sampleRate);
    postProcessPhase(phase, n, channel, p);
}
