#include "ProcessBlock/Oscillators/Oscillator.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"
#include "ProcessBlock/Oscillators/Wavetables.h"

#include <algorithm>
#include <cmath>

namespace VarnikDSP
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float nyquistOfTables = 22050.0f;
constexpr float subTableLength = static_cast<float>(Wavetables::subTableLength);
constexpr float maxSubTable = static_cast<float>(Wavetables::maxHarmonics);
// Calls up to this length look for a sub-table shared by all their frequencies.
constexpr unsigned long steadyCheckLength = 64;
} // namespace

Oscillator::Oscillator(Type newType, TimeShapeMode newMode, bool newBandLimited)
    : type(newType), timeShapeMode(newMode), bandLimited(newBandLimited)
{
    if (timeShapeMode == phaseCurver)
        curver = std::make_unique<PhaseCurver>();
    else if (timeShapeMode == waveshaperBend)
    {
        shaper = std::make_unique<Waveshaper>(false);
        shaper->algorithm = Waveshaper::sigmoid;
        shaper->positiveSigmoid = true;
    }
    for (auto& buffer : work)
        buffer.assign(kMaxBlockFrames, 0.0f);
    // Usable before init, at the frame's default channel count.
    for (int c = 0; c < channels; ++c)
        noiseStates.push_back(Noise::seed + 0x9e3779b9u * static_cast<uint32_t>(c));

    // Building the tables takes milliseconds: do it here, never on the audio thread.
    if (bandLimited)
    {
        triangleTable = tritable();
        sawTable = sawtable();
    }
}

void Oscillator::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    phasor.init(newChannels, newSampleRate);
    if (curver)
        curver->init(newChannels, newSampleRate);
    if (shaper)
        shaper->init(newChannels, newSampleRate);
    noiseSource.init(newChannels, newSampleRate);
    const auto count = static_cast<std::size_t>(std::max(newChannels, 0));
    noiseStates.resize(count);
    for (std::size_t c = 0; c < count; ++c)
        noiseStates[c] = Noise::seed + 0x9e3779b9u * static_cast<uint32_t>(c);
}

void Oscillator::skipNoise(unsigned long n)
{
    // n steps of s -> a s + c at once: s -> A s + C, by squaring.
    uint32_t multiplier = 1, increment = 0;
    uint32_t a = 435898247u, c = 382842987u;
    for (unsigned long k = n; k > 0; k >>= 1)
    {
        if ((k & 1u) != 0)
        {
            multiplier *= a;
            increment = increment * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    for (uint32_t& state : noiseStates)
        state = state * multiplier + increment;
}

void Oscillator::clear()
{
    phasor.clear();
    if (curver)
        curver->clear();
    if (shaper)
        shaper->clear();
    noiseSource.clear();
}

void Oscillator::process(float* buffer, unsigned long n, unsigned long channel, OscillatorParameters p)
{
    process(buffer, n, channel, p, nullptr);
}

void Oscillator::process(float* buffer, unsigned long n, unsigned long channel, OscillatorParameters p,
                         const SubTableChoice* subTables)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    if (!p.phaseIsInput)
    {
        PhasorParameters phasorParameters;
        phasorParameters.phaseModulation = p.phaseModulation;
        phasorParameters.frequency = p.frequency;
        phasorParameters.frequencyBuffer = p.frequencyBuffer;
        phasorParameters.useFrequencyBuffer = p.useFrequencyBuffer;
        phasor.process(buffer, n, channel, phasorParameters);
    }

    if (type < 0 || type >= typeCount)
        return; // unknown waveform: the phase stays in the buffer

    const float offset = phaseOffsets[type];
    if (offset > 0.0f)
        SignalProcessing::add_s_frac(buffer, offset, buffer, n);

    if (shaper)
    {
        WaveshaperParameters shape;
        shape.amount = p.shape;
        shape.amountBuffer = p.shapeBuffer;
        shape.useAmountBuffer = p.useShapeBuffer;
        shaper->process(buffer, n, channel, shape);
    }
    else if (curver)
    {
        PhaseCurverParameters width;
        width.width = p.shape;
        width.widthBuffer = p.shapeBuffer;
        width.useWidthBuffer = p.useShapeBuffer;
        curver->process(buffer, n, width);
    }

    // Band-limited reads take the sub-table from the frequency buffer; a caller without one gets its
    // single frequency for the whole call.
    SubTableChoice choice;
    if (readsTables())
        choice = subTables != nullptr ? *subTables
                                      : chooseSubTables(p.frequencyBuffer, p.frequency, n, work[1].data());

    switch (type)
    {
        case cosine:
            SignalProcessing::mul_s(buffer, twoPi, buffer, n);
            SignalProcessing::cos(buffer, buffer, n);
            break;
        case sine:
            SignalProcessing::mul_s(buffer, twoPi, buffer, n);
            SignalProcessing::sin(buffer, buffer, n);
            break;
        case triangle:
            if (bandLimited)
                readTable(buffer, n, choice, triangleTable);
            else
            {
                // 1 - 4 min(p, 1 - p)
                float* mirrored = work[0].data();
                SignalProcessing::mul_s_add_s(buffer, -1.0f, 1.0f, mirrored, n);
                SignalProcessing::min_compare(buffer, mirrored, buffer, n);
                SignalProcessing::mul_s_add_s(buffer, -4.0f, 1.0f, buffer, n);
            }
            break;
        case saw:
            if (bandLimited)
                readTable(buffer, n, choice, sawTable);
            else
                SignalProcessing::mul_s_add_s(buffer, 2.0f, -1.0f, buffer, n);
            break;
        case square:
            if (bandLimited)
                processSquare(buffer, n, choice);
            else
                SignalProcessing::limit(buffer, 0.5f, 1.0f, buffer, n);
            break;
        case noise:
            processNoise(buffer, n, channel);
            break;
        case invertedSaw:
            SignalProcessing::mul_s_add_s(buffer, -2.0f, 1.0f, buffer, n);
            break;
    }
}

void Oscillator::processNoise(float* buffer, unsigned long n, unsigned long channel)
{
    if (channel >= noiseStates.size())
    {
        SignalProcessing::clear(buffer, n);
        return;
    }
    // Eight interleaved runs of the same sequence, each stepping eight states at a time
    // (s -> a^8 s + c (a^7 + ... + 1) modulo 2^32), so the loop vectorises; the values are those
    // of the one-step recursion.
    constexpr unsigned long lanes = 8;
    uint32_t s = noiseStates[channel];
    unsigned long i = 0;
    if (n >= lanes)
    {
        uint32_t multiplier = 1;
        uint32_t increment = 0;
        for (unsigned long k = 0; k < lanes; ++k)
        {
            increment = Noise::nextState(increment); // c (a^k + ... + 1)
            multiplier *= 435898247u;
        }
        uint32_t states[lanes];
        for (unsigned long k = 0; k < lanes; ++k)
        {
            states[k] = s;
            s = Noise::nextState(s);
        }
        for (; i + lanes <= n; i += lanes)
            for (unsigned long k = 0; k < lanes; ++k)
            {
                buffer[i + k] = Noise::sampleFromState(states[k]);
                states[k] = states[k] * multiplier + increment;
            }
        s = states[0];
    }
    for (; i < n; ++i)
    {
        buffer[i] = Noise::sampleFromState(s);
        s = Noise::nextState(s);
    }
    noiseStates[channel] = s;
}

Oscillator::SubTableChoice Oscillator::chooseSubTables(const float* frequency, float value, unsigned long n,
                                                       float* scratch)
{
    // The same arithmetic as the per-sample path, once, in scalar code: division, truncation and the
    // clamp round alike in either.
    auto startFor = [](float f) {
        float k = std::trunc(nyquistOfTables / f);
        k = k < 0.0f ? 0.0f : (k > maxSubTable ? maxSubTable : k);
        return k * subTableLength + 1.0f;
    };
    SubTableChoice choice;
    if (frequency == nullptr || BufferChecks::holdsStillIgnoringNaN(frequency, n))
    {
        choice.steady = startFor(frequency != nullptr ? frequency[0] : value);
        return choice;
    }
    // A short call whose frequencies move within one sub-table (vibrato, a slow glide) reads it for
    // every sample: over positive frequencies the choice falls as the frequency rises, so the lowest
    // and the highest one decide. Longer calls take the whole-buffer path at once.
    if (n <= steadyCheckLength)
    {
        float lowest = frequency[0];
        float highest = frequency[0];
        bool numbers = true;
        for (unsigned long i = 0; i < n; ++i)
        {
            const float f = frequency[i];
            numbers = numbers && f == f;
            lowest = f < lowest ? f : lowest;
            highest = f > highest ? f : highest;
        }
        if (numbers && lowest > 0.0f)
        {
            const float start = startFor(highest);
            if (start == startFor(lowest))
            {
                choice.steady = start;
                return choice;
            }
        }
    }
    SignalProcessing::s_div(nyquistOfTables, frequency, scratch, n);
    SignalProcessing::truncToInt(scratch, scratch, n);
    SignalProcessing::clip(scratch, 0.0f, maxSubTable, scratch, n);
    SignalProcessing::mul_s_add_s(scratch, subTableLength, 1.0f, scratch, n);
    choice.perSample = scratch;
    return choice;
}

void Oscillator::readTable(float* phase, unsigned long n, const SubTableChoice& subTables, const float* table)
{
    // position = 1024 k + 1 + 1024 phase: the read starts one sample into the sub-table, and a
    // negative phase reads the neighbouring sub-table below at the same point of the cycle.
    const auto length = static_cast<unsigned long>(Wavetables::tableLength);
    if (subTables.perSample == nullptr)
        SignalProcessing::tableRead_mul_s_add_s(phase, subTableLength, subTables.steady, table, length, phase, n);
    else
        SignalProcessing::tableRead_mul_s_add(phase, subTableLength, subTables.perSample, table, length, phase, n);
}

void Oscillator::generateWave(float* phase, unsigned long n, const float* frequency, const float* table)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;
    const SubTableChoice choice = chooseSubTables(frequency, 0.0f, n, work[1].data());
    readTable(phase, n, choice, table);
}

void Oscillator::processSquare(float* phase, unsigned long n, const SubTableChoice& subTables)
{
    // Difference of two saws half a cycle apart: -1 below phase 0.5, +1 above, band-limited.
    float* shifted = work[3].data();
    SignalProcessing::add_s_frac(phase, 0.5f, shifted, n);
    readTable(shifted, n, subTables, sawTable);
    readTable(phase, n, subTables, sawTable);
    SignalProcessing::sub(shifted, phase, phase, n);
}
} // namespace VarnikDSP
