#pragma once

#include "Math/BiquadState.h"

#include <array>

// Direct-form-I history of the two-pole two-zero routine: the last two input and output samples
// of the previous call, oldest first.
class AccelerateBiquadState : public BiquadState
{
public:
    AccelerateBiquadState();
    ~AccelerateBiquadState() override = default;

    void clear() override;
    void clearBadStateValue() override;

    std::array<float, 2> input;
    std::array<float, 2> output;
};
