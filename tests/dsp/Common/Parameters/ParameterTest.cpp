/*
 * Checks a single Parameter: showing values as text, finding positions in name lists and value
 * tables, converting between the interface's range and the engine's, and handing out ramps. Many
 * tests build one through makeParameter and then assign valueNames, valueTable or textFunction to
 * it, which changes how later calls read a value. Table lookups walk from a start hint to the
 * nearest entry, and the buffer form leaves its last position in the parameter. NaN, infinity and
 * values out of range are tried throughout, since they must never become an index. The last test
 * covers the free functions between hertz and notes.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "Parameters/Parameter.h"

namespace
{
// The range is part of each row because it affects the text: 0.5 between 0.01 and 0.99 shows as
// .50, while 0.85 between 0 and 1 shows as 0.9.
struct TextCase
{
    ParameterUnit unit;
    float minimum;
    float maximum;
    int flags;
    float value;
    const char* text;
};

// Builds through the template constructor with index 0 and no feedback. A table or name list
// assigned afterwards comes too late for the value object, which the constructor has already made;
// a test that needs the table to count there has to put it in the template.
Parameter makeParameter(ParameterUnit unit, float minimum, float maximum, int flags = 0, float ratio = 1.0f,
                        float defaultValue = 0.0f)
{
    ParameterTemplate t(minimum, maximum, unit, flags, ratio);
    return Parameter(0, "P", t, defaultValue, 0);
}

// Times change to seconds at 1000 before any rounding, so 999.6 shows as 1000ms but 1000 as 1.0s.
// Rates are shown as a period, 8 giving 1000 / 8 = 125ms, unless FlagShowHertz asks for the rate
// itself.
TEST(Parameter, StringFromValueByUnit)
{
    // Hertz values below 10 in magnitude get one decimal; 9.95 shows as 9.9 because the nearest
    // float lies slightly below it. For on and off the value is rounded first and only 1 means on,
    // so 0.6 and 1.4 are On while 1.6 becomes 2 and is Off. A unit outside the enumeration is
    // shown like UnitGeneric.
    const TextCase cases[] = {
        {UnitMilliseconds, 0, 16000, 0, 999.0f, "999ms"},
        {UnitMilliseconds, 0, 16000, 0, 999.6f, "1000ms"},
        {UnitMilliseconds, 0, 16000, 0, 1000.0f, "1.0s"},
        {UnitMilliseconds, 0, 16000, 0, 16000.0f, "16.0s"},
        {UnitRate, 0.015625f, 40, 0, 8.0f, "125ms"},
        {UnitRate, 0.015625f, 40, 0, 1.0f, "1.0s"},
        {UnitRate, 0.015625f, 40, 0, 0.015625f, "64.0s"},
        {UnitRate, 0.015625f, 40, 0, 40.0f, "25ms"},
        {UnitRate, 0.015625f, 40, FlagShowHertz, 8.0f, "8.00Hz"},
        {UnitHertz, 20, 20000, 0, 6000.0f, "6000Hz"},
        {UnitHertz, 20, 20000, 0, 10.0f, "10Hz"},
        {UnitHertz, -20, 20, 0, 9.95f, "9.9Hz"},
        {UnitHertz, -20, 20, 0, -12.0f, "-12Hz"},
        {UnitHertz, -20, 20, 0, -9.5f, "-9.5Hz"},
        {UnitDecibels, -60, 12, 0, -6.0f, "-6dB"},
        {UnitDecibels, -60, 12, 0, -0.4f, "-0dB"},
        {UnitOnOff, 0, 2, 0, 0.6f, "On"},
        {UnitOnOff, 0, 2, 0, 1.4f, "On"},
        {UnitOnOff, 0, 2, 0, 1.6f, "Off"},
        {UnitOnOff, 0, 1, 0, 0.4f, "Off"},
        {UnitPlain, 0.01f, 0.99f, 0, 0.5f, ".50"},
        {UnitPlain, -0.5f, 0.5f, 0, -0.25f, "-.25"},
        {UnitPlain, 0, 1, 0, 0.85f, "0.9"},
        {UnitInteger, -2, 2, 0, -1.0f, "-1"},
        {UnitPercent, 0, 100, 0, 50.4f, "50%"},
        {UnitSeconds, 0, 10, 0, 2.25f, "2.2s"}, // 2.25 is exact: round-half-even in the C formatting
        {UnitDegrees, -180, 180, 0, 90.0f, "90\xC2\xB0"},
        {UnitGeneric, 0, 10, 0, 3.14f, "3.1"},
        {static_cast<ParameterUnit>(42), 0, 10, 0, 3.14f, "3.1"},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(std::string("unit ") + std::to_string(c.unit) + " value " + std::to_string(c.value));
        const Parameter p = makeParameter(c.unit, c.minimum, c.maximum, c.flags);
        EXPECT_EQ(p.stringFromValue(c.value), c.text);
    }
}

TEST(Parameter, SmallRangeKeepsANonZeroLeadingDigit)
{
    const Parameter p = makeParameter(UnitPlain, 0.01f, 0.99f);
    // A range inside -1 to 1 forces two decimals even when fewer are asked for, and drops the
    // leading zero. Rounding 0.999 yields 1.00, whose leading digit is not a zero and must stay. A
    // small negative value keeps its sign.
    EXPECT_EQ(p.stringWithDecimals(0.999f, 1), "1.00");
    EXPECT_EQ(p.stringWithDecimals(-0.004f, 0), "-.00");
}

TEST(Parameter, NamesTextFunctionAndTableTakePrecedenceOverTheUnit)
{
    // The unit is decibels here and below so that a stray dB in the text would show that the unit
    // had won over the names or the function.
    Parameter named = makeParameter(UnitDecibels, 0, 2);
    named.valueNames = {"A", "B", "C"};
    EXPECT_EQ(named.stringFromValue(1.5f), "C"); // halves round away from zero
    EXPECT_EQ(named.stringFromValue(0.49f), "A");

    Parameter withFunction = makeParameter(UnitDecibels, 0, 2);
    withFunction.textFunction = [](int p) { return std::string("#") + std::to_string(p); };
    // The function receives the rounded position, -2.5 becoming -3, without it being limited to
    // the range of 0 to 2.
    EXPECT_EQ(withFunction.stringFromValue(-2.5f), "#-3");

    Parameter table = makeParameter(UnitPercent, 0, 3);
    // The value is a position and the text is the entry found there, with up to six significant
    // digits, no trailing zeros and no percent sign.
    table.valueTable = {0.0625f, 2.0f, 0.5f, 1.0f / 3.0f};
    EXPECT_EQ(table.stringFromValue(0), "0.0625");
    EXPECT_EQ(table.stringFromValue(1), "2");
    EXPECT_EQ(table.stringFromValue(2), "0.5");
    EXPECT_EQ(table.stringFromValue(3), "0.333333");
}

TEST(Parameter, ListPositionsOutsideTheListShowTheNearestEnd)
{
    Parameter named = makeParameter(UnitInteger, 0, 2);
    named.valueNames = {"A", "B", "C"};
    EXPECT_EQ(named.stringFromValue(-4.0f), "A");
    EXPECT_EQ(named.stringFromValue(9.0f), "C");
    // Infinity has to be limited while it is still a float, as converting it to an integer is
    // undefined in C++.
    EXPECT_EQ(named.stringFromValue(std::numeric_limits<float>::infinity()), "C");

    Parameter table = makeParameter(UnitInteger, 0, 1);
    table.valueTable = {1.0f, 2.0f};
    EXPECT_EQ(table.stringFromValue(7.0f), "2");
}

TEST(Parameter, NaNIsShownAsTheDefault)
{
    Parameter named = makeParameter(UnitInteger, 0, 2, 0, 1.0f, 1.0f);
    named.valueNames = {"A", "B", "C"};
    // NaN has no nearest end, and comparisons with it are false, so clamping cannot be relied on
    // to catch it. The default, position 1, is shown instead.
    EXPECT_EQ(named.stringFromValue(std::nanf("")), "B");
    const Parameter db = makeParameter(UnitDecibels, -60, 12, 0, 1.0f, -6.0f);
    EXPECT_EQ(db.stringFromValue(std::nanf("")), "-6dB");
}

TEST(Parameter, StringToIntValueFindsTheFirstMatchingPosition)
{
    Parameter named = makeParameter(UnitInteger, 0, 3);
    named.valueNames = {"None", "Pitch", "Pitch", "Cutoff"};
    // Positions 1 and 2 share a name, so the text of position 2 leads back to 1.
    EXPECT_EQ(named.stringToIntValue("Pitch"), 1.0f);
    EXPECT_EQ(named.stringToIntValue("Cutoff"), 3.0f);
    EXPECT_EQ(named.stringToIntValue("cutoff"), 0.0f); // exact match only
    // A failed search gives 0, the same as finding "None" at position 0, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(named.stringToIntValue("Nothing"), 0.0f);
    EXPECT_EQ(named.stringToIntValue(nullptr), 0.0f);

    // Counting starts at the truncated minimum.
    const Parameter range = makeParameter(UnitInteger, -2.7f, 2);
    // Truncating -2.7 gives -2, so the positions run from -2 to 2, each compared as its text. -3
    // is not among them and gives 0.
    EXPECT_EQ(range.stringToIntValue("-2"), -2.0f);
    EXPECT_EQ(range.stringToIntValue("2"), 2.0f);
    EXPECT_EQ(range.stringToIntValue("-3"), 0.0f);

    // With the minimum above the maximum there is no position to try, so even the text of the
    // minimum is not found.
    const Parameter empty = makeParameter(UnitInteger, 5, 3);
    EXPECT_EQ(empty.stringToIntValue("5"), 0.0f);
}

TEST(Parameter, ValueToIndexWalksToTheNearestEntry)
{
    Parameter p = makeParameter(UnitInteger, 0, 2);
    p.valueTable = {0.0625f, 0.125f, 0.25f};
    // 0.2 is 0.075 away from 0.125 but only 0.05 from 0.25, so the walk takes both steps from 0 to
    // 2.
    EXPECT_EQ(p.valueToIndex(0.2f, 0.0f), 2.0f);    // the walk reaches the end
    EXPECT_EQ(p.valueToIndex(0.0625f, 0.0f), 0.0f); // at once from the start hint
    EXPECT_EQ(p.valueToIndex(0.1f, 0.0f), 1.0f);
    EXPECT_EQ(p.valueToIndex(0.09375f, 0.0f), 0.0f); // a tie keeps the earlier entry
    // A hint at the far end makes the walk go backwards, and a value below the whole table stops
    // at its first entry.
    EXPECT_EQ(p.valueToIndex(-5.0f, 2.0f), 0.0f);
    EXPECT_EQ(p.valueToIndex(9.0f, 0.0f), 2.0f);
    EXPECT_EQ(p.valueToIndex(0.25f, 2.0f), 2.0f);
    // Start hints outside the table, and NaN, read nothing out of range.
    EXPECT_EQ(p.valueToIndex(0.125f, 17.0f), 1.0f);
    EXPECT_EQ(p.valueToIndex(0.125f, -3.0f), 1.0f);
    EXPECT_EQ(p.valueToIndex(0.125f, std::nanf("")), 1.0f);
    EXPECT_EQ(p.valueToIndex(std::nanf(""), 0.0f), 0.0f);

    // Descending tables work too.
    Parameter down = makeParameter(UnitInteger, 0, 3);
    down.valueTable = {128.0f, 64.0f, 0.5f, 0.25f};
    // 60 is 4 away from 64 and 68 from 128, giving 1; 0.3 is 0.05 away from 0.25 and 0.2 from 0.5,
    // giving 3. The walk may not assume that entries rise.
    EXPECT_EQ(down.valueToIndex(60.0f, 0.0f), 1.0f);
    EXPECT_EQ(down.valueToIndex(0.3f, 0.0f), 3.0f);

    // Without a table there is nothing to walk through, and the result is 0.
    const Parameter none = makeParameter(UnitInteger, 0, 2);
    EXPECT_EQ(none.valueToIndex(1.0f, 0.0f), 0.0f);
}

TEST(Parameter, ValueToIndexOverABufferCarriesTheHint)
{
    Parameter p = makeParameter(UnitInteger, 0, 3);
    p.valueTable = {1.0f, 2.0f, 4.0f, 8.0f};
    std::vector<float> values{4.0f, 4.0f, 7.0f, 1.1f, 2.0f};
    p.valueToIndex(values.data(), values.size());
    // Each value is replaced by its position in place. 7 is nearer to 8 than to 4 and gives 3;
    // from that hint 1.1 has to walk all the way back to 0. The last position, 1, stays behind as
    // the hint.
    EXPECT_EQ(values, (std::vector<float>{2.0f, 2.0f, 3.0f, 0.0f, 1.0f}));
    EXPECT_EQ(p.lastTablePosition, 1.0f);

    // An empty buffer has no last position, so the stored hint must be left as it was.
    p.valueToIndex(values.data(), 0); // nothing happens
    EXPECT_EQ(p.lastTablePosition, 1.0f);
}

TEST(Parameter, IndexToValueClampsRoundsAndLooksUp)
{
    Parameter p = makeParameter(UnitInteger, 0, 2);
    p.valueTable = {10.0f, 20.0f, 30.0f};
    std::vector<float> positions{-1.0f, 0.4f, 0.5f, 1.6f, 2.0f, 9.0f, std::nanf("")};
    p.indexToValue(positions.data(), positions.size());
    // -1 is limited to position 0, 0.4 rounds to 0, 0.5 to 1 and 1.6 to 2, 9 is limited to 2, and
    // NaN takes position 0.
    EXPECT_EQ(positions, (std::vector<float>{10.0f, 10.0f, 20.0f, 30.0f, 30.0f, 30.0f, 10.0f}));
}

TEST(Parameter, UIValueAndConversionBackFromTheEngine)
{
    Parameter scaled = makeParameter(UnitPercent, 0, 100, 0, 0.01f);
    // setValue takes the engine's value, already scaled: 0.42 here stands for 42 percent.
    scaled.setValue(0.42f, 0);
    EXPECT_FLOAT_EQ(scaled.getDSPValue(), 0.42f);
    EXPECT_FLOAT_EQ(scaled.getUIValue(), 0.42f); // engine domain without a table
    EXPECT_FLOAT_EQ(scaled.convertValueForUI(0.42f), 42.0f);
    // 2 / 0.01 is 200 and is limited to 100. NaN also ends at the maximum here, not at the default
    // as it does in text.
    EXPECT_EQ(scaled.convertValueForUI(2.0f), 100.0f);
    EXPECT_EQ(scaled.convertValueForUI(-1.0f), 0.0f);
    EXPECT_EQ(scaled.convertValueForUI(std::nanf("")), 100.0f);

    ParameterTemplate rates(0, 2, UnitInteger);
    rates.valueTable = {0.25f, 0.5f, 1.0f};
    Parameter table(0, "Table", rates, 0.0f, 0);
    table.setValue(0.5f, 0);
    EXPECT_EQ(table.getDSPValue(), 0.5f);
    // With a table the interface works in positions and the engine in entries: 0.5 is entry 1.
    // Converting back picks the nearest entry, so 0.9 gives position 2.
    EXPECT_EQ(table.getUIValue(), 1.0f);
    EXPECT_EQ(table.convertValueForUI(0.9f), 2.0f);
}

TEST(Parameter, ConvertValueForDSPClampsIntoTheEngineRange)
{
    const Parameter scaled = makeParameter(UnitPercent, -50, 50, 0, 0.01f, 10.0f);
    EXPECT_FLOAT_EQ(scaled.convertValueForDSP(25.0f), 0.25f);
    // The limit applies to the interface value: 80 becomes 50, then 50 * 0.01 = 0.5. The default
    // is kept in that range too, so NaN gives 10 * 0.01 = 0.1.
    EXPECT_FLOAT_EQ(scaled.convertValueForDSP(80.0f), 0.5f);
    EXPECT_FLOAT_EQ(scaled.convertValueForDSP(-80.0f), -0.5f);
    EXPECT_FLOAT_EQ(scaled.convertValueForDSP(std::nanf("")), 0.1f); // the default

    const Parameter hertz = makeParameter(UnitHertz, 20, 20000);
    // Frequencies reach the engine as notes, 69 + 12 * log2(f / 440), so 6000 Hz is about 114.23.
    // 0 Hz is first raised to the minimum of 20 Hz, which keeps the logarithm finite.
    EXPECT_NEAR(hertz.convertValueForDSP(6000.0f), 114.23f, 0.01f);
    EXPECT_NEAR(hertz.convertValueForDSP(0.0f), 15.487f, 0.001f);
    EXPECT_NEAR(hertz.convertValueForDSP(1.0e9f), noteFromFrequency(20000.0f), 1e-4f);

    // FlagLinearHertz skips the conversion to notes and passes the frequency through.
    const Parameter linear = makeParameter(UnitHertz, 20, 20000, FlagLinearHertz);
    EXPECT_EQ(linear.convertValueForDSP(6000.0f), 6000.0f);

    Parameter table = makeParameter(UnitInteger, 0, 15);
    for (int i = 0; i < 16; ++i)
        table.valueTable.push_back(static_cast<float>(i) * 10.0f);
    // 2.6 rounds to position 3, whose entry is 30; 20 is limited to position 15, whose entry is
    // 150.
    EXPECT_EQ(table.convertValueForDSP(2.6f), 30.0f);
    EXPECT_EQ(table.convertValueForDSP(-1.0f), 0.0f);
    EXPECT_EQ(table.convertValueForDSP(20.0f), 150.0f);
}

TEST(Parameter, SetValueReplacesNaNByTheDefault)
{
    Parameter ramped = makeParameter(UnitPercent, 0, 100, 0, 0.01f, 20.0f);
    // Moves the value off its default first, so that the 0.2 below can only come from replacing
    // NaN: 20 * 0.01. It can be read at once, before any ramp has run.
    ramped.setValue(0.5f, 0);
    ramped.setValue(std::nanf(""), 0);
    EXPECT_FLOAT_EQ(ramped.getDSPValue(), 0.2f);

    Parameter stepped = makeParameter(UnitInteger, 1, 8, FlagStepped, 1.0f, 3.0f);
    stepped.setValue(std::nanf(""), 0);
    EXPECT_EQ(stepped.getDSPValue(), 3.0f);
}

TEST(Parameter, ExplicitConstructorCombinesFlagsAndMakesTheValue)
{
    Parameter stepped(4, "Count", 1, 7, 1, UnitInteger, {FlagStepped, FlagTextList}, 1.0f);
    EXPECT_EQ(stepped.index, 4);
    EXPECT_EQ(stepped.name, "Count");
    EXPECT_EQ(stepped.feedbackCount, 0);
    EXPECT_EQ(stepped.flags, FlagStepped | FlagTextList);
    // A stepped parameter has no ramper, so code that reaches through value->ramper must check for
    // null first.
    EXPECT_EQ(stepped.value->ramper, nullptr);
    EXPECT_EQ(stepped.destinations, nullptr);
    EXPECT_EQ(stepped.fromNormalised, nullptr);
    EXPECT_EQ(stepped.tablePosition.load(), 0.0f);
    EXPECT_EQ(stepped.lastTablePosition, 0.0f);

    Parameter ramped(0, "Octave", -2, 2, 0, UnitInteger, {}, 1.0f);
    ASSERT_NE(ramped.value->ramper, nullptr);
    // An integer parameter that is not stepped still ramps, but its value is marked for rounding
    // to whole numbers.
    EXPECT_TRUE(ramped.value->roundToInt);

    Parameter plain(0, "Amount", 0, 1, 0, UnitPlain, {}, 2.0f);
    EXPECT_FALSE(plain.value->roundToInt);
    EXPECT_EQ(plain.ratio, 2.0f);
}

TEST(Parameter, TemplateConstructorCopiesTheShape)
{
    ParameterTemplate t(0, 3, UnitInteger, 0, 1.0f);
    t.valueTable = {1.0f, 2.0f, 4.0f, 8.0f};
    t.valueNames = {"a", "b", "c", "d"};
    Parameter withTable(7, "T", t, 2.0f, 1);
    EXPECT_EQ(withTable.feedbackCount, 1);
    EXPECT_EQ(withTable.valueTable, t.valueTable);
    EXPECT_EQ(withTable.valueNames, t.valueNames);
    EXPECT_EQ(withTable.defaultValue, 2.0f);
    ASSERT_NE(withTable.value->ramper, nullptr);
    EXPECT_FALSE(withTable.value->roundToInt); // a table ramps through its entries unrounded

    auto from = [](float, float, float*, unsigned long) {};
    auto to = [](float, float, float*, unsigned long) {};
    ParameterTemplate u(-1, 1, UnitPlain, FlagStepped | FlagRawFeedback, 0.5f, from, to);
    Parameter p(1, "U", u, 0.0f, 0);
    EXPECT_EQ(p.minimum, -1.0f);
    EXPECT_EQ(p.maximum, 1.0f);
    EXPECT_EQ(p.flags, FlagStepped | FlagRawFeedback);
    EXPECT_EQ(p.ratio, 0.5f);
    // The cast turns the captureless lambda into the plain function pointer that the parameter
    // stores, so that the two can be compared.
    EXPECT_EQ(p.fromNormalised, static_cast<ConversionFunction>(from));
    EXPECT_EQ(p.toNormalised, static_cast<ConversionFunction>(to));
    EXPECT_EQ(p.value->ramper, nullptr);
}

TEST(Parameter, ForwardsRampsToItsValue)
{
    Parameter p = makeParameter(UnitPlain, 0, 1);
    bool changed = false;
    p.setValue(1.0f, 0);
    p.prepare(2);
    const float* b = p.checkoutValue(3, &changed);
    EXPECT_TRUE(changed);
    // A ramp of 2 frames inside a block of 3: it starts at the old value 0, passes 0.5, and the
    // remaining frame holds the target.
    EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{0.0f, 0.5f, 1.0f}));

    p.setValue(0.2f, 0);
    // Makes the value stand at 0.2 at once, so the checkout that follows needs no prepare and its
    // first frame is already at the target.
    p.init();
    b = p.checkoutValue(2, &changed);
    EXPECT_EQ(b[0], 0.2f);
    EXPECT_NO_ALLOC({
        p.prepare(64);
        p.checkoutValue(64, &changed);
    });
}

TEST(NoteScale, ConvertsBetweenHertzAndNotes)
{
    EXPECT_NEAR(noteFromFrequency(440.0f), 69.0f, 1e-3f);
    // Note 0 lies 69 semitones below 440 Hz: 440 / 2^(69 / 12) is about 8.1758.
    EXPECT_NEAR(noteFromFrequency(8.175799f), 0.0f, 1e-4f);
    // Zero, negative and NaN frequencies have no usable logarithm and all give -1500, which
    // converts back to exactly 0 Hz.
    EXPECT_EQ(noteFromFrequency(0.0f), -1500.0f);
    EXPECT_EQ(noteFromFrequency(-3.0f), -1500.0f);
    EXPECT_EQ(noteFromFrequency(std::nanf("")), -1500.0f);
    EXPECT_NEAR(frequencyFromNote(69.0f), 440.0f, 0.01f);
    EXPECT_EQ(frequencyFromNote(-1500.0f), 0.0f);
    // Note 1500 would be 440 * 2^119.25, about 3.48e38 and more than a float can hold. The
    // expected result is the frequency of note 1499, which is still finite.
    EXPECT_EQ(frequencyFromNote(1500.0f), 3.282408e38f);
}
} // namespace
