#pragma once

#include "ProcessBlock/ProcessBlock.h"

#include <cstdint>

namespace VarnikDSP
{
// White-noise source of the oscillators: a 32-bit linear congruential generator with a fixed
// start state, so every instance plays the same sequence. The owning oscillator reads and
// advances the state; all channels of that oscillator share one sequence.
class Noise : public ProcessBlock
{
public:
    static constexpr uint32_t seed = 404933u;

    // The sequence is never restarted.
    void clear() override {}

    // Sample for a state: the low 31 bits, centred and scaled to -1 ... 1 - 2^-30.
    static float sampleFromState(uint32_t s) noexcept
    {
        const int32_t centred = static_cast<int32_t>(s & 0x7FFFFFFFu) - (int32_t(1) << 30);
        return static_cast<float>(centred) * (1.0f / 1073741824.0f);
    }

    // Next state; unsigned arithmetic wraps modulo 2^32.
    static uint32_t nextState(uint32_t s) noexcept { return s * 435898247u + 382842987u; }

    uint32_t state = seed;
};
} // namespace VarnikDSP
