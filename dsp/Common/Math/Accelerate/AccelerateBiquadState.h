#pragma once

#include "Math/BiquadState.h"

#include <array>

// Direct-form-I history laid out for the two-pole two-zero routine: elements 0 and 1 carry the
// last two samples of the previous call, elements 2 onward receive the current call.
class AccelerateBiquadState : public BiquadState
{
public:
    static constexpr unsigned long maxFrames = 4096;
    static constexpr unsigned long historyLength = maxFrames + 2;

    AccelerateBiquadState();
    ~AccelerateBiquadState() override = default;

    void clear() override;
    void clearBadStateValue() override;

    std::array<float, historyLength> input;
    std::array<float, historyLength> output;
};
