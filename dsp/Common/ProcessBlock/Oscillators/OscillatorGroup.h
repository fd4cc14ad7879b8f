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

    OscillatorGroup(std::vector<OscType> memberTypes, bool bandLimited)
        : types(std::move(memberTypes)), subTableBuffer(kMaxBlockFrames, 0.0f)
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

    // Moves the members' noise sequences on by n samples (see Oscillator::skipNoise).
    void skipNoise(unsigned long n)
    {
        for (auto& oscillator : oscillators)
            oscillator->skipNoise(n);
    }

    std::size_t memberCount() const { return oscillators.size(); }
    Oscillator& member(std::size_t index) { return *oscillators[index]; }

    std::vector<OscType> types;
    std::vector<std::unique_ptr<Oscillator>> oscillators;
    Phasor phasor;

protected:
    // The members share the group's frequencies, so the band-limited ones share one sub-table choice
    // per call, made here once.
    Oscillator::SubTableChoice chooseSubTables(const OscillatorParameters& p, unsigned long n)
    {
        return Oscillator::chooseSubTables(p.frequencyBuffer, p.frequency, n, subTableBuffer.data());
    }

    bool anyMemberReadsTables() const
    {
        for (const auto& oscillator : oscillators)
            if (oscillator->readsTables())
                return true;
        return false;
    }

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

private:
    std::vector<float> subTableBuffer;
};
} // namespace VarnikDSP
