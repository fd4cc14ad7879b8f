#pragma once

#include <algorithm>

// Bend curve shared by the held notes' key tracking and value and by the MPE expression:
// y = (x - x*c) / (|x| * (-2c) + c + 1). c = 0 keeps x, c > 0 pulls magnitudes below 1
// towards 0, c < 0 away from 0; -1, 0 and 1 stay put.
//
// At |c| = 1 the denominator reaches 0 at |x| = 1, so the amount is held just inside -1..1;
// a value beyond 1 whose denominator still lands exactly on 0 passes unbent.
namespace BendCurve
{
constexpr float maximumAmount = 0.999f;

inline float apply(float x, float c)
{
    if (c == 0.0f)
        return x;
    c = std::clamp(c, -maximumAmount, maximumAmount);
    const float magnitude = x < 0.0f ? -x : x;
    const float denominator = magnitude * (-2.0f * c) + c + 1.0f;
    if (denominator == 0.0f)
        return x;
    return (x - x * c) / denominator;
}
} // namespace BendCurve
