/*
 * Resets or sanitises the four samples that SignalProcessing::biquad carries from one call to the
 * next.
 */
#include "Math/Accelerate/AccelerateBiquadState.h"

#include <cmath>

namespace
{
float keepIfSane(float v)
{
    // The sign plays no part: -0.5 is kept, while -1e16 and infinity become 0.
    const double magnitude = std::fabs(static_cast<double>(v));
    return (magnitude > 1e-15 && magnitude < 1e15) ? v : 0.0f;  // NaN fails both tests
}
}  // namespace

AccelerateBiquadState::AccelerateBiquadState()
{
    input.fill(0.0f);
    output.fill(0.0f);
}

void AccelerateBiquadState::clear()
{
    input[0] = input[1] = 0.0f;
    output[0] = output[1] = 0.0f;
}

void AccelerateBiquadState::clearBadStateValue()
{
    // Takes effect only between biquad calls, which work on local copies and overwrite the history
    // at their end.
    for (int k = 0; k < 2; ++k)
    {
        input[k] = keepIfSane(input[k]);
        output[k] = keepIfSane(output[k]);
    }
}
