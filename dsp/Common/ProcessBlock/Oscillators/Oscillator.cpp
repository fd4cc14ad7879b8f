#include "ProcessBlock/Oscillators/Oscillator.h"

#include "Math/SignalProcessing.h"
#include "ProcessBlock/Oscillators/Wavetables.h"

#include <algorithm>

namespace VarnikDSP
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float nyquistOfTables = 22050.0f;
constexpr float subTableLength = static_cast<float>(Wavetables::subTableLength);
constexpr float maxSubTable = static_cast<float>(Wavetables::maxHarmonics);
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
    {
        SignalProcessing::add_s(buffer, offset, buffer, n);
        SignalProcessing::frac(buffer, n);
    }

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
    const float* frequency = p.frequencyBuffer;
    const bool readsTable = bandLimited && (type == triangle || type == saw || type == square);
    if (readsTable && frequency == nullptr)
    {
        SignalProcessing::fill(work[5].data(), p.frequency, n);
        frequency = work[5].data();
    }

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
                generateWave(buffer, n, frequency, triangleTable);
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
                generateWave(buffer, n, frequency, sawTable);
            else
                SignalProcessing::mul_s_add_s(buffer, 2.0f, -1.0f, buffer, n);
            break;
        case square:
            if (bandLimited)
                processSquare(buffer, n, frequency);
            else
                SignalProcessing::limit(buffer, 0.5f, 1.0f, buffer, n);
            break;
        case noise:
            processNoise(buffer, n);
            break;
        case invertedSaw:
            SignalProcessing::mul_s_add_s(buffer, -2.0f, 1.0f, buffer, n);
            break;
    }
}

void Oscillator::processNoise(float* buffer, unsigned long n)
{
    uint32_t s = noiseSource.state;
    for (unsigned long i = 0; i < n; ++i)
    {
        buffer[i] = Noise::sampleFromState(s);
        s = Noise::nextState(s);
    }
    noiseSource.state = s;
}

bool Oscillator::computeSubTables(const float* frequency, unsigned long n, float* subTables, float& steady)
{
    float lowest = 0.0f;
    float highest = 0.0f;
    SignalProcessing::minMax(frequency, &lowest, &highest, n);
    if (lowest == highest && lowest == frequency[0])
    {
        // The same arithmetic as the per-sample path, once.
        SignalProcessing::s_div(nyquistOfTables, frequency, &steady, 1);
        SignalProcessing::truncToInt(&steady, &steady, 1);
        SignalProcessing::clip(&steady, 0.0f, maxSubTable, &steady, 1);
        return true;
    }
    SignalProcessing::s_div(nyquistOfTables, frequency, subTables, n);
    SignalProcessing::truncToInt(subTables, subTables, n);
    SignalProcessing::clip(subTables, 0.0f, maxSubTable, subTables, n);
    return false;
}

void Oscillator::readTable(float* phase, unsigned long n, const float* subTables, float steady, const float* table,
                           float* positions)
{
    // position = 1024 k + 1 + 1024 phase: the read starts one sample into the sub-table, and a
    // negative phase reads the neighbouring sub-table below at the same point of the cycle.
    if (subTables == nullptr)
        SignalProcessing::mul_s_add_s(phase, subTableLength, steady * subTableLength + 1.0f, positions, n);
    else
    {
        SignalProcessing::mul_s_add_s(subTables, subTableLength, 1.0f, positions, n);
        SignalProcessing::mul_s_add(phase, subTableLength, positions, positions, n);
    }
    SignalProcessing::tableRead(positions, table, static_cast<unsigned long>(Wavetables::tableLength), phase, n);
}

void Oscillator::generateWave(float* phase, unsigned long n, const float* frequency, const float* table)
{
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;
    float* subTables = work[1].data();
    float steady = 0.0f;
    const bool isSteady = computeSubTables(frequency, n, subTables, steady);
    readTable(phase, n, isSteady ? nullptr : subTables, steady, table, work[2].data());
}

void Oscillator::processSquare(float* phase, unsigned long n, const float* frequency)
{
    // Difference of two saws half a cycle apart: -1 below phase 0.5, +1 above, band-limited.
    float* subTables = work[1].data();
    float* shifted = work[3].data();
    float steady = 0.0f;
    const float* perSample = computeSubTables(frequency, n, subTables, steady) ? nullptr : subTables;

    SignalProcessing::add_s(phase, 0.5f, shifted, n);
    SignalProcessing::frac(shifted, n);
    readTable(shifted, n, perSample, steady, sawTable, work[2].data());
    readTable(phase, n, perSample, steady, sawTable, work[2].data());
    SignalProcessing::sub(shifted, phase, phase, n);
}
} // namespace VarnikDSP
