/*
 * Checks the stored triangle and saw wavetables. Each is one block of consecutive sub-tables,
 * where sub-table k holds one cycle built from harmonics 1 to k and scaled to a peak of 1. The
 * tests compare them with a slow additive sum, with known properties of the two shapes and with a
 * fresh run of the builder, and confirm that threads get the same pointers.
 */
#include "ProcessBlock/Oscillators/Wavetables.h"
#include "ProcessBlock/Oscillators/WavetableBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace VarnikDSP;

namespace
{
constexpr std::size_t L = Wavetables::subTableLength;
const double twoPiDouble = 6.283185307179586476925286766559;

// There is no bounds check: k must stay below Wavetables::subTableCount.
const float* subTable(const float* table, std::size_t k)
{
    return table + k * L;
}

// Partial sum of the harmonics 1..k straight from std::sin, normalised to its sampled peak.
std::vector<double> reference(bool triangle, std::size_t k)
{
    std::vector<double> sum(L, 0.0);
    for (std::size_t i = 0; i < L; ++i)
    {
        const double x = twoPiDouble * static_cast<double>(i) / static_cast<double>(L);
        for (std::size_t h = 1; h <= k; ++h)
        {
            const double n = static_cast<double>(h);
            // The saw adds sin(nx) / n for each harmonic. The triangle takes odd harmonics with
            // alternating sign over n squared: + for 1, - for 3, + for 5.
            if (!triangle)
                sum[i] += std::sin(n * x) / n;
            else if (h % 2 == 1)
                sum[i] += (((h - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * std::sin(n * x) / (n * n);
        }
    }
    // k must be at least 1, since an empty sum has a peak of 0 and the division would give NaN.
    double peak = 0.0;
    for (double v : sum)
        peak = std::max(peak, std::abs(v));
    for (double& v : sum)
        v /= peak;
    return sum;
}
} // namespace

TEST(Wavetables, SubTableZeroIsSilence)
{
    for (const float* table : { tritable(), sawtable() })
        for (std::size_t i = 0; i < L; ++i)
            ASSERT_EQ(subTable(table, 0)[i], 0.0f) << i;
}

TEST(Wavetables, EverySubTablePeaksAtExactlyOne)
{
    // Sub-table 0 is left out because it is silent and has no peak to scale. Exact equality is
    // fair since the largest sample is divided by its own size.
    for (const float* table : { tritable(), sawtable() })
        for (std::size_t k = 1; k < Wavetables::subTableCount; ++k)
        {
            float peak = 0.0f;
            for (std::size_t i = 0; i < L; ++i)
                peak = std::max(peak, std::abs(subTable(table, k)[i]));
            ASSERT_EQ(peak, 1.0f) << "sub-table " << k;
        }
}

TEST(Wavetables, MatchAdditiveSynthesisToSinglePrecision)
{
    struct Case
    {
        bool triangle;
        std::size_t k;
    };
    // The cases run from a pure sine to sums of over 700 harmonics, where rounding errors have the
    // most terms to build up.
    const Case cases[] = { { false, 1 }, { false, 2 }, { false, 7 }, { false, 220 }, { false, 734 },
                           { true, 1 },  { true, 3 },  { true, 9 },  { true, 221 },  { true, 733 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.triangle ? "triangle " : "saw ") << c.k);
        const std::vector<double> expected = reference(c.triangle, c.k);
        const float* actual = subTable(c.triangle ? tritable() : sawtable(), c.k);
        for (std::size_t i = 0; i < L; ++i)
            ASSERT_NEAR(actual[i], expected[i], 2e-6) << "sample " << i;
    }
}

TEST(Wavetables, TriangleClosedForms)
{
    const float* tri = tritable();
    // Even harmonics are absent: sub-tables 2m and 2m - 1 are the same.
    for (std::size_t m : { 1u, 2u, 50u, 367u })
        for (std::size_t i = 0; i < L; ++i)
            ASSERT_EQ(subTable(tri, 2 * m)[i], subTable(tri, 2 * m - 1)[i]) << "m " << m << " sample " << i;

    for (std::size_t k : { 1u, 3u, 4u, 99u, 734u })
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(subTable(tri, k)[0], 0.0f);
        // Sample 256 is a quarter of the 1024-sample cycle. There the alternating signs make the
        // odd harmonics add up, 1 + 1/9 + 1/25 and so on, so the peak falls exactly on a sample.
        EXPECT_EQ(subTable(tri, k)[256], 1.0f);
        EXPECT_EQ(subTable(tri, k)[768], -1.0f);
        // Half a cycle in, the sines of multiples of pi are not exactly 0 in floating point, so
        // this needs a tolerance.
        EXPECT_NEAR(subTable(tri, k)[512], 0.0f, 1e-6);
    }
    // One harmonic is a sine.
    for (std::size_t i = 0; i < L; ++i)
        ASSERT_NEAR(subTable(tri, 1)[i], std::sin(twoPiDouble * static_cast<double>(i) / L), 1e-7);
}

TEST(Wavetables, SawIsAFallingRamp)
{
    const float* saw = sawtable();
    const float* full = subTable(saw, 734);
    EXPECT_EQ(full[0], 0.0f);
    // Maximum right after the start, minimum just before the end.
    const auto maxAt = std::max_element(full, full + L) - full;
    const auto minAt = std::min_element(full, full + L) - full;
    EXPECT_LE(maxAt, 3);
    EXPECT_GE(minAt, static_cast<long>(L) - 3);
    EXPECT_EQ(full[minAt], -1.0f);
    // Falling, and through zero half a cycle in.
    EXPECT_NEAR(full[512], 0.0f, 1e-6);
    // Points 100 samples apart are compared, not neighbours, because a limited number of harmonics
    // leaves ripple on the ramp.
    EXPECT_GT(full[200], full[300]);
    EXPECT_GT(full[600], full[700]);
    // Two harmonics: (sin x + sin 2x / 2) over its peak.
    // Its peak is 3 sqrt(3) / 4 at x = pi / 3, which falls between samples 170 and 171.
    const double peak2 = 1.2990381056766578;
    // Sample 256 is x = pi / 2, where sin x = 1 and sin 2x = 0, so the value is 1 / 1.299, about
    // 0.77. The tolerance covers the sampled peak being slightly below the true one.
    EXPECT_NEAR(subTable(saw, 2)[256], 1.0 / peak2, 2e-3);
}

TEST(Wavetables, BuiltOnceAndSharedAcrossThreads)
{
    std::vector<const float*> tri(4), saw(4);
    std::vector<std::thread> threads;
    // Each thread writes its own slot, so the vectors need no lock. t is captured by value because
    // the loop goes on changing it, and the results are read after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            tri[static_cast<std::size_t>(t)] = tritable();
            saw[static_cast<std::size_t>(t)] = sawtable();
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(tri[static_cast<std::size_t>(t)], tritable());
        EXPECT_EQ(saw[static_cast<std::size_t>(t)], sawtable());
    }
    EXPECT_NE(tritable(), sawtable());
}

// The program's copies are made at build time; a fresh build must give the same bits in
// every sample (stale generated data or a changed builder shows here).
TEST(Wavetables, StoredCopiesEqualAFreshBuildBitForBit)
{
    struct Case
    {
        const char* name;
        const float* stored;
        std::unique_ptr<float[]> (*build)();
    };
    const Case cases[] = { { "triangle", tritable(), &WavetableBuilder::buildTriangle },
                           { "saw", sawtable(), &WavetableBuilder::buildSaw } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto fresh = c.build();
        // Starting at the table length means "no difference found", and min then keeps the lowest
        // differing index.
        std::size_t differing = 0, first = Wavetables::tableLength;
        for (std::size_t i = 0; i < Wavetables::tableLength; ++i)
        {
            // Comparing bits instead of floats also tells 0 from -0 and lets identical NaNs match.
            std::uint32_t a, b;
            std::memcpy(&a, c.stored + i, sizeof a);
            std::memcpy(&b, fresh.get() + i, sizeof b);
            if (a != b)
            {
                first = std::min(first, i);
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at " << first;
        // Aligned for vector loads of a whole sub-table.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.stored) % 64, 0u);
    }
}
