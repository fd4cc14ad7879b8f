// The buffer checks scan in vector steps of 16 and 4 samples and then one at a time: a single
// differing sample must be found wherever it sits, at every length.

#include "ProcessBlock/BufferChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
uint32_t bits(float x)
{
    uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The plain scan the checks stand for.
uint32_t referenceDifferences(const std::vector<float>& x, uint32_t pattern)
{
    uint32_t differs = 0;
    for (float v : x)
        differs |= bits(v) ^ pattern;
    return differs;
}

const unsigned long lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 19, 20, 24, 31, 32, 33, 64, 67};
}  // namespace

TEST(BufferChecksTest, BitDifferencesFindsOneOddSampleAnywhere)
{
    struct Case
    {
        float base;
        float odd;
    };
    // Sign of zero, a lowest-bit step, NaN payloads and a top-bit-only difference.
    const Case cases[] = {{0.0f, -0.0f},
                          {1.0f, std::nextafter(1.0f, 2.0f)},
                          {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()},
                          {0.25f, -0.25f},
                          {-3.5f, 1e-42f}};
    for (const Case& c : cases)
    {
        for (unsigned long n : lengths)
        {
            std::vector<float> x(n, c.base);
            EXPECT_EQ(BufferChecks::bitDifferences(x.data(), n, bits(c.base)), 0u) << n;
            EXPECT_TRUE(BufferChecks::repeatsFirst(x.data(), n)) << n;
            for (unsigned long at = 0; at < n; ++at)
            {
                x.assign(n, c.base);
                x[at] = c.odd;
                const uint32_t got = BufferChecks::bitDifferences(x.data(), n, bits(c.base));
                EXPECT_EQ(got, referenceDifferences(x, bits(c.base))) << "length " << n << " at " << at;
                EXPECT_NE(got, 0u);
                // A single sample always repeats itself.
                EXPECT_EQ(BufferChecks::repeatsFirst(x.data(), n), n == 1) << "length " << n << " at " << at;
            }
        }
    }
}

TEST(BufferChecksTest, AllZeroTakesEitherSignAndRejectsAnythingElse)
{
    const float others[] = {std::numeric_limits<float>::denorm_min(), -1.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (unsigned long n : lengths)
    {
        std::vector<float> x(n, 0.0f);
        for (unsigned long i = 0; i < n; i += 2)
            x[i] = -0.0f;
        EXPECT_TRUE(BufferChecks::allZero(x.data(), n)) << n;
        for (float other : others)
        {
            for (unsigned long at = 0; at < n; ++at)
            {
                std::vector<float> y = x;
                y[at] = other;
                EXPECT_FALSE(BufferChecks::allZero(y.data(), n)) << "length " << n << " at " << at;
            }
        }
    }
}

// Several buffers against their own patterns in one pass: one odd sample in any of them, at any
// place, is found and gives the bits the single scans give.
TEST(BufferChecksTest, BitDifferencesOfEachFindsAnOddSampleInAnyBuffer)
{
    const float patterns[] = {0.0f, 1.0f, -3.5f};
    const uint32_t patternBits[] = {bits(0.0f), bits(1.0f), bits(-3.5f)};
    const float odd[] = {-0.0f, std::nextafter(1.0f, 2.0f), 1e-42f};
    for (unsigned long n : lengths)
    {
        std::vector<std::vector<float>> x;
        for (float p : patterns)
            x.emplace_back(n, p);
        const float* buffers[] = {x[0].data(), x[1].data(), x[2].data()};
        EXPECT_EQ(BufferChecks::bitDifferencesOfEach(buffers, patternBits, 3, n), 0u) << n;
        for (std::size_t k = 0; k < 3; ++k)
        {
            for (unsigned long at = 0; at < n; ++at)
            {
                x[k].assign(n, patterns[k]);
                x[k][at] = odd[k];
                EXPECT_EQ(BufferChecks::bitDifferencesOfEach(buffers, patternBits, 3, n),
                          referenceDifferences(x[k], patternBits[k]))
                    << "buffer " << k << " length " << n << " at " << at;
                x[k].assign(n, patterns[k]);
            }
        }
    }
}
