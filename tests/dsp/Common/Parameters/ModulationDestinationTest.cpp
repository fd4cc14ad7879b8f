/*
 * Checks how modulation destinations are listed in a group, offered through a selector parameter
 * and bound to a parameter for one voice. Binding takes the bounds, conversion functions and
 * stepping from the parameter, and derives the scale from its span and the process-wide
 * ratioFactor. The fixture saves and restores that factor around its tests, so the last test can
 * check the starting value whatever order they run in.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Parameters/GenericTemplates.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterBufferList.h"

namespace
{
// ratioFactor is process-wide; every test here sets it and puts it back.
class ModulationDestinationTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = ModulationDestination::ratioFactor; }
    // This also runs after a failed ASSERT has left the test body, so a changed factor does not
    // leak into later tests.
    void TearDown() override { ModulationDestination::ratioFactor = saved; }
    float saved = 0.0f;
};

TEST_F(ModulationDestinationTest, AddAppendsEntriesWithUnboundDefaults)
{
    ModulationDestinationGroup g;
    g.add("None", 1.0f, false, false, 0.0f, 1.0f);
    g.add("Pitch", 0.12f, true, true, -1.0f, 1000.0f);
    ASSERT_EQ(g.entries.size(), 2u);
    const ModulationDestination& e = g.entries[1];
    EXPECT_EQ(e.name, "Pitch");
    EXPECT_EQ(e.scale, 0.12f);
    EXPECT_TRUE(e.logarithmic);
    EXPECT_TRUE(e.bipolar);
    EXPECT_EQ(e.lower, -1.0f);
    EXPECT_EQ(e.upper, 1000.0f);
    // From here on the fields are ones add takes no argument for; bindToVoice is what attaches a
    // voice, buffers and a parameter.
    EXPECT_EQ(e.voice, 0u);
    EXPECT_EQ(e.buffers, nullptr);
    EXPECT_EQ(e.buffer, nullptr);
    EXPECT_EQ(e.parameter, nullptr);
    EXPECT_EQ(e.fromNormalised, nullptr);
    EXPECT_FALSE(e.stepped);
    EXPECT_FALSE(e.noteValues);
}

TEST_F(ModulationDestinationTest, PositionOfFindsTheFirstEntryOrZero)
{
    ModulationDestinationGroup g;
    for (const char* name : {"None", "Volume", "Pitch", "Volume"})
        g.add(name, 1.0f, false, false, 0.0f, 1.0f);
    EXPECT_EQ(g.positionOf("Pitch"), 2);
    EXPECT_EQ(g.positionOf("Volume"), 1);
    // Matching is case-sensitive. A miss returns 0, which callers cannot tell from a match on the
    // first entry, here None.
    EXPECT_EQ(g.positionOf("volume"), 0);
    EXPECT_EQ(g.positionOf(""), 0);
}

TEST_F(ModulationDestinationTest, SelectorTemplateFromAGroup)
{
    ModulationDestinationGroup g;
    std::vector<std::string> names;
    for (int i = 0; i < 26; ++i)
    {
        names.push_back("D" + std::to_string(i));
        g.add(names.back(), 1.0f, false, false, 0.0f, 1.0f);
    }
    // 26 entries give positions 0 to 25, so the maximum is the count less one. The template keeps
    // the address of g, so g has to outlive it.
    const ParameterTemplate t(&g);
    EXPECT_EQ(t.minimum, 0.0f);
    EXPECT_EQ(t.maximum, 25.0f);
    EXPECT_EQ(t.unit, UnitInteger);
    EXPECT_EQ(t.flags, FlagStepped | FlagDestinationList);
    EXPECT_EQ(t.ratio, 1.0f);
    EXPECT_EQ(t.destinations, &g);
    EXPECT_EQ(t.valueNames, names);

    Parameter selector(3, "Dest", t, 20.0f, 0);
    EXPECT_EQ(selector.destinations, &g);
    EXPECT_EQ(selector.stringFromValue(20.0f), "D20");
    EXPECT_EQ(selector.stringToIntValue("D20"), 20.0f);
    // An unknown name falls back to position 0, as positionOf does.
    EXPECT_EQ(selector.stringToIntValue("Nope"), 0.0f);
    EXPECT_EQ(selector.value->ramper, nullptr);
}

TEST_F(ModulationDestinationTest, BindingAHertzParameterToAVoice)
{
    ModulationDestination::ratioFactor = 0.01f;
    const GenericTemplates g;
    Parameter cutoff(63, "FilterCutoff", g.cutoff, 6000.0f, 1);
    ParameterBufferList buffers;
    ModulationDestination d;
    d.name = "FilterCutoff";
    d.bindToVoice(&cutoff, &buffers, 2);
    EXPECT_EQ(d.parameter, &cutoff);
    EXPECT_EQ(d.buffers, &buffers);
    EXPECT_EQ(d.voice, 2u);
    EXPECT_EQ(d.lower, 20.0f);
    EXPECT_EQ(d.upper, 20000.0f);
    // The span times the factor: (20000 - 20) * 0.01 = 199.8.
    EXPECT_FLOAT_EQ(d.scale, 199.8f);
    EXPECT_TRUE(d.noteValues);
    EXPECT_FALSE(d.stepped);
    EXPECT_EQ(d.fromNormalised, static_cast<ConversionFunction>(GenericTemplates::ratioToFrequencies));
    EXPECT_EQ(d.toNormalised, static_cast<ConversionFunction>(GenericTemplates::frequenciesToRatio));

    // Same unit and range as cutoff, but this template carries FlagLinearHertz and the cubic
    // curve, and noteValues stays false.
    Parameter linear(0, "Linear", g.frequencyLinear, 100.0f, 0);
    ModulationDestination l;
    l.bindToVoice(&linear, &buffers, 0);
    EXPECT_FALSE(l.noteValues);
}

TEST_F(ModulationDestinationTest, BindingScaledAndIntegerParameters)
{
    ModulationDestination::ratioFactor = 0.01f;
    const GenericTemplates g;

    Parameter octave(35, "Osc1Octave", g.octave, 0.0f, 1);
    ModulationDestination o;
    o.bindToVoice(&octave, nullptr, 0);
    // The octave template has no flags set, so stepping does not depend on FlagStepped alone.
    EXPECT_TRUE(o.stepped);
    EXPECT_EQ(o.lower, -2.0f);
    EXPECT_EQ(o.upper, 2.0f);
    // The span from -2 to 2 is 4, and 4 * 0.01 = 0.04.
    EXPECT_FLOAT_EQ(o.scale, 0.04f);
    EXPECT_EQ(o.fromNormalised, nullptr);

    Parameter detune(9, "UnisonDetune", g.percentToUnit, 20.0f, 1);
    ModulationDestination u;
    u.bindToVoice(&detune, nullptr, 0);
    EXPECT_FALSE(u.stepped);
    // The template's ratio of 0.01 is applied to the bounds, turning 0 to 100 into 0 to 1. The
    // scale uses the converted span, 1 * 0.01; the raw span would give 1.
    EXPECT_FLOAT_EQ(u.lower, 0.0f);
    EXPECT_FLOAT_EQ(u.upper, 1.0f);
    EXPECT_FLOAT_EQ(u.scale, 0.01f);

    // A descending value table: bounds from its ends, swapped; span = entries - 1.
    ParameterTemplate rates(0, 3, UnitInteger);
    rates.valueTable = {8.0f, 4.0f, 2.0f, 1.0f};
    Parameter rate(68, "LfoSyncRate", rates, 0.0f, 1);
    ModulationDestination r;
    r.bindToVoice(&rate, nullptr, 0);
    EXPECT_TRUE(r.stepped);
    EXPECT_EQ(r.lower, 1.0f);
    EXPECT_EQ(r.upper, 8.0f);
    // Four entries are three steps apart, so 3 * 0.01 = 0.03; the distance between the values, 7,
    // would give 0.07.
    EXPECT_FLOAT_EQ(r.scale, 0.03f);

    ModulationDestination::ratioFactor = 0.008f;
    ModulationDestination o2;
    o2.bindToVoice(&octave, nullptr, 0);
    // The same parameter gave 0.04 above; with the new factor, binding gives 4 * 0.008 = 0.032.
    EXPECT_FLOAT_EQ(o2.scale, 0.032f);
}

// A plain TEST, because it must see the factor as the process left it.
TEST(ModulationDestination, RatioFactorStartsAt0008)
{
    // Nothing in this test executable changes it outside the fixture above.
    EXPECT_FLOAT_EQ(ModulationDestination::ratioFactor, 0.008f);
}
} // namespace
