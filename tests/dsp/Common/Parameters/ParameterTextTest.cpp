/*
 * Exercises the path from typed text back to a parameter value. valueFromDisplayText takes a
 * parameter and a string and yields a value in that parameter's own terms, or an empty optional
 * when the text is refused. The first test runs a table of strings against parameters of differing
 * units, flags and text sources. The second goes the other way round, turning values into text
 * with stringFromValue and reading that text back.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Parameters/Parameter.h"
#include "Parameters/ParameterText.h"
#include "Parameters/SyncRateParameter.h"

namespace
{
// The lower bound is passed twice, in the template and again as the argument after it, so that
// this argument lies inside whatever range a test picks, such as 20 for 20 to 20000.
Parameter makeParameterAtMinimum(ParameterUnit unit, float minimum, float maximum, int flags = 0)
{
    return Parameter(0, "P", ParameterTemplate(minimum, maximum, unit, flags, 1.0f), minimum, 0);
}

// The range test comes before the array access, so a position outside 0 to 2 yields an empty
// string instead of reading past the table.
std::string targetText(int position)
{
    static const char* texts[] = {"Osc 1 & 2", "Osc 1", "Osc 2"};
    return position >= 0 && position < 3 ? texts[position] : "";
}

// The parameter pointer does not own anything; it refers to a local of the test, which must
// outlive the table.
struct ReadCase
{
    const char* what;
    const Parameter* parameter;
    const char* text;
    std::optional<float> value; // empty: refused
};
} // namespace

TEST(ParameterText, ReadsTheUnitsTheParameterShows)
{
    const auto ms = makeParameterAtMinimum(UnitMilliseconds, 0, 16000);
    const auto rate = makeParameterAtMinimum(UnitRate, 0.25f, 20);
    // The flag changes what a bare number means. Here "3" is 3 Hz, while the same unit without the
    // flag takes "500" as a period in ms, giving 1000 / 500 = 2 Hz.
    const auto hertzRate = makeParameterAtMinimum(UnitRate, 0.25f, 20, FlagShowHertz);
    const auto cutoff = makeParameterAtMinimum(UnitHertz, 20, 20000);
    const auto gain = makeParameterAtMinimum(UnitDecibels, -60, 12);
    const auto percent = makeParameterAtMinimum(UnitPercent, -100, 100);
    const auto phase = makeParameterAtMinimum(UnitDegrees, -180, 180);
    const auto plain = makeParameterAtMinimum(UnitPlain, 0.01f, 0.99f);
    const auto onOff = makeParameterAtMinimum(UnitOnOff, 0, 1);
    const auto octave = makeParameterAtMinimum(UnitInteger, -2, 2);
    // Built by hand because the helper offers no way to attach a text function.
    ParameterTemplate targets(0, 2, UnitInteger, FlagStepped | FlagTextList, 1.0f);
    targets.textFunction = targetText;
    const Parameter target(0, "Target", targets, 0, 0);
    // The value of this parameter is a position in the list, even with StoreValue: "1/8" reads as
    // 1, "2bars" as 3 and "Off", the {0, 4} entry, as 4.
    const SyncRateParameterTemplate rates({{1, 16}, {1, 8}, {1, 1}, {2, 1}, {0, 4}}, SyncRateParameterTemplate::StoreValue,
                                          false, {FlagTextList});
    const SyncRateParameter syncRate(0, "Rate", rates, VarnikDSP::SyncRate{1, 8}, 0);

    // Periods turn into rates by division: 125 ms gives 1000 / 125 = 8 Hz, and 1 ms gives 1000 Hz,
    // which is clamped to 20. A zero or negative period has no usable rate and is refused, not
    // clamped. "3e38s" still fits a float as seconds, but its 3e41 ms does not, so the overflow
    // has to be caught after the unit conversion as well as while parsing.
    const ReadCase cases[] = {
        {"milliseconds", &ms, "250ms", 250.0f},
        {"seconds of a time", &ms, "1.0s", 1000.0f},
        {"bare time in ms", &ms, "40", 40.0f},
        {"spaces and case", &ms, "  12.5 MS ", 12.5f},
        {"period of a rate", &rate, "125ms", 8.0f},
        {"period in seconds", &rate, "2.0s", 0.5f},
        {"rate in Hz", &rate, "4Hz", 4.0f},
        {"bare period in ms", &rate, "500", 2.0f},
        {"period beyond the range clamps", &rate, "1ms", 20.0f},
        {"zero period", &rate, "0ms", std::nullopt},
        {"negative period", &rate, "-5ms", std::nullopt},
        {"rate shown in Hz", &hertzRate, "8.00Hz", 8.0f},
        {"bare rate shown in Hz", &hertzRate, "3", 3.0f},
        {"hertz", &cutoff, "826.52Hz", 826.52f},
        {"bare hertz", &cutoff, "6000", 6000.0f},
        {"hertz clamped", &cutoff, "1e9Hz", 20000.0f},
        {"decibels", &gain, "-3dB", -3.0f},
        {"decibels with a plus", &gain, "+6 db", 6.0f},
        {"percent", &percent, "-25%", -25.0f},
        {"degrees", &phase, "90\xC2\xB0", 90.0f},
        {"plain without leading zero", &plain, ".50", 0.5f},
        {"on", &onOff, "On", 1.0f},
        {"off, any case", &onOff, "oFF", 0.0f},
        {"on/off as a number", &onOff, "1", 1.0f},
        {"integer rounds", &octave, "1.6", 2.0f},
        {"integer text", &octave, "-1", -1.0f},
        {"list entry by text", &target, "osc 1", 1.0f},
        {"list entry with spaces", &target, "Osc 1 & 2", 0.0f},
        {"list position as a number", &target, "2", 2.0f},
        {"sync rate", &syncRate, "1/8", 1.0f},
        {"bars", &syncRate, "2bars", 3.0f},
        {"off rate", &syncRate, "Off", 4.0f},
        {"unknown sync rate", &syncRate, "1/3", std::nullopt},
        {"a unit the parameter does not show", &gain, "5ms", std::nullopt},
        {"a unit on a plain value", &plain, "0.5Hz", std::nullopt},
        {"nan", &gain, "nan", std::nullopt},
        {"NaN with a unit", &cutoff, "NaNHz", std::nullopt},
        {"infinity", &ms, "inf", std::nullopt},
        {"negative infinity", &gain, "-infinity", std::nullopt},
        {"overflow", &ms, "1e999", std::nullopt},
        {"period overflowing to an infinite time", &ms, "3e38s", std::nullopt},
        {"junk", &cutoff, "loud", std::nullopt},
        {"number with junk", &gain, "12abc", std::nullopt},
        {"empty", &gain, "   ", std::nullopt},
        {"two signs", &gain, "+-3", std::nullopt},
        {"list junk", &target, "Osc 3", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + ": \"" + c.text + "\"");
        const auto value = valueFromDisplayText(*c.parameter, c.text);
        // Must be an ASSERT: it ends the test before an empty optional could be dereferenced
        // below. Once it passes, testing the expected side covers both.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (c.value)
            EXPECT_FLOAT_EQ(*value, *c.value);
    }
}

// Compares texts and not values, because a text may carry fewer digits than the value it came
// from. What must hold is that a value read from a text shows that same text again.
TEST(ParameterText, EveryDisplayTextReadsBackToItsOwnText)
{
    struct Shape
    {
        ParameterUnit unit;
        float minimum;
        float maximum;
    };
    // The rate minimum of 0.015625 Hz is 1/64, a period of 64 seconds, so this range covers long
    // periods as well as short ones.
    const Shape shapes[] = {{UnitMilliseconds, 0, 16000}, {UnitRate, 0.015625f, 40}, {UnitHertz, 20, 20000},
                            {UnitDecibels, -90, 0},       {UnitPercent, 0, 100},      {UnitPlain, 0, 1},
                            {UnitInteger, 1, 8},          {UnitOnOff, 0, 1}};
    for (const auto& shape : shapes)
    {
        const auto p = makeParameterAtMinimum(shape.unit, shape.minimum, shape.maximum);
        for (int i = 0; i <= 50; ++i)
        {
            // Both ends are included, and points are not snapped to whole steps: for the range 1
            // to 8, i = 5 gives 1 + 7 * 5 / 50 = 1.7.
            const float value = p.minimum + (p.maximum - p.minimum) * static_cast<float>(i) / 50.0f;
            const auto text = p.stringFromValue(value);
            SCOPED_TRACE(text);
            const auto read = valueFromDisplayText(p, text);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(p.stringFromValue(*read), text);
        }
    }
}
