/*
 * Checks a gain stage that scales samples in place by a decibel setting, taken either as one value
 * or as one gain per sample. The first tests compare against known factors and require an exact
 * pass-through at 0 dB or with a null gain buffer. A randomised test then bounds the output and
 * watches for allocations. The last two carry state from call to call and compare it with a
 * stateless conversion or a new object, so the order of their rows matters.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Mix/Gain.h"

namespace
{
struct GainCase
{
    const char* name;
    float gainDb;
    bool asBuffer;
    // Linear amplitude factor, 10^(dB/20): -6 dB gives 10^-0.3 = 0.501187.
    float expectedFactor;
};
}

TEST(Gain, FactorFromDecibels)
{
    const GainCase cases[] = {
        { "-6 dB value", -6.0f, false, 0.501187f },
        { "-6 dB buffer", -6.0f, true, 0.501187f },
        { "0 dB value", 0.0f, false, 1.0f },
        { "0 dB buffer", 0.0f, true, 1.0f },
        { "-90 dB buffer", -90.0f, true, 3.16228e-5f },
        { "+12 dB value", 12.0f, false, 3.98107f },
        { "-120 dB value", -120.0f, false, 1e-6f },
    };
    Gain gain;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer { 1.0f, -0.5f, 0.25f, 0.0f };
        // The buffer and the single value hold the same decibels, so one expected factor serves
        // both settings of the flag.
        std::vector<float> gains(buffer.size(), c.gainDb);
        GainParameters p;
        p.gain = c.gainDb;
        p.gainBuffer = gains.data();
        p.useGainBuffer = c.asBuffer;
        gain.process(buffer.data(), buffer.size(), p);
        // The tolerance scales with the factor. A fixed 1e-5 would accept silence at -120 dB,
        // where the factor is only 1e-6.
        EXPECT_NEAR(buffer[0], c.expectedFactor, 1e-5f * c.expectedFactor);
        EXPECT_NEAR(buffer[1], -0.5f * c.expectedFactor, 1e-5f * c.expectedFactor);
        EXPECT_NEAR(buffer[2], 0.25f * c.expectedFactor, 1e-5f * c.expectedFactor);
        EXPECT_EQ(buffer[3], 0.0f);
    }
}

TEST(Gain, ZeroDecibelValueLeavesSignalExactlyUnchanged)
{
    Gain gain;
    std::vector<float> buffer { 0.123f, -0.987f, 1e-20f };
    const auto original = buffer;
    // Default parameters must amount to 0 dB, and the comparison is exact, so even a rounding
    // error in the tiny 1e-20 sample would fail.
    gain.process(buffer.data(), buffer.size(), GainParameters {});
    EXPECT_EQ(buffer, original);
}

TEST(Gain, BufferFollowsGainSampleBySample)
{
    Gain gain;
    std::vector<float> buffer(4, 1.0f);
    std::vector<float> gains { 0.0f, -20.0f, -40.0f, 20.0f };
    gain.process(buffer.data(), buffer.size(), gains.data());
    EXPECT_NEAR(buffer[0], 1.0f, 1e-6f);
    EXPECT_NEAR(buffer[1], 0.1f, 1e-6f);
    EXPECT_NEAR(buffer[2], 0.01f, 1e-7f);
    EXPECT_NEAR(buffer[3], 10.0f, 1e-4f);
}

TEST(Gain, NullBufferOverloadLeavesSignalUnchanged)
{
    Gain gain;
    std::vector<float> buffer { 0.3f, -0.7f };
    const auto original = buffer;
    // The cast selects the overload that takes a gain pointer.
    gain.process(buffer.data(), buffer.size(), static_cast<float*>(nullptr));
    EXPECT_EQ(buffer, original);
}

TEST(Gain, PropertyFiniteAndBounded)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_real_distribution<float> db(-120.0f, 24.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    const float ends[] = { -120.0f, 24.0f };
    Gain gain;
    gain.init(1, 48000.0);
    std::vector<float> buffer(4096);
    std::vector<float> gains(4096);
    for (int round = 0; round < 200; ++round)
    {
        // Rounds 0 and 1 use the full length and rounds 2 and 3 a single sample. Each pair has one
        // even and one odd round, so both lengths run with the value and with the buffer.
        const unsigned long n = round < 2 ? 4096 : (round < 4 ? 1 : length(rng));
        for (unsigned long i = 0; i < n; ++i)
        {
            buffer[i] = sample(rng);
            // Every seventh round jumps between the two extremes on alternate samples, the
            // steepest change the range allows.
            gains[i] = round % 7 == 0 ? ends[i % 2] : db(rng);
        }
        GainParameters p;
        p.gain = round % 5 == 0 ? ends[round % 2] : db(rng);
        p.gainBuffer = gains.data();
        p.useGainBuffer = round % 2 == 1;
        EXPECT_NO_ALLOC(gain.process(buffer.data(), n, p));
        for (unsigned long i = 0; i < n; ++i)
        {
            ASSERT_TRUE(std::isfinite(buffer[i]));
            // Inputs stay within 1 and the top gain is 24 dB, so the peak is 10^1.2 = 15.849, just
            // under this limit.
            ASSERT_LE(std::fabs(buffer[i]), 15.85f);
        }
    }
}

// The cached conversion keeps a steady gain's factor from call to call: whatever the gains of the
// calls, it must give exactly what the plain conversion gives.
TEST(Gain, CachedFactorsFollowEveryChangeOfTheGain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row follows on from the one before: a repeat, a shorter call, a ramp whose first gain
    // equals the previous steady one, zeros of either sign, and NaN, which never compares equal to
    // itself.
    const std::vector<std::vector<float>> calls = {
        {-6.0f, -6.0f, -6.0f, -6.0f}, {-6.0f, -6.0f, -6.0f, -6.0f}, {-12.0f, -12.0f},
        {-12.0f, -11.0f, -10.0f, -9.0f}, {-12.0f, -12.0f, -12.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f},
        {-90.0f}, {nan, nan}, {-90.0f, -90.0f}, {-6.0f, nan, -6.0f}, {-6.0f, -6.0f}, {3.5f, 3.5f, 3.5f, 3.5f},
    };
    Gain::FactorCache cache;
    // Separate arrays keep the plain conversion from overwriting the cached factors before they
    // are applied. Eight slots cover the longest row, four gains.
    std::vector<float> cachedFactors(8), plainFactors(8);
    for (std::size_t c = 0; c < calls.size(); ++c)
    {
        SCOPED_TRACE(c);
        const std::vector<float>& gains = calls[c];
        const LinearGain cached = Gain::factorsOf(gains.data(), gains.size(), cachedFactors.data(), cache);
        const LinearGain plain = Gain::factorsOf(gains.data(), gains.size(), plainFactors.data());
        ASSERT_EQ(cached.useBuffer, plain.useBuffer);
        std::vector<float> a(gains.size(), 0.75f), b(gains.size(), 0.75f);
        Gain::apply(a.data(), a.size(), cached);
        Gain::apply(b.data(), b.size(), plain);
        // Compares bits, because == would reject matching NaN results.
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(std::memcmp(&a[i], &b[i], sizeof(float)) == 0) << i << ": " << a[i] << " " << b[i];
    }
    // A null buffer is 0 dB.
    EXPECT_EQ(Gain::factorsOf(nullptr, 4, cachedFactors.data(), cache).value, 1.0f);
}

// A gain block keeps the factor of a steady gain buffer for the next call: call after call it must
// scale exactly as a fresh block does.
TEST(Gain, BlockScalesEveryCallAsAFreshBlock)
{
    // The ramp starts at the 12 dB held before it, and -6 dB returns after other gains, so a
    // factor kept too long would show.
    const std::vector<std::vector<float>> calls = {
        {-6.0f, -6.0f, -6.0f}, {-6.0f, -6.0f}, {12.0f, 12.0f, 12.0f}, {12.0f, 11.0f, 10.0f},
        {12.0f, 12.0f}, {-90.0f, -90.0f, -90.0f, -90.0f}, {-6.0f, -6.0f, -6.0f},
    };
    Gain kept;
    for (std::size_t c = 0; c < calls.size(); ++c)
    {
        SCOPED_TRACE(c);
        std::vector<float> gains = calls[c];
        std::vector<float> a(gains.size(), -0.3f), b(gains.size(), -0.3f);
        kept.process(a.data(), a.size(), gains.data());
        // Built anew for each row, so it carries nothing over from earlier calls.
        Gain fresh;
        fresh.process(b.data(), b.size(), gains.data());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << i;
    }
}
