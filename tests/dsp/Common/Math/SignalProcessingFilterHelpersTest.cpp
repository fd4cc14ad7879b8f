#include "Math/SignalProcessing.h"

#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace SP = SignalProcessing;
using namespace quarzel::test;

namespace
{
class FilterHelpersTest : public VectorTargetTest
{
};

// Ordinary values with the specials the engine can hand over mixed in.
std::vector<float> values(std::size_t n, unsigned seed, float scale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), denormal(1.0f),
                               1e30f, -1e-30f };
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-scale, scale);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = i % 7 == 3 ? specials[(i / 7 + seed) % std::size(specials)] : uniform(random);
    return v;
}
} // namespace

// The fused envelope-and-tracking step rounds every element exactly as the four separate calls do, on
// every instruction set (fused or not), at every length.
TEST_P(FilterHelpersTest, MulMulScalarAddScalarMulAddIsTheFourCallsInTurn)
{
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        const auto a = values(n, 1, 1.0f), b = values(n, 2, 100.0f), c = values(n, 3, 127.0f), d = values(n, 4, 2.0f);
        for (const float t : { 0.0f, -60.0f, 12.5f })
        {
            std::vector<float> expected(n), tracked(n);
            SP::mul(a.data(), b.data(), expected.data(), n);
            SP::mul_s(expected.data(), 0.97f, expected.data(), n);
            SP::add_s(c.data(), t, tracked.data(), n);
            SP::mul_add(tracked.data(), d.data(), expected.data(), expected.data(), n);

            std::vector<float> fused(n);
            SP::mul_mul_s_add_s_mul_add(a.data(), b.data(), 0.97f, c.data(), t, d.data(), fused.data(), n);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_TRUE(sameFloat(fused[i], expected[i])) << "t " << t << ", element " << i << ": " << fused[i]
                                                               << " against " << expected[i];
            // In place over its first input, as the filter stage calls it.
            std::vector<float> inPlace = a;
            SP::mul_mul_s_add_s_mul_add(inPlace.data(), b.data(), 0.97f, c.data(), t, d.data(), inPlace.data(), n);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_TRUE(sameFloat(inPlace[i], expected[i])) << "in place, t " << t << ", element " << i;
        }
    }
}

// The history the section carries: the last two inputs and outputs of the last call, oldest first.
TEST_P(FilterHelpersTest, BiquadHistoryIsTheLastTwoInputsAndOutputs)
{
    const float k[5] = { 0.2f, 0.3f, 0.1f, -0.5f, 0.25f };
    BiquadState* state = SP::biquad_createState();
    float history[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    SP::biquad_history(state, history);
    for (float h : history)
        EXPECT_TRUE(sameFloat(h, 0.0f));
    for (const unsigned long n : { 1ul, 2ul, 9ul, 4096ul, 5000ul })
    {
        SCOPED_TRACE(n);
        const auto in = values(n, 7, 1.0f);
        std::vector<float> clean(in);
        for (float& x : clean)
            x = std::isfinite(x) ? x : 0.5f;
        std::vector<float> out(n);
        // Two samples of history from before the call when it is shorter than two.
        SP::biquad_history(state, history);
        const float previousInput = history[1], previousOutput = history[3];
        SP::biquad(clean.data(), k, out.data(), n, state);
        SP::biquad_history(state, history);
        EXPECT_TRUE(sameFloat(history[0], n >= 2 ? clean[n - 2] : previousInput));
        EXPECT_TRUE(sameFloat(history[1], clean[n - 1]));
        EXPECT_TRUE(sameFloat(history[2], n >= 2 ? out[n - 2] : previousOutput));
        EXPECT_TRUE(sameFloat(history[3], out[n - 1]));
    }
    SP::biquad_destroyState(state);
}

QUARZEL_VECTOR_TARGETS(FilterHelpersTest);
