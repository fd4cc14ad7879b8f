#include "ProcessBlock/Oscillators/Phasor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// phase[i] = start + i x increment for i < n: vector ramps in single precision over chunks that each
// start from the phase worked out in double; returns the phase after the last sample.
double rampFrom(double start, double increment, float* phase, unsigned long n)
{
    constexpr unsigned long chunk = 64;
    for (unsigned long i = 0; i < n; i += chunk)
        SignalProcessing::ramp(static_cast<float>(carriedPhase(start + static_cast<double>(i) * increment)),
                               static_cast<float>(increment), phase + i, std::min(chunk, n - i));
    return carriedPhase(start + static_cast<double>(n) * increment);
}

// f[0] + ... + f[n - 1] in double (a frequency that is not a number makes it one).
double sumOf(const float* f, unsigned long n)
{
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    unsigned long i = 0;
    for (; i + 4 <= n; i += 4)
        for (unsigned long k = 0; k < 4; ++k)
            sums[k] += static_cast<double>(f[i + k]);
    for (; i < n; ++i)
        sums[0] += static_cast<double>(f[i]);
    return (sums[0] + sums[1] + sums[2] + sums[3]);
}

// phase[i] = start + (f[0] + ... + f[i - 1]) / rate, in double from chunk to chunk and in single
// precision (a vector ramp for a held frequency, a vector scan for a moving one) within chunks
// short enough to keep every sample's phase exact to a few millionths of a cycle.
double integrate(double start, const float* f, float* phase, unsigned long n, double rate, float* work)
{
    constexpr unsigned long chunk = 64;
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(f, &lowest, &highest, n);
    const bool held = lowest == highest;
    const auto perSample = static_cast<float>(1.0 / rate);
    double x = start;
    for (unsigned long i = 0; i < n; i += chunk)
    {
        const unsigned long length = std::min(chunk, n - i);
        const auto from = static_cast<float>(carriedPhase(x));
        if (held)
            SignalProcessing::ramp(from, static_cast<float>(static_cast<double>(f[0]) / rate), phase + i, length);
        else
        {
            RunningSum::accumulate(0.0f, f + i, work + i, length);
            SignalProcessing::mul_s(work + i, perSample, phase + i, length);
            SignalProcessing::add_s(phase + i, from, phase + i, length);
        }
        x = carriedPhase(x) + sumOf(f + i, length) / rate;
    }
    return x;
}
} // namespace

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
        carried = rampFrom(carried, static_cast<double>(p.frequency) / sampleRate, phase, n);
        postProcessPhase(phase, n, channel, p);
        return;
    }

    const float* f = p.frequencyBuffer;
    if (!useTrigger || !triggerFinder)
        carried = carriedPhase(integrate(carried, f, phase, n, sampleRate, work.data()));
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
            start = integrate(start, f + stretchStart, phase + stretchStart, stretchEnd - stretchStart, sampleRate, work.data());
            stretchStart = stretchEnd;
            if (stretchStart < n)
                start = 0.0;
        }
        carried = carriedPhase(start);
    }
    postProcessPhase(phase, n, channel, p);
}
