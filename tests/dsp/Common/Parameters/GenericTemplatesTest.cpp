/*
 * Checks the in-place conversions between normalised 0 to 1 positions and parameter values, and
 * the ready-made templates that use them. Known points test the pairs in both directions,
 * out-of-range inputs test the clamping, and a 4096-value round trip tests that the two directions
 * undo each other. The remaining tests pin the constant exponent buffers and compare the templates
 * field by field with a table of expected settings.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Parameters/GenericTemplates.h"
#include "Parameters/Parameter.h"

namespace
{
// The conversion overwrites the array it is given, so values is taken by value and that copy is
// returned. This lets a test pass a one-element list inline.
std::vector<float> convert(ConversionFunction f, float minimum, float maximum, std::vector<float> values)
{
    f(minimum, maximum, values.data(), values.size());
    return values;
}

// One point on a curve, checked both ways: from must take normalised to value, and to must take
// value back. The tolerance is in units of value and applies to the forward direction only.
struct PairCase
{
    const char* name;
    ConversionFunction from;
    ConversionFunction to;
    float minimum;
    float maximum;
    float normalised;
    float value;
    float tolerance;
};

TEST(GenericTemplates, ConversionPairsMapKnownPoints)
{
    // With a span of 72, powTwo at 0.5 gives -60 + 72 * 0.25 = -42. At 0.5 the cubic curve gives
    // 16000 * 0.125 = 2000 and the musical one 20 * 1000^0.5, about 632.46; squareRoot at 0.25
    // gives -90 + 90 * 0.5 = -45. A tolerance of 0 demands the exact float.
    const PairCase cases[] = {
        {"powTwo 0", GenericTemplates::powTwo, GenericTemplates::invertPowTwo, -60, 12, 0.0f, -60.0f, 0},
        {"powTwo 0.5", GenericTemplates::powTwo, GenericTemplates::invertPowTwo, -60, 12, 0.5f, -42.0f, 1e-5f},
        {"powTwo 1", GenericTemplates::powTwo, GenericTemplates::invertPowTwo, -60, 12, 1.0f, 12.0f, 0},
        {"powThree 0.5", GenericTemplates::powThree, GenericTemplates::invertPowThree, 0, 16000, 0.5f, 2000.0f,
         0.01f},
        {"powThree 1", GenericTemplates::powThree, GenericTemplates::invertPowThree, 0, 16000, 1.0f, 16000.0f,
         0.01f},
        {"squareRoot 0.25", GenericTemplates::squareRoot, GenericTemplates::invertSquareRoot, -90, 0, 0.25f,
         -45.0f, 1e-4f},
        {"squareRoot 1", GenericTemplates::squareRoot, GenericTemplates::invertSquareRoot, -90, 0, 1.0f, 0.0f,
         1e-5f},
        {"musical 0", GenericTemplates::ratioToFrequencies, GenericTemplates::frequenciesToRatio, 20, 20000, 0.0f,
         20.0f, 1e-3f},
        {"musical 0.5", GenericTemplates::ratioToFrequencies, GenericTemplates::frequenciesToRatio, 20, 20000, 0.5f,
         632.46f, 0.05f},
        {"musical 1", GenericTemplates::ratioToFrequencies, GenericTemplates::frequenciesToRatio, 20, 20000, 1.0f,
         20000.0f, 2.0f},
    };
    for (const PairCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(convert(c.from, c.minimum, c.maximum, {c.normalised})[0], c.value, c.tolerance);
        // The expected value is fed in, not the forward result, so an error in one direction
        // cannot cancel one in the other. The result is a 0 to 1 position whatever the range, so
        // one fixed tolerance serves all rows.
        EXPECT_NEAR(convert(c.to, c.minimum, c.maximum, {c.value})[0], c.normalised, 1e-4f);
    }
}

TEST(GenericTemplates, InverseOfKnownValues)
{
    EXPECT_NEAR(convert(GenericTemplates::invertPowTwo, -60, 12, {-42.0f})[0], 0.5f, 1e-6f);
    // Without the clamp to 12, the root of 80 / 72 would give about 1.054.
    EXPECT_EQ(convert(GenericTemplates::invertPowTwo, -60, 12, {20.0f})[0], 1.0f); // clamped first
    // log(6000 / 20) / log(20000 / 20) is 5.704 / 6.908, about 0.8257.
    EXPECT_NEAR(convert(GenericTemplates::frequenciesToRatio, 20, 20000, {6000.0f})[0], 0.8257f, 1e-4f);
    EXPECT_NEAR(convert(GenericTemplates::invertPowThree, 0, 16000, {2000.0f})[0], 0.5f, 1e-5f);
}

TEST(GenericTemplates, NormalisedInputsAreClampedFirst)
{
    // Squaring hides the sign: an unclamped -1 would become 1 and land on 12 instead of -60.
    EXPECT_EQ(convert(GenericTemplates::powTwo, -60, 12, {-1.0f, 2.0f}), (std::vector<float>{-60.0f, 12.0f}));
    // A negative input has to be raised to 0 before the root, which would otherwise give NaN.
    EXPECT_EQ(convert(GenericTemplates::squareRoot, -90, 0, {-3.0f})[0], -90.0f);
    EXPECT_EQ(convert(GenericTemplates::powThree, 0, 16000, {5.0f})[0], 16000.0f);
    EXPECT_NEAR(convert(GenericTemplates::ratioToFrequencies, 20, 20000, {-1.0f})[0], 20.0f, 1e-3f);
    // 0 is raised to the minimum of 20 before the logarithm, which would otherwise be minus
    // infinity. In the next check 1e6 is lowered to 20000 and so gives 1.
    EXPECT_NEAR(convert(GenericTemplates::frequenciesToRatio, 20, 20000, {0.0f})[0], 0.0f, 1e-6f);
    EXPECT_NEAR(convert(GenericTemplates::frequenciesToRatio, 20, 20000, {1e6f})[0], 1.0f, 1e-6f);
    EXPECT_EQ(convert(GenericTemplates::invertPowThree, 0, 4000, {-5.0f})[0], 0.0f);
}

// Every pair is an inverse over its whole range, across a full 4096-value buffer.
TEST(GenericTemplates, PairsRoundTripOverAFullBuffer)
{
    struct Pair
    {
        const char* name;
        ConversionFunction from;
        ConversionFunction to;
        float minimum;
        float maximum;
    };
    // The square pair starts at 0.25, so the minimum has to be added as an offset: 0.5 maps to
    // 0.25 + 19.75 * 0.25 = 5.1875.
    const Pair pairs[] = {
        {"square", GenericTemplates::powTwo, GenericTemplates::invertPowTwo, 0.25f, 20.0f},
        {"square root", GenericTemplates::squareRoot, GenericTemplates::invertSquareRoot, -90.0f, 0.0f},
        {"cubic", GenericTemplates::powThree, GenericTemplates::invertPowThree, 0.0f, 16000.0f},
        {"musical", GenericTemplates::ratioToFrequencies, GenericTemplates::frequenciesToRatio, 20.0f, 20000.0f},
    };
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE(pair.name);
        std::vector<float> values(4096);
        // Dividing by 4095, the last index, puts both 0 and 1 exactly on the grid.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i) / 4095.0f;
        // Both conversions overwrite the buffer, so the inputs are kept for the final comparison.
        const std::vector<float> original = values;
        pair.from(pair.minimum, pair.maximum, values.data(), values.size());
        for (float v : values)
        {
            // The slack scales with the bound: 0.2 at 20000, but none at a bound of 0. Cubic
            // results may therefore not fall below 0, nor square root results rise above it.
            ASSERT_GE(v, pair.minimum - std::fabs(pair.minimum) * 1e-5f);
            ASSERT_LE(v, pair.maximum + std::fabs(pair.maximum) * 1e-5f);
        }
        // This starts from the computed values, so the check below limits the combined error of
        // both directions.
        pair.to(pair.minimum, pair.maximum, values.data(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], original[i], 2e-4f) << "at " << i;
    }
}

TEST(GenericTemplates, ExponentBuffers)
{
    // The lengths are asserted first because the checks below read index 4095.
    ASSERT_EQ(GenericTemplates::three.length, 4096u);
    ASSERT_EQ(GenericTemplates::invertThree.length, 4096u);
    EXPECT_EQ(GenericTemplates::three.data[0], 3.0f);
    EXPECT_EQ(GenericTemplates::three.data[4095], 3.0f);
    EXPECT_EQ(GenericTemplates::invertThree.data[4095], 0.33333334f);
}

TEST(GenericTemplates, Catalogue)
{
    // One expected template. The member t refers into g, so g has to outlive the rows. A null from
    // and to mean that the template names no conversion functions.
    struct Row
    {
        const char* name;
        const ParameterTemplate& t;
        float minimum;
        float maximum;
        ParameterUnit unit;
        int flags;
        float ratio;
        ConversionFunction from;
        ConversionFunction to;
    };
    const GenericTemplates g;
    // frequencyLinear, lfoRate and envelopeTime share this pair. cutoff has the same range and
    // unit as frequencyLinear but uses the musical pair and a different flag.
    const ConversionFunction cubicFrom = GenericTemplates::powThree;
    const ConversionFunction cubicTo = GenericTemplates::invertPowThree;
    const Row rows[] = {
        {"onOff", g.onOff, 0, 1, UnitOnOff, 0, 1, nullptr, nullptr},
        {"onOffStepped", g.onOffStepped, 0, 1, UnitOnOff, FlagStepped, 1, nullptr, nullptr},
        {"unipolar", g.unipolar, 0, 1, UnitPlain, 0, 1, nullptr, nullptr},
        {"unipolarStepped", g.unipolarStepped, 0, 1, UnitPlain, FlagStepped, 1, nullptr, nullptr},
        {"bipolar", g.bipolar, -1, 1, UnitPlain, 0, 1, nullptr, nullptr},
        {"bipolarStepped", g.bipolarStepped, -1, 1, UnitPlain, FlagStepped, 1, nullptr, nullptr},
        {"percent", g.percent, 0, 100, UnitPercent, 0, 1, nullptr, nullptr},
        {"percentStepped", g.percentStepped, 0, 100, UnitPercent, FlagStepped, 1, nullptr, nullptr},
        {"bipolarPercent", g.bipolarPercent, -100, 100, UnitPercent, 0, 1, nullptr, nullptr},
        {"percentToUnit", g.percentToUnit, 0, 100, UnitPercent, 0, 0.01f, nullptr, nullptr},
        {"bipolarPercentToUnit", g.bipolarPercentToUnit, -100, 100, UnitPercent, 0, 0.01f, nullptr, nullptr},
        {"bipolarPercentStepped", g.bipolarPercentStepped, -100, 100, UnitPercent, FlagStepped, 1, nullptr, nullptr},
        {"halfBipolar", g.halfBipolar, -0.5f, 0.5f, UnitPlain, 0, 1, nullptr, nullptr},
        {"octave", g.octave, -2, 2, UnitInteger, 0, 1, nullptr, nullptr},
        {"semitones", g.semitones, -12, 12, UnitInteger, 0, 1, nullptr, nullptr},
        {"fine", g.fine, -50, 50, UnitPercent, 0, 1, nullptr, nullptr},
        {"pulseWidth", g.pulseWidth, 0.01f, 0.99f, UnitPlain, 0, 1, nullptr, nullptr},
        {"phase", g.phase, -180, 180, UnitDegrees, 0, 1, nullptr, nullptr},
        {"frequencyLinear", g.frequencyLinear, 20, 20000, UnitHertz, FlagLinearHertz, 1, cubicFrom, cubicTo},
        {"resonance", g.resonance, -24, 24, UnitDecibels, FlagRawFeedback, 1, nullptr, nullptr},
        {"lfoRate", g.lfoRate, 0.0625f, 40, UnitRate, 0, 1, cubicFrom, cubicTo},
        {"cutoff", g.cutoff, 20, 20000, UnitHertz, FlagRawFeedback, 1, GenericTemplates::ratioToFrequencies,
         GenericTemplates::frequenciesToRatio},
        {"envelopeTime", g.envelopeTime, 0, 16000, UnitMilliseconds, 0, 1, cubicFrom, cubicTo},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Bounds and ratio are compared exactly, so a row must use a literal that rounds to the
        // same float as the template's own setting.
        EXPECT_EQ(r.t.minimum, r.minimum);
        EXPECT_EQ(r.t.maximum, r.maximum);
        EXPECT_EQ(r.t.unit, r.unit);
        EXPECT_EQ(r.t.flags, r.flags);
        EXPECT_EQ(r.t.ratio, r.ratio);
        EXPECT_EQ(r.t.fromNormalised, r.from);
        EXPECT_EQ(r.t.toNormalised, r.to);
        // The same for all rows: giving one of these templates a text function, destinations or a
        // value table would need a new column in Row.
        EXPECT_EQ(r.t.textFunction, nullptr);
        EXPECT_EQ(r.t.destinations, nullptr);
        EXPECT_TRUE(r.t.valueTable.empty());
        EXPECT_TRUE(r.t.valueNames.empty());
    }
}
} // namespace
