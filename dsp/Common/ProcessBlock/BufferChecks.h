#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Quick whole-buffer tests that let blocks take a cheaper path when an input holds still. They scan
// without early exits, as reductions the compiler turns into vector code.
namespace BufferChecks
{
// Bit pattern of a float.
inline uint32_t bitsOf(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// OR over n samples of (sample bits XOR pattern): 0 when every sample has exactly that pattern.
inline uint32_t bitDifferences(const float* x, unsigned long n, uint32_t pattern)
{
    uint32_t differs = 0;
    unsigned long i = 0;
#if defined(__GNUC__)
    // Four vectors per step: the loop overhead no longer dominates the short engine buffers.
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    const Lanes p = {pattern, pattern, pattern, pattern};
    Lanes d0 = {0, 0, 0, 0}, d1 = d0, d2 = d0, d3 = d0;
    for (; i + 16 <= n; i += 16)
    {
        Lanes v0, v1, v2, v3;
        std::memcpy(&v0, x + i, sizeof v0);
        std::memcpy(&v1, x + i + 4, sizeof v1);
        std::memcpy(&v2, x + i + 8, sizeof v2);
        std::memcpy(&v3, x + i + 12, sizeof v3);
        d0 |= v0 ^ p;
        d1 |= v1 ^ p;
        d2 |= v2 ^ p;
        d3 |= v3 ^ p;
    }
    // The rest a vector at a time: an 8-sample buffer needs no scalar step at all.
    for (; i + 4 <= n; i += 4)
    {
        Lanes v;
        std::memcpy(&v, x + i, sizeof v);
        d0 |= v ^ p;
    }
    const Lanes d = d0 | d1 | d2 | d3;
    differs = d[0] | d[1] | d[2] | d[3];
#endif
    for (; i < n; ++i)
        differs |= bitsOf(x[i]) ^ pattern;
    return differs;
}

// Every one of n (>= 1) samples has exactly the bits of the first (so +0 and -0 differ, and a NaN
// may repeat): a recursion fed this input cannot tell the samples apart.
inline bool repeatsFirst(const float* x, unsigned long n)
{
    const uint32_t first = bitsOf(x[0]);
    if (bitsOf(x[n - 1]) != first)
        return false; // the usual answer for a moving signal, without the scan
    return bitDifferences(x, n, first) == 0;
}

// Every one of n (>= 1) samples is the first, which is a number: whatever a block computes from one
// sample it computes from every other.
inline bool holdsStill(const float* x, unsigned long n)
{
    return x[0] == x[0] && repeatsFirst(x, n);
}

// The test SignalProcessing::minMax makes (NaN elements do not count) followed by a comparison with
// the first sample: every sample that is not NaN equals the first, which is not NaN itself.
inline bool holdsStillIgnoringNaN(const float* x, unsigned long n)
{
    const float first = x[0];
    if (first != first)
        return false;
    if (bitDifferences(x, n, bitsOf(first)) == 0)
        return true;
    int differs = 0;
    for (unsigned long i = 0; i < n; ++i)
        differs |= (x[i] != first && x[i] == x[i]) ? 1 : 0;
    return differs == 0;
}

// Every one of n samples is 0 (either sign).
inline bool allZero(const float* x, unsigned long n)
{
    // Dropping the sign bit leaves 0 only for +0 and -0.
    unsigned long i = 0;
    uint32_t bits = 0;
#if defined(__GNUC__)
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    const uint32_t m = 0x7FFFFFFFu;
    const Lanes mask = {m, m, m, m};
    Lanes d0 = {0, 0, 0, 0}, d1 = d0;
    for (; i + 8 <= n; i += 8)
    {
        Lanes v0, v1;
        std::memcpy(&v0, x + i, sizeof v0);
        std::memcpy(&v1, x + i + 4, sizeof v1);
        d0 |= v0 & mask;
        d1 |= v1 & mask;
    }
    if (i + 4 <= n)
    {
        Lanes v;
        std::memcpy(&v, x + i, sizeof v);
        d0 |= v & mask;
        i += 4;
    }
    const Lanes d = d0 | d1;
    bits = d[0] | d[1] | d[2] | d[3];
#endif
    for (; i < n; ++i)
        bits |= bitsOf(x[i]) & 0x7FFFFFFFu;
    return bits == 0;
}

// bitDifferences of `count` buffers against their own patterns, OR-ed, in one pass over all of
// them: cheaper than one scan each on short calls.
inline uint32_t bitDifferencesOfEach(const float* const* x, const uint32_t* patterns, std::size_t count,
                                     unsigned long n)
{
    uint32_t differs = 0;
    unsigned long i = 0;
#if defined(__GNUC__)
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    Lanes d = {0, 0, 0, 0};
    for (; i + 4 <= n; i += 4)
    {
        for (std::size_t k = 0; k < count; ++k)
        {
            Lanes v;
            std::memcpy(&v, x[k] + i, sizeof v);
            const uint32_t f = patterns[k];
            const Lanes pattern = {f, f, f, f};
            d |= v ^ pattern;
        }
    }
    differs = d[0] | d[1] | d[2] | d[3];
#endif
    for (; i < n; ++i)
    {
        for (std::size_t k = 0; k < count; ++k)
            differs |= bitsOf(x[k][i]) ^ patterns[k];
    }
    return differs;
}

// Every one of n samples is below limit; a NaN never is.
inline bool allBelow(const float* x, unsigned long n, float limit)
{
    int outside = 0;
    for (unsigned long i = 0; i < n; ++i)
        outside |= x[i] < limit ? 0 : 1;
    return outside == 0;
}
} // namespace BufferChecks
