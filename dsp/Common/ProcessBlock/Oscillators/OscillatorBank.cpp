#include "ProcessBlock/Oscillators/OscillatorBank.h"

#include "Math/SignalProcessing.h"

#include <algorithm>
#include <cstring>

namespace VarnikDSP
{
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
        std::memcpy(memberBuffer.data(), phaseBuffer.data(), n * sizeof(float));
        oscillators[k]->process(memberBuffer.data(), n, channel, memberParameters, &subTables);
        if (p.levels != nullptr)
            Gain::apply(memberBuffer.data(), n, p.levels[k]);
        else if (p.gains != nullptr && p.gains[k] != nullptr)
            gain.process(memberBuffer.data(), n, p.gains[k]);
        SignalProcessing::add(out, memberBuffer.data(), out, n);
    }
}
} // namespace VarnikDSP
