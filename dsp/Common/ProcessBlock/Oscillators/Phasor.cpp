#include "ProcessBlock/Oscillators/Phasor.h"

#include <algorithm>
#include <cmath>

#include "Math/RunningSum.h"
#include "Math/SignalProcessing.h"

namespace
{
// The carried phase in cycles: the fractional part toward zero. A NaN or infinite phase (from a
// non-finite frequency) would otherwise stick to the channel for good, so it restarts at 0.
double carriedPhase(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    return x - std::trunc(x);
}

// phase[i] = start + (f[0] + ... + f[i - 1]) / rate, summed in double and wrapped toward zero as it
// goes; returns the phase after the last sample.
double integrate(double start, const float* f, float* phase, unsigned long n, double rate)
{
    const double perSample = 1.0 / rate;
    double x = start;
    for (unsigned long i = 0; i < n; ++i)
    {
        phase[i] = static_cast<float>(x);
        x += static_cast<double>(f[i]) * perSample;
        if (x >= 1.0 || x <= -1.0)
            x -= std::trunc(x);
    }
    return x;
}
}

template <typename P>
PhasorBase<P>::PhasorBase() : phases(static_cast<size_t>(this->channels), 0.0), work(kMaxBlockFrames, 0.0f)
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
    phases.resize(static_cast<size_t>(std::max(newChannels, 0)), 0.0);
}

template <typename P>
void PhasorBase<P>::clear()
{
    shaper.clear();
    std::fill(phases.begin(), phases.end(), 0.0);
}

template <typename P>
void PhasorBase<P>::resync(unsigned long channel)
{
    if (channel < phases.size())
        phases[channel] = 0.0;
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

    double& carried = phases[channel];

    if (!p.useFrequencyBuffer || p.frequencyBuffer == nullptr)
    {
        const double inc = static_cast<double>(p.frequency) / sampleRate;
        for (unsigned long i = 0; i < n; ++i)
            phase[i] = static_cast<float>(carried + static_cast<double>(i) * inc);
        carried = carriedPhase(carried + static_cast<double>(n) * inc);
        postProcessPhase(phase, n, channel, p);
        return;
    }

    const float* f = p.frequencyBuffer;
    if (!useTrigger || !triggerFinder)
        carried = carriedPhase(integrate(carried, f, phase, n, sampleRate));
    else
    {
        double start = carried;
        if (p.trigger == nullptr || p.trigger[0] > 0.0f)
            start = 0.0;
        const std::vector<uint64_t>& triggers = triggerFinder->processTriggerIndices(p.trigger, n);

        // Stretches between trigger samples, each restarting from 0.
        unsigned long stretchStart = 0;
        size_t next = 0;
        while (stretchStart < n)
        {
            while (next < triggers.size() && triggers[next] <= stretchStart)
                ++next;
            const unsigned long stretchEnd = next < triggers.size() ? static_cast<unsigned long>(triggers[next]) : n;
            start = integrate(start, f + stretchStart, phase + stretchStart, stretchEnd - stretchStart, sampleRate);
            stretchStart = stretchEnd;
            if (stretchStart < n)
                start = 0.0;
        }
        carried = carriedPhase(start);
    }
    postProcessPhase(phase, n, channel, p);
}
