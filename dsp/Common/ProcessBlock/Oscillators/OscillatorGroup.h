#pragma once

#include "ProcessBlock/Oscillators/Oscillator.h"
#include "ProcessBlock/Oscillators/Phasor.h"
#include "ProcessBlock/ProcessBlock.h"

#include <memory>
#include <vector>

namespace VarnikDSP
{
// One member of an oscillator group: its waveform and phase shaping.
struct OscType
{
    Oscillator::Type waveform = Oscillator::cosine;
    Oscillator::TimeShapeMode timeShapeMode = Oscillator::none;
};

// Oscillators that share one phasor, so every member runs at exactly the same phase. Members are
// fixed at construction. P is the group's parameter record.
template <typename P>
class OscillatorGroup : public MultiChannelProcessBlock<P>
{
public:
    using OscType = VarnikDSP::OscType;

    OscillatorGroup(std::vector<OscType> memberTypes, bool bandLimited) : types(std::move(memberTypes))
    {
        oscillators.reserve(types.size());
        for (const OscType& member : types)
            oscillators.push_back(std::make_unique<Oscillator>(member.waveform, member.timeShapeMode, bandLimited));
    }

    void init(int newChannels, double newSampleRate) override
    {
        ProcessBlock::init(newChannels, newSampleRate);
        for (auto& oscillator : oscillators)
            oscillator->init(newChannels, newSampleRate);
        phasor.init(newChannels, newSampleRate);
    }

    void clear() override
    {
        for (auto& oscillator : oscillators)
            oscillator->clear();
        phasor.clear();
    }

    std::size_t memberCount() const { return oscillators.size(); }
    Oscillator& member(std::size_t index) { return *oscillators[index]; }

    std::vector<OscType> types;
    std::vector<std::unique_ptr<Oscillator>> oscillators;
    Phasor phasor;

protected:
    // Runs the shared phasor for the channel from the record's frequency triple and phase modulation.
    void runPhasor(float* phase, unsigned long n, unsigned long channel, const OscillatorParameters& p)
    {
        PhasorParameters phasorParameters;
        phasorParameters.phaseModulation = p.phaseModulation;
        phasorParameters.frequency = p.frequency;
        phasorParameters.frequencyBuffer = p.frequencyBuffer;
        phasorParameters.useFrequencyBuffer = p.useFrequencyBuffer;
        phasor.process(phase, n, channel, phasorParameters);
    }
};
} // namespace VarnikDSP
