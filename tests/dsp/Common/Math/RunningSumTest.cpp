#include "Math/RunningSum.h"

#include "VectorTargets.h"

#include <cfloat>
#include <functional>
#include <random>

using quarzel::test::inf;
using quarzel::test::qnan;
using quarzel::test::sameFloat;
using quarzel::test::testLengths;

namespace
{
// The loop the vector kernel must match bit for bit.
std::vector<float> plainRunningSum(float start, const std::vector<float>& increments, unsigned long n)
{
    std::vector<float> out(n);
    if (n == 0) return out;
    out[0] = start;
    for (unsigned long i = 0; i + 1 < n; ++i) out[i + 1] = out[i] + increments[i];
    return out;
}

struct Case
{
    const char* name;
    float start;
    std::function<float(size_t, std::mt19937&)> increment;
};

std::vector<Case> cases()
{
    auto uniform = [](float low, float high) {
        return [low, high](size_t, std::mt19937& random) { return std::uniform_real_distribution<float>(low, high)(random); };
    };
    return {
        // Frequencies in Hz summed from a carried phase in Hz x samples, the phasor's use.
        {"vibrato", 12345.0f, [](size_t i, std::mt19937&) { return 220.0f * std::pow(2.0f, std::sin(0.01f * i) / 12.0f); }},
        {"sweep from zero", 0.0f, [](size_t i, std::mt19937&) { return 100.0f * std::pow(4.0f, i / 4096.0f); }},
        {"crossing many binades", 0.75f, uniform(200.0f, 20000.0f)},
        {"signed", -30000.0f, uniform(-20000.0f, 20000.0f)},
        {"falling through zero", 5000.0f, uniform(-300.0f, -100.0f)},
        {"rising with dips", 2100.0f, uniform(-100.0f, 110.0f)},
        {"around a binade edge", 8388609.0f, uniform(-3.0f, 3.0f)},
        // 2^23 + 2, then 2^23 (rounded from 2^23 + 0.25), then 2^23 - 0.5 (from 2^23 - 0.375,
        // where the spacing halves), then back: a sum that touches the binade's lower end.
        {"touching a binade's end", 8388610.0f, [](size_t i, std::mt19937&) {
             const float pattern[3] = {-1.75f, -0.375f, 2.125f};
             return pattern[i % 3];
         }},
        {"tiny steps on a large sum", 3e6f, uniform(0.0f, 0.3f)},
        {"huge steps", 1.0f, uniform(-3e30f, 3e30f)},
        // Halfway cases: with a grid step of 1 near 2^23 every one of these is a tie.
        {"ties", 8389000.0f, [](size_t, std::mt19937& random) { return std::uniform_int_distribution<int>(-3, 3)(random) + 0.5f; }},
        {"ties and whole steps", 9000000.0f, [](size_t, std::mt19937& random) { return std::uniform_int_distribution<int>(-6, 6)(random) * 0.5f; }},
        {"subnormal", 0.0f, [](size_t, std::mt19937&) { return std::numeric_limits<float>::denorm_min() * 7.0f; }},
        {"NaN inside", 100.0f, [](size_t i, std::mt19937&) { return i == 37 ? qnan : 440.0f; }},
        {"infinity inside", 100.0f, [](size_t i, std::mt19937&) { return i == 50 ? inf : 440.0f; }},
        {"overflow", FLT_MAX * 0.5f, [](size_t, std::mt19937&) { return FLT_MAX * 0.125f; }},
        {"negative zero start", -0.0f, [](size_t i, std::mt19937&) { return i % 3 == 0 ? -0.0f : 0.0f; }},
    };
}

class RunningSumTest : public quarzel::test::VectorTargetTest
{
};
}  // namespace

TEST_P(RunningSumTest, MatchesThePlainLoopBitForBit)
{
    for (const Case& c : cases())
    {
        std::mt19937 random(31);
        std::vector<float> increments(4096);
        for (size_t i = 0; i < increments.size(); ++i) increments[i] = c.increment(i, random);
        std::vector<unsigned long> lengths = testLengths();
        lengths.insert(lengths.end(), {255, 256, 257, 300, 1000});  // the vector path starts at 256
        for (const unsigned long n : lengths)
        {
            SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n));
            const std::vector<float> want = plainRunningSum(c.start, increments, n);
            std::vector<float> out(n + 1, -99.0f);
            RunningSum::accumulate(c.start, increments.data(), out.data(), n);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_TRUE(sameFloat(out[i], want[i])) << "at " << i << ": " << out[i] << ", want " << want[i];
            EXPECT_EQ(out[n], -99.0f) << "wrote past n";
        }
    }
}

TEST_P(RunningSumTest, MatchesThePlainLoopFromEveryStart)
{
    // Phasor blocks start anywhere in a cycle: sweep the start across binades and both signs so
    // every block meets its binade boundaries at another lane.
    std::vector<float> increments(511);
    for (size_t i = 0; i < increments.size(); ++i) increments[i] = 220.0f * std::pow(2.0f, std::sin(0.0123f * i) / 12.0f);
    for (float start = -48000.0f; start < 48000.0f; start += 731.3f)
    {
        SCOPED_TRACE(start);
        const std::vector<float> want = plainRunningSum(start, increments, 512);
        std::vector<float> out(512);
        RunningSum::accumulate(start, increments.data(), out.data(), 512);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(sameFloat(out[i], want[i])) << "at " << i;
    }
}

QUARZEL_VECTOR_TARGETS(RunningSumTest);
