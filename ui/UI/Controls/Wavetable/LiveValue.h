#pragma once

#include <atomic>
#include <cmath>

// A live value from the processor as a number to compare: NaN reads as 0.
inline float liveValue(const std::atomic<float>* source)
{
    const float v = source->load(std::memory_order_relaxed);
    return std::isnan(v) ? 0.0f : v;
}
