#include "ProcessBlock/Filters/BiquadFilter.h"

#include <algorithm>

#include "ProcessBlock/BufferChecks.h"

namespace
{
bool sameBits(float a, float b)
{
    return BufferChecks::bitsOf(a) == BufferChecks::bitsOf(b);
}

// One section over n samples in place. Each output follows from the input and the last two inputs
// and outputs (the direct-form-I history the state carries), so a constant input that has brought
// the section to rest (that history repeating from one sample to the next) gives the same output for
// every further sample: the recursion stops there, leaving the history the remaining samples would.
// `rest` remembers such a point; while the history still holds it and the input stays on it, the
// call is that output throughout.
template <typename Rest>
void runSection(float* buffer, unsigned long n, const float* section, BiquadState* state, Rest& rest)
{
    if (rest.known && sameBits(buffer[0], rest.input)
        && BufferChecks::bitDifferences(buffer, n, BufferChecks::bitsOf(rest.input)) == 0)
    {
        float history[4];
        SignalProcessing::biquad_history(state, history);
        if (sameBits(history[0], rest.input) && sameBits(history[1], rest.input)
            && sameBits(history[2], rest.output) && sameBits(history[3], rest.output))
        {
            std::fill_n(buffer, n, rest.output);
            return;
        }
    }

    constexpr unsigned long probe = 3;
    if (n > probe && BufferChecks::repeatsFirst(buffer, n))
    {
        const float input = buffer[0];
        SignalProcessing::biquad(buffer, section, buffer, probe, state);
        // Two repeated outputs after two repeated inputs: the history after the second sample equals
        // the one after the third.
        if (BufferChecks::repeatsFirst(buffer, probe))
        {
            rest.known = true;
            rest.input = input;
            rest.output = buffer[0];
            SignalProcessing::fill(buffer + probe, buffer[0], n - probe);
            return;
        }
        SignalProcessing::biquad(buffer + probe, section, buffer + probe, n - probe, state);
        return;
    }
    SignalProcessing::biquad(buffer, section, buffer, n, state);
}
} // namespace

BiquadFilter::BiquadFilter(BiquadFilterType filterType, int filterOrder, int sectionCount)
    : type(filterType), order(std::min(filterOrder, sectionCount)), sections(sectionCount)
{
    // The coefficients always match the last inputs (0 Hz, 0 dB, 0 dB, low-pass until the first chunk).
    coefficients.calculateParams(lastFrequency, lastQ, lastGain, static_cast<BiquadFilterType>(lastType));
    // Usable before init, at the frame's default channel count.
    createStates();
}

BiquadFilter::~BiquadFilter()
{
    destroyStates();
}

void BiquadFilter::createStates()
{
    if (channels <= 0 || sections <= 0)
        return;
    const size_t count = static_cast<size_t>(channels) * static_cast<size_t>(sections);
    states.reserve(count);
    for (size_t i = 0; i < count; ++i)
        states.push_back(SignalProcessing::biquad_createState());
    rests.assign(count, Rest {});
}

void BiquadFilter::destroyStates()
{
    for (BiquadState* state : states)
        SignalProcessing::biquad_destroyState(state);
    states.clear();
    rests.clear();
}

void BiquadFilter::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    if (coefficients.sampleRate != static_cast<float>(newSampleRate))
        dirty = true;
    coefficients.sampleRate = static_cast<float>(newSampleRate);
    destroyStates();
    createStates();
}

void BiquadFilter::clear()
{
    for (BiquadState* state : states)
        state->clear();
}

void BiquadFilter::clear(unsigned long channel)
{
    if (states.empty() || channel >= static_cast<unsigned long>(std::max(channels, 0)))
        return;
    for (int s = 0; s < sections; ++s)
        stateFor(s, channel)->clear();
}

void BiquadFilter::setType(BiquadFilterType newType)
{
    if (newType == type)
        return;
    type = newType;
    clear();
}

void BiquadFilter::setOrder(int newOrder)
{
    // More sections than were allocated would run on states that do not exist.
    newOrder = std::min(newOrder, sections);
    if (!states.empty() && newOrder < order)
    {
        // Sections going out of use restart from silence when they come back.
        for (int s = std::max(newOrder, 0); s < order; ++s)
            for (int c = 0; c < channels; ++c)
                stateFor(s, static_cast<unsigned long>(c))->clear();
    }
    order = newOrder;
}

void BiquadFilter::process(float* buffer, unsigned long n, unsigned long channel, BiquadFilterParameters p)
{
    if (channel >= static_cast<unsigned long>(std::max(channels, 0)) || states.empty())
        return;

    const bool frequencyBuffered = p.useFrequencyBuffer && p.frequencyBuffer != nullptr;
    const bool qBuffered = p.useQBuffer && p.qBuffer != nullptr;
    const bool gainBuffered = p.useGainBuffer && p.gainBuffer != nullptr;

    // Coefficients follow the inputs chunk by chunk only when both frequency and Q move.
    unsigned long chunk = n;
    if (frequencyBuffered && qBuffered && blockSize > 0)
        chunk = static_cast<unsigned long>(std::min<uint64_t>(blockSize, n));

    for (unsigned long h = 0; h < n; h += chunk)
    {
        const unsigned long length = std::min(chunk, n - h);
        const float f = frequencyBuffered ? p.frequencyBuffer[h] : p.frequency;
        const float q = qBuffered ? p.qBuffer[h] : p.q;
        const float g = gainBuffered ? p.gainBuffer[h] : p.gain;
        processChunk(buffer + h, length, channel, f, q, g);
    }
}

void BiquadFilter::process(float* buffer, unsigned long n, unsigned long channel, float* frequency, float* q, float* gain)
{
    BiquadFilterParameters p;
    p.frequencyBuffer = frequency;
    p.useFrequencyBuffer = frequency != nullptr;
    p.qBuffer = q;
    p.useQBuffer = q != nullptr;
    p.gainBuffer = gain;
    p.useGainBuffer = gain != nullptr;
    process(buffer, n, channel, p);
}

bool BiquadFilter::heldOutputOfSections(unsigned long channel, float input, const BiquadFilterParameters& p,
                                        float& output) const
{
    if ((p.useFrequencyBuffer && p.frequencyBuffer != nullptr) || (p.useQBuffer && p.qBuffer != nullptr)
        || (p.useGainBuffer && p.gainBuffer != nullptr))
        return false;
    // The test processChunk makes before it recomputes.
    if (dirty || p.frequency != lastFrequency || p.q != lastQ || p.gain != lastGain || static_cast<int>(type) != lastType)
        return false;
    float x = input;
    for (int s = 0; s < order; ++s)
    {
        const std::size_t index = static_cast<std::size_t>(s) * static_cast<std::size_t>(channels) + channel;
        const Rest& rest = rests[index];
        if (!rest.known || !sameBits(x, rest.input))
            return false;
        float history[4];
        SignalProcessing::biquad_history(states[index], history);
        if (!sameBits(history[0], rest.input) || !sameBits(history[1], rest.input) || !sameBits(history[2], rest.output)
            || !sameBits(history[3], rest.output))
            return false;
        // The history has been through the flush, which leaves what it kept as it is.
        x = rest.output;
    }
    output = x;
    return true;
}

void BiquadFilter::processChunk(float* buffer, unsigned long n, unsigned long channel, float f, float q, float g)
{
    if (dirty || f != lastFrequency || q != lastQ || g != lastGain || static_cast<int>(type) != lastType)
    {
        coefficients.calculateParams(f, q, g, type);
        lastFrequency = f;
        lastQ = q;
        lastGain = g;
        lastType = static_cast<int>(type);
        dirty = false;
        std::fill(rests.begin(), rests.end(), Rest {});
    }

    const float section[5] = { coefficients.b0, coefficients.b1, coefficients.b2, coefficients.a1, coefficients.a2 };
    for (int s = 0; s < order; ++s)
    {
        const std::size_t index = static_cast<std::size_t>(s) * static_cast<std::size_t>(channels) + channel;
        BiquadState* state = states[index];
        runSection(buffer, n, section, state, rests[index]);
        // Denormal tails, NaN and blown-up values are not carried into the next chunk.
        state->clearBadStateValue();
    }
}
