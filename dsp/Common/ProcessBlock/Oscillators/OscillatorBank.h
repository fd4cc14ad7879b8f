#pragma once

#include "ProcessBlock/Mix/Gain.h"
#include "ProcessBlock/Oscillators/OscillatorGroup.h"

#include <vector>

namespace VarnikDSP
{
struct OscillatorBankParameters
{
    OscillatorParameters oscillator; // frequency, shape and phase modulation for every member
    float** gains = nullptr;         // per member, dB per sample (an entry may be null: 0 dB)
    // Optional, per member: the gains already converted to factors (Gain::factorsOf), for a caller
    // that plays the same gains on several channels. Used instead of gains when present.
    const LinearGain* levels = nullptr;
};

// Sums its band-limited members, each through its own gain, without normalisation.
class OscillatorBank : public OscillatorGroup<OscillatorBankParameters>
{
public:
    explicit OscillatorBank(std::vector<OscType> types);

    void init(int channels, double sampleRate) override;

    // Overwrites out with n (<= 4096) samples of the channel.
    void process(float* out, unsigned long n, unsigned long channel, OscillatorBankParameters parameters) override;

    Gain gain;

private:
    std::vector<float> phaseBuffer;
    std::vector<float> memberBuffer;
};
} // namespace VarnikDSP
