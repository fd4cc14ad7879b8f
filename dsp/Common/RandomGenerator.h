#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

// A uniform generator without a lock: the state is one atomic counter stepped by a fixed odd
// constant and mixed on the way out (SplitMix64), so any thread may draw, the audio thread
// included, without waiting. Drop-in for the C library's rand() in the engine's formulas.
class RandomGenerator
{
public:
    // Largest value of nextInt(), as glibc's RAND_MAX.
    static constexpr uint32_t maximumInt = 0x7fffffffu;

    explicit RandomGenerator(uint64_t seed = 0x853c49e6748fea9bull) : state(seed) {}

    void seed(uint64_t value) { state.store(value, std::memory_order_relaxed); }

    // Uniform in 0 .. 2^31 - 1, like rand().
    uint32_t nextInt() { return static_cast<uint32_t>(next() >> 33); }

    // Uniform in [0, 1) in single precision. Built from 24 bits: a 31-bit value times 2^-31
    // would round up to exactly 1 in single precision for the largest draws.
    float nextUnit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }

private:
    uint64_t next()
    {
        uint64_t z = state.fetch_add(0x9e3779b97f4a7c15ull, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    std::atomic<uint64_t> state;
};

// The seed for one of the engine's random sources: `fresh` normally; with the environment variable
// QUARZEL_RANDOM_SEED set to a number, that number mixed with `source`, so that renders can be
// compared draw for draw (each source keeps a sequence of its own). Read where sources are built or
// initialised, never on the audio thread.
inline uint64_t engineSeed(uint64_t fresh, uint64_t source)
{
    const char* text = std::getenv("QUARZEL_RANDOM_SEED");
    if (text == nullptr || *text == '\0')
        return fresh;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
        return fresh;
    return static_cast<uint64_t>(value) * 0x9e3779b97f4a7c15ull + source;
}
