/*
 * Checks a two-segment phase bend: phases up to the width map onto 0 to 1 - width, and those above
 * it onto the rest of the cycle. Process works in place on the phase array and takes the width as
 * one value or, with useWidthBuffer set, as one value per sample. Fixed examples pin the curve,
 * and a seeded random run then checks its range, its order and that processing allocates nothing.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Oscillators/PhaseCurver.h"

namespace
{
PhaseCurverParameters width(float w)
{
    PhaseCurverParameters p;
    p.width = w;
    return p;
}
}

TEST(PhaseCurver, BendTable)
{
    // Width 0.25 gives the lower segment a slope of 0.75 / 0.25 = 3, so 0.125 becomes 0.375. Above
    // it the slope is 1/3, so 0.625 becomes 0.75 + 0.375 / 3 = 0.875. Widths 0 and -3 act as 0.01,
    // widths 1 and 7 as 0.99.
    struct Case
    {
        float width;
        float phase;
        float expected;
    } cases[] = {
        { 0.25f, 0.25f, 0.75f },  { 0.25f, 0.125f, 0.375f }, { 0.25f, 0.625f, 0.875f }, { 0.25f, 0.0f, 0.0f },
        { 0.25f, 1.0f, 1.0f },    { 0.5f, 0.3f, 0.3f },      { 0.5f, 0.9f, 0.9f },      { 0.75f, 0.75f, 0.25f },
        { 0.0f, 0.01f, 0.99f },   { 0.0f, 0.5f, 1.0f - 0.5f * 0.01f / 0.99f },
        { 1.0f, 0.99f, 0.01f },   { 1.0f, 0.5f, 0.5f * 0.01f / 0.99f },
        { -3.0f, 0.01f, 0.99f },  { 7.0f, 0.99f, 0.01f },
    };
    PhaseCurver curver;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " phase " << c.phase);
        for (bool asBuffer : { false, true })
        {
            // Both vectors are rebuilt for each form because process overwrites the phases and may
            // clamp the widths.
            std::vector<float> phase(3, c.phase);
            std::vector<float> widths(3, c.width);
            PhaseCurverParameters p = width(c.width);
            p.widthBuffer = widths.data();
            p.useWidthBuffer = asBuffer;
            curver.process(phase.data(), 3, p);
            for (float v : phase)
                EXPECT_NEAR(v, c.expected, 1e-5f);
        }
    }
}

TEST(PhaseCurver, VaryingWidthBufferIsClampedInPlaceAndAppliedPerSample)
{
    PhaseCurver curver;
    std::vector<float> widths { 0.25f, 0.5f, -1.0f, 2.0f };
    std::vector<float> phase { 0.25f, 0.3f, 0.01f, 0.99f };
    PhaseCurverParameters p;
    p.widthBuffer = widths.data();
    p.useWidthBuffer = true;
    curver.process(phase.data(), 4, p);
    EXPECT_NEAR(phase[0], 0.75f, 1e-6f);
    EXPECT_NEAR(phase[1], 0.3f, 1e-6f);
    EXPECT_NEAR(phase[2], 0.99f, 1e-5f);
    EXPECT_NEAR(phase[3], 0.01f, 1e-5f);
    EXPECT_EQ(widths[0], 0.25f);
    EXPECT_EQ(widths[2], 0.01f);
    EXPECT_EQ(widths[3], 0.99f);
}

TEST(PhaseCurver, NanPhaseTakesUpperSegment)
{
    PhaseCurver curver;
    std::vector<float> phase { NAN };
    curver.process(phase.data(), 1, width(0.25f));
    EXPECT_TRUE(std::isnan(phase[0]));
}

TEST(PhaseCurver, PropertyMapsUnitIntervalOntoItself)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    PhaseCurver curver;
    std::vector<float> phase(4096), widths(4096), input(4096);
    for (int round = 0; round < 200; ++round)
    {
        const unsigned long n = round == 0 ? 4096 : (round == 1 ? 1 : length(rng));
        const bool ends = round % 3 == 0;
        for (unsigned long i = 0; i < n; ++i)
        {
            // 0.99999994f is the largest float below 1, so these rounds sit on the edges of the
            // cycle. The input is kept apart because process overwrites phase.
            input[i] = phase[i] = ends ? (unit(rng) < 0.5f ? 0.0f : 0.99999994f) : unit(rng);
            widths[i] = ends ? (unit(rng) < 0.5f ? 0.0f : 1.0f) : unit(rng);
        }
        PhaseCurverParameters p = width(widths[0]);
        p.widthBuffer = widths.data();
        p.useWidthBuffer = round % 2 == 1;
        EXPECT_NO_ALLOC(curver.process(phase.data(), n, p));
        for (unsigned long i = 0; i < n; ++i)
        {
            ASSERT_TRUE(std::isfinite(phase[i]));
            ASSERT_GE(phase[i], -1e-6f);
            ASSERT_LE(phase[i], 1.0f + 1e-5f);
        }
        // Monotonic within a constant width: the bend never folds the phase back.
        if (round % 2 == 0)
        {
            for (unsigned long i = 1; i < n; ++i)
            {
                // The input is unsorted, so just the neighbouring pairs that rise are compared.
                if (input[i] > input[i - 1])
                {
                    ASSERT_GE(phase[i], phase[i - 1] - 1e-6f);
                }
            }
        }
    }
}
