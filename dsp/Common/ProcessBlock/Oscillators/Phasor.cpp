#include "ProcessBlock/Oscillators/Phasor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
} // namespace

// phase[i] = start + (f[0] + ... + f[i - 1]) / rate, with the sum in double from chunk to chunk and a
// float running sum within the chunk, short enough to keep every sample's phase exact to a few
// millionths of a cycle.
template <typename P>
double PhasorBase<P>::integrate(Chunk& chunk, double current, const float* f, float* phase, unsigned long n)
{
    if (chunk.ramping)
        chunk = {current, 0, 0.0f, 0.0, false, 0.0};
    const auto perSample = static_cast<float>(1.0 / this->sampleRate);
    float* sums = work.data();
    for (unsigned long i = 0; i < n;)
    {
        const unsigned long length = std::min(chunkLength - chunk.age, n - i);
        // A chunk starts on a carried phase, which is its own fractional part.
        const auto from = static_cast<float>(chunk.start);
        // The running sum of a chunk is short: the plain loop, then its phases in one pass (two
        // roundings, as a multiply and an add).
        float sum = chunk.sum;
        for (unsigned long k = 0; k < length; ++k)
        {
            sums[k] = sum;
            sum += f[i + k];
        }
        float* __restrict out = phase + i;
        const float* __restrict in = sums;
        for (unsigned long k = 0; k < length; ++k)
            out[k] = in[k] * perSample + from;
        chunk.sum = sum;
        chunk.exactSum += sumOf(f + i, length);
        chunk.age += length;
        i += length;
        if (chunk.age == chunkLength)
        {
            chunk = {carriedPhase(chunk.start + chunk.exactSum / this->sampleRate), 0, 0.0f, 0.0, false, 0.0};
        }
    }
    return carriedPhase(chunk.start + chunk.exactSum / this->sampleRate);
}

// phase[i] = start + i x increment for one frequency.
template <typename P>
double PhasorBase<P>::ramp(Chunk& chunk, double current, double increment, float* phase, unsigned long n)
{
    if (!chunk.ramping || !(chunk.increment == increment))
        chunk = {current, 0, 0.0f, 0.0, true, increment};
    const auto step = static_cast<float>(increment);
    for (unsigned long i = 0; i < n;)
    {
        const unsigned long length = std::min(chunkLength - chunk.age, n - i);
        const auto from = static_cast<float>(chunk.start);
        SignalProcessing::ramp(static_cast<float>(chunk.age), 1.0f, phase + i, length);
        SignalProcessing::mul_s_add_s(phase + i, step, from, phase + i, length);
        chunk.age += length;
        i += length;
        if (chunk.age == chunkLength)
            chunk = {carriedPhase(chunk.start + static_cast<double>(chunkLength) * increment), 0, 0.0f, 0.0, true,
                     increment};
    }
    return carriedPhase(chunk.start + static_cast<double>(chunk.age) * increment);
}

template <typename P>
PhasorBase<P>::PhasorBase()
    : phases(static_cast<size_t>(this->channels), 0.0), chunks(static_cast<size_t>(this->channels)),
      work(kMaxBlockFrames, 0.0f)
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
    chunks.resize(phases.size());
}

template <typename P>
void PhasorBase<P>::clear()
{
    shaper.clear();
    std::fill(phases.begin(), phases.end(), 0.0);
    std::fill(chunks.begin(), chunks.end(), Chunk {});
}

template <typename P>
void PhasorBase<P>::resync(unsigned long channel)
{
    if (channel < phases.size())
    {
        phases[channel] = 0.0;
        chunks[channel] = Chunk {};
    }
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
    const float* modulation = p.phaseModulation != nullptr ? p.phaseModulation[channel] : nullptr;
    if (modulation != nullptr && p.shapeAmount == nullptr)
    {
        // Signed wrap, as below, in the same pass.
        SignalProcessing::add_frac(phase, modulation, phase, n);
        return;
    }
    if (modulation != nullptr)
        SignalProcessing::add(phase, modulation, phase, n);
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
    Chunk& chunk = chunks[channel];

    if (!p.useFrequencyBuffer || p.frequencyBuffer == nullptr)
    {
        carried = ramp(chunk, carried, static_cast<double>(p.frequency) / sampleRate, phase, n);
        postProcessPhase(phase, n, channel, p);
        return;
    }

    const float* f = p.frequencyBuffer;
    if (!useTrigger || !triggerFinder)
        carried = integrate(chunk, carried, f, phase, n);
    else
    {
        if (p.trigger == nullptr || p.trigger[0] > 0.0f)
            chunk = Chunk {};
        const std::vector<uint64_t>& triggers = triggerFinder->processTriggerIndices(p.trigger, n);

        // Stretches between trigger samples, each restarting from 0.
        unsigned long stretchStart = 0;
        size_t next = 0;
        while (stretchStart < n)
        {
            while (next < triggers.size() && triggers[next] <= stretchStart)
                ++next;
            const unsigned long stretchEnd = next < triggers.size() ? static_cast<unsigned long>(triggers[next]) : n;
            carried = integrate(chunk, carried, f + stretchStart, phase + stretchStart, stretchEnd - stretchStart);
            stretchStart = stretchEnd;
            if (stretchStart < n)
                chunk = Chunk {};
        }
    }
    postProcessPhase(phase, n, channel, p);
}
