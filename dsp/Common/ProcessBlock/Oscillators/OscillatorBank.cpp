/*
 * Renders a set of waveforms from one shared phase and sums them into the output. A call runs the
 * phasor once, gives each member a fresh copy of that phase, scales what the member made of it and
 * adds it to the running sum. The scratch buffers belong to the bank, not to a channel, so
 * channels must be processed one after another.
 */
#include "ProcessBlock/Oscillators/OscillatorBank.h"

#include "Math/SignalProcessing.h"

#include <algorithm>
#include <cstring>

namespace VarnikDSP
{
namespace
{
// out + member x the member's factors, in one pass: the same two roundings as scaling the member
// and then adding it.
void addScaled(float* __restrict out, const float* __restrict member, const LinearGain& level, unsigned long n)
{
    // A level flagged as buffered but without a buffer falls back to its single value.
    if (level.useBuffer && level.buffer != nullptr)
    {
        const float* __restrict factors = level.buffer;
        for (unsigned long i = 0; i < n; ++i)
            out[i] = out[i] + member[i] * factors[i];
        return;
    }
    const float factor = level.value;
    for (unsigned long i = 0; i < n; ++i)
        out[i] = out[i] + member[i] * factor;
}
} // namespace

OscillatorBank::OscillatorBank(std::vector<OscType> memberTypes)
    : OscillatorGroup(std::move(memberTypes), true), phaseBuffer(kMaxBlockFrames, 0.0f), memberBuffer(kMaxBlockFrames, 0.0f)
{
}

void OscillatorBank::init(int newChannels, double newSampleRate)
{
    OscillatorGroup::init(newChannels, newSampleRate);
    gain.init(newChannels, newSampleRate);
}

void OscillatorBank::process(float* out, unsigned long n, unsigned long channel, OscillatorBankParameters p)
{
    // The scratch buffers hold kMaxBlockFrames samples; anything in out past that stays untouched.
    n = std::min(n, kMaxBlockFrames);
    if (n == 0)
        return;

    SignalProcessing::clear(out, n);
    runPhasor(phaseBuffer.data(), n, channel, p.oscillator);

    OscillatorParameters memberParameters = p.oscillator;
    memberParameters.phaseIsInput = true;
    Oscillator::SubTableChoice subTables;
    if (anyMemberReadsTables())
        subTables = chooseSubTables(p.oscillator, n);

    for (std::size_t k = 0; k < oscillators.size(); ++k)
    {
        // Members overwrite the phase with their waveform, so each needs its own copy.
        std::memcpy(memberBuffer.data(), phaseBuffer.data(), n * sizeof(float));
        oscillators[k]->process(memberBuffer.data(), n, channel, memberParameters, &subTables);
        // When present, levels needs an entry for each member.
        if (p.levels != nullptr)
        {
            addScaled(out, memberBuffer.data(), p.levels[k], n);
            continue;
        }
        if (p.gains != nullptr && p.gains[k] != nullptr)
            gain.process(memberBuffer.data(), n, p.gains[k]);
        SignalProcessing::add(out, memberBuffer.data(), out, n);
    }
}
} // namespace VarnikDSP
