#pragma once

#include "ProcessBlock/Oscillators/OscillatorGroup.h"

#include <cstdint>
#include <vector>

namespace VarnikDSP
{
struct MultitimbralOscillatorParameters
{
    OscillatorParameters oscillator; // frequency, shape and phase modulation for every member
    float position = 0.0f;           // unused: the position always comes from the buffer
    float* positionBuffer = nullptr; // morph position per sample, 0 ... 1
    bool usePositionBuffer = true;   // unused
};

// Morphs between neighbouring members by a position from 0 (first member) to 1 (last member); at most
// two neighbours sound at any sample, their weights adding up to 1. With pulseWidthFromPosition the
// last stretch of the position range moves the pulse width of the members instead.
class MultitimbralOscillator : public OscillatorGroup<MultitimbralOscillatorParameters>
{
public:
    MultitimbralOscillator(std::vector<OscType> types, bool bandLimited);

    // Overwrites out with n (<= 4096) samples of the channel.
    void process(float* out, unsigned long n, unsigned long channel, MultitimbralOscillatorParameters parameters) override;

    // Moves the channel's phase on exactly as process would, without computing the members: for a
    // caller that has no use for the output of this call.
    void advance(unsigned long n, unsigned long channel, MultitimbralOscillatorParameters parameters);

    bool pulseWidthFromPosition = false;

private:
    std::vector<float> memberBuffer;
    std::vector<float> phaseBuffer;
    std::vector<float> positionBuffer;
    std::vector<float> pulseWidthBuffer;
    std::vector<float> weightBuffer;
    bool membersBendWithShaper = false;

    // What a position that holds still over a call gives, kept for the next call with the same one.
    struct SteadyPosition
    {
        uint32_t bits = 0;
        bool pulseWidthFromPosition = false;
        bool valid = false;
        float pulseWidth = 0.5f;
        float scaled = 0.0f; // the position times (members - 1)
        long first = 0;
        long last = 0;
    };
    SteadyPosition steady;
    const SteadyPosition& steadyPosition(float x);
};
} // namespace VarnikDSP
