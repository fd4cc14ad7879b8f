// The fused forms stand for two or three plain calls in a row: on every instruction set, at every
// length and for every kind of input they must give those calls' results bit for bit.

#include "Math/SignalProcessing.h"

#include "VectorTargets.h"

#include <cstring>
#include <random>

namespace SP = SignalProcessing;
using quarzel::test::inf;
using quarzel::test::qnan;
using quarzel::test::testLengths;

namespace
{
// Mostly ordinary values in -range ... range, with the awkward ones mixed in.
std::vector<float> inputs(unsigned long n, float range, std::mt19937& rng)
{
    // The literal 8388608.5f is stored as 8388608, where neighbouring floats are 1 apart and no
    // fraction is left. -3.0e9f lies outside the signed 32-bit integer range, and 1e-40f is
    // subnormal.
    const float special[] = {0.0f, -0.0f, qnan, inf, -inf, 1.0f, -1.0f, 0.5f, -0.5f, 8388608.5f, -3.0e9f, 1e-40f};
    std::uniform_real_distribution<float> value(-range, range);
    std::vector<float> x(n);
    // About one value in eight is a special. The generator is passed by reference and moves on, so
    // successive arrays differ while a fixed seed keeps the whole test repeatable.
    for (auto& v : x)
        v = rng() % 8 == 0 ? special[rng() % std::size(special)] : value(rng);
    return x;
}

// Same bits, or NaN on both sides.
::testing::AssertionResult sameResults(const std::vector<float>& got, const std::vector<float>& expected)
{
    // A byte comparison tells 0.0 from -0.0, which == would treat as equal. NaNs are matched by
    // kind because their payload bits may differ. The loop runs over got, so expected must be at
    // least as long.
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        const bool bothNaN = std::isnan(got[i]) && std::isnan(expected[i]);
        if (!bothNaN && std::memcmp(&got[i], &expected[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "element " << i << ": " << got[i] << " instead of " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

class FusedTest : public quarzel::test::VectorTargetTest
{
};
}  // namespace

TEST_P(FusedTest, WrappedSumsAreTheSumThenItsFraction)
{
    std::mt19937 rng(3);
    for (unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        const std::vector<float> a = inputs(n, 4.0f, rng), b = inputs(n, 1.0f, rng);
        // The negative offset pushes many sums below zero, where the handling of the fraction
        // matters, and 0.0f leaves the fraction step to act on a unchanged apart from the sign of
        // zero.
        for (float s : {0.25f, 0.5f, -0.75f, 0.0f})
        {
            // inPlace is copied afresh for each s because the call below overwrites it.
            std::vector<float> expected(n), got(n), inPlace = a;
            SP::add_s(a.data(), s, expected.data(), n);
            SP::frac(expected.data(), n);
            SP::add_s_frac(a.data(), s, got.data(), n);
            EXPECT_TRUE(sameResults(got, expected)) << s;
            SP::add_s_frac(inPlace.data(), s, inPlace.data(), n);
            EXPECT_TRUE(sameResults(inPlace, expected)) << s;
        }
        std::vector<float> expected(n), got = a;
        SP::add(a.data(), b.data(), expected.data(), n);
        SP::frac(expected.data(), n);
        SP::add_frac(got.data(), b.data(), got.data(), n);
        EXPECT_TRUE(sameResults(got, expected));
    }
}

TEST_P(FusedTest, MappedTableReadsAreThePositionsThenTheRead)
{
    std::mt19937 rng(4);
    struct Table
    {
        const char* name;
        std::size_t length;
    };
    // The oscillators' length, a short one, and lengths the vector read does not take.
    const Table tables[] = {{"long", 752640}, {"short", 5}, {"one entry", 1}, {"empty", 0}};
    for (const Table& t : tables)
    {
        SCOPED_TRACE(t.name);
        std::vector<float> table(t.length);
        for (auto& v : table)
            v = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
        // Scales and offsets follow the table's length. For length 5 they include 1.85 and 2, so
        // ordinary a values between -1 and 1 land between 0.15 and 3.85, inside the table; offset
        // -3 puts them before its start. For the empty table span is 0.
        const float span = static_cast<float>(t.length);
        for (unsigned long n : testLengths())
        {
            SCOPED_TRACE(n);
            // Phases around one cycle, scaled as the oscillators do, and a scale that rounds.
            const std::vector<float> a = inputs(n, 1.0f, rng), c = inputs(n, span, rng);
            for (float s : {1024.0f, 0.37f * span})
            {
                for (float offset : {1.0f, 0.4f * span, -3.0f})
                {
                    // got starts as a copy of a and serves as both input and output of the fused
                    // read, so this loop covers the in-place form.
                    std::vector<float> positions(n), expected(n), got = a;
                    SP::mul_s_add_s(a.data(), s, offset, positions.data(), n);
                    SP::tableRead(positions.data(), table.data(), t.length, expected.data(), n);
                    SP::tableRead_mul_s_add_s(got.data(), s, offset, table.data(), t.length, got.data(), n);
                    EXPECT_TRUE(sameResults(got, expected)) << s << " " << offset;
                }
                // Here the offset is a separate value per element, taken from c, and the result
                // goes to its own buffer.
                std::vector<float> positions(n), expected(n), got(n);
                SP::mul_s_add(a.data(), s, c.data(), positions.data(), n);
                SP::tableRead(positions.data(), table.data(), t.length, expected.data(), n);
                SP::tableRead_mul_s_add(a.data(), s, c.data(), table.data(), t.length, got.data(), n);
                EXPECT_TRUE(sameResults(got, expected)) << s;
            }
        }
    }
}

TEST_P(FusedTest, NotesToHertzIsTheSumScaledExponentiatedAndScaled)
{
    std::mt19937 rng(5);
    for (unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        // Notes across and beyond the audible range, with offsets such as detune and fine tune.
        const std::vector<float> a = inputs(n, 200.0f, rng), b = inputs(n, 24.0f, rng);
        // With the first pair a sum of 12 becomes about 0.6931, its exponential 2 and the result
        // about 16.35, twice what a sum of 0 gives. The negative scale makes the result fall as
        // the sum rises. Large specials from inputs drive the exponential to infinity or zero,
        // which must match too.
        for (const auto& [s, t] : {std::pair{0.0577622652053833f, 8.175799369812012f}, std::pair{-0.37f, 3.0f}})
        {
            std::vector<float> expected(n), got(n), inPlace = a;
            SP::add(a.data(), b.data(), expected.data(), n);
            SP::mul_s(expected.data(), s, expected.data(), n);
            SP::exp(expected.data(), expected.data(), n);
            SP::mul_s(expected.data(), t, expected.data(), n);
            SP::add_mul_s_exp_mul_s(a.data(), b.data(), s, t, got.data(), n);
            EXPECT_TRUE(sameResults(got, expected)) << s;
            SP::add_mul_s_exp_mul_s(inPlace.data(), b.data(), s, t, inPlace.data(), n);
            EXPECT_TRUE(sameResults(inPlace, expected)) << s;

            // A null second array stands for no addend, so the expected chain leaves out the add
            // and starts at the scaling.
            std::vector<float> alone(n);
            SP::mul_s(a.data(), s, alone.data(), n);
            SP::exp(alone.data(), alone.data(), n);
            SP::mul_s(alone.data(), t, alone.data(), n);
            // The earlier in-place call replaced the notes with results, so they are restored
            // first.
            inPlace = a;
            SP::add_mul_s_exp_mul_s(inPlace.data(), nullptr, s, t, inPlace.data(), n);
            EXPECT_TRUE(sameResults(inPlace, alone)) << s;
        }
    }
}

TEST_P(FusedTest, OctaveNotesAreTheProductSumThenTheFineSum)
{
    std::mt19937 rng(6);
    for (unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        const std::vector<float> a = inputs(n, 4.0f, rng), c = inputs(n, 128.0f, rng), e = inputs(n, 1.0f, rng);
        for (float s : {12.0f, 0.1f})
        {
            // The grouping is (a * s + c) + e, and it matters for the last bit. With a * s = 0.5,
            // c = 8388608 and e = 0.5, both additions round back to 8388608, while adding the two
            // halves first would give 8388609.
            std::vector<float> expected(n), got(n), inPlace = a;
            SP::mul_s_add(a.data(), s, c.data(), expected.data(), n);
            SP::add(expected.data(), e.data(), expected.data(), n);
            SP::mul_s_add_add(a.data(), s, c.data(), e.data(), got.data(), n);
            EXPECT_TRUE(sameResults(got, expected)) << s;
            SP::mul_s_add_add(inPlace.data(), s, c.data(), e.data(), inPlace.data(), n);
            EXPECT_TRUE(sameResults(inPlace, expected)) << s;
        }
    }
}

QUARZEL_VECTOR_TARGETS(FusedTest);
