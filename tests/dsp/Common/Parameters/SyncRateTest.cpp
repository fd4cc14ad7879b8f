/*
 * Covers note-length rates written as fractions and the parameter that selects one from a list.
 * SyncRateParameterTemplate turns the list into a range of positions and a table of the rates as
 * numbers; SyncRateParameter is built from it and lets its store mode decide between a ramped
 * value with that table and a stepped index. Texts, lookups and defaults all work on positions in
 * the list, not on the rates themselves.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Parameters/ParameterList.h"
#include "Parameters/SyncRateParameter.h"

namespace
{
using VarnikDSP::SyncRate;

TEST(SyncRate, ValueAndEquality)
{
    // Exact comparison works because 1/16 is a power of two and has no rounding error in a float.
    EXPECT_EQ((SyncRate{1, 16}.getValue()), 0.0625f);
    EXPECT_EQ((SyncRate{2, 1}.getValue()), 2.0f);
    EXPECT_EQ((SyncRate{3, 16}), (SyncRate{3, 16}));
    EXPECT_NE((SyncRate{3, 16}), (SyncRate{3, 8}));
    EXPECT_NE((SyncRate{1, 2}), (SyncRate{2, 4})); // compared field by field
}

TEST(SyncRateParameter, Texts)
{
    // One entry for each form of text: plain fractions, the singular bar, plural bars, and a zero
    // numerator, which reads "Off" whatever its denominator.
    const std::vector<SyncRate> rates{{1, 64}, {3, 8}, {1, 1}, {2, 1}, {128, 1}, {0, 4}};
    const SyncRateParameterTemplate t(rates, SyncRateParameterTemplate::StoreValue, false, {FlagTextList});
    const SyncRateParameter p(0, "Rate", t, SyncRate{1, 1}, 0);
    const char* texts[] = {"1/64", "3/8", "1bar", "2bars", "128bars", "Off"};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.stringFromValue(static_cast<float>(i)), texts[i]);
    }
    EXPECT_EQ(p.stringFromValue(1.5f), "1bar");  // halves away from zero
    EXPECT_EQ(p.stringFromValue(-3.0f), "1/64"); // outside the list: the nearest end
    EXPECT_EQ(p.stringFromValue(40.0f), "Off");
}

TEST(SyncRateParameterTemplate, ReversesAndBuildsTheValueTable)
{
    // The third argument reverses the list. The value table must follow the reversed order, so
    // that position 0 belongs to {1, 1} in both.
    const SyncRateParameterTemplate t({{4, 1}, {2, 1}, {1, 1}}, SyncRateParameterTemplate::StoreIndex, true,
                                      {FlagTextList, FlagRawFeedback});
    EXPECT_EQ(t.rates, (std::vector<SyncRate>{{1, 1}, {2, 1}, {4, 1}}));
    EXPECT_EQ(t.valueTable, (std::vector<float>{1.0f, 2.0f, 4.0f}));
    EXPECT_EQ(t.minimum, 0.0f);
    EXPECT_EQ(t.maximum, 2.0f);
    EXPECT_EQ(t.unit, UnitInteger);
    // The template carries just the flags it was given, even for StoreIndex. FlagStepped appears
    // only on the parameter built from it.
    EXPECT_EQ(t.flags, FlagTextList | FlagRawFeedback);
    EXPECT_EQ(t.ratio, 1.0f);
    EXPECT_EQ(t.storeMode, SyncRateParameterTemplate::StoreIndex);

    const SyncRateParameterTemplate empty({}, SyncRateParameterTemplate::StoreValue, true, {});
    EXPECT_TRUE(empty.rates.empty());
    // The maximum is the number of rates minus one, so an empty list ends at -1, below the first
    // position.
    EXPECT_EQ(empty.maximum, -1.0f);
}

TEST(SyncRateParameter, StoreModes)
{
    const std::vector<SyncRate> rates{{1, 4}, {1, 2}, {1, 1}};

    const SyncRateParameterTemplate byValue(rates, SyncRateParameterTemplate::StoreValue, false, {FlagTextList});
    const SyncRateParameter ramped(3, "Ramped", byValue, SyncRate{1, 2}, 1);
    EXPECT_EQ(ramped.index, 3);
    EXPECT_EQ(ramped.feedbackCount, 1);
    EXPECT_EQ(ramped.flags, FlagTextList);
    ASSERT_NE(ramped.value->ramper, nullptr);
    EXPECT_FALSE(ramped.value->roundToInt);
    EXPECT_EQ(ramped.valueTable, (std::vector<float>{0.25f, 0.5f, 1.0f}));
    // The default is the position of {1, 2} in the list, not its value 0.5; the table holds the
    // values apart from it.
    EXPECT_EQ(ramped.defaultValue, 1.0f);
    EXPECT_EQ(ramped.unit, UnitInteger);
    EXPECT_EQ(ramped.maximum, 2.0f);

    const SyncRateParameterTemplate byIndex(rates, SyncRateParameterTemplate::StoreIndex, false, {FlagTextList});
    const SyncRateParameter stepped(4, "Stepped", byIndex, SyncRate{1, 1}, 0);
    // Storing the index adds FlagStepped, and with it go the ramper and the value table: the
    // kernel gets a whole position to look up.
    EXPECT_EQ(stepped.flags, FlagStepped | FlagTextList);
    EXPECT_EQ(stepped.value->ramper, nullptr);
    EXPECT_TRUE(stepped.value->roundToInt);
    EXPECT_TRUE(stepped.valueTable.empty());
    EXPECT_EQ(stepped.defaultValue, 2.0f);
    // Positions are rounded and then held inside the list: 1.4 becomes 1, and 9 becomes the last
    // position, 2.
    EXPECT_EQ(stepped.rateAt(1.4f), (SyncRate{1, 2}));
    EXPECT_EQ(stepped.rateAt(9.0f), (SyncRate{1, 1}));

    SyncRateParameterTemplate other(rates, SyncRateParameterTemplate::StoreValue, false, {});
    // A mode that is neither enumerator gets no stepped flag and no table, but still a ramper.
    other.storeMode = static_cast<SyncRateParameterTemplate::StoreMode>(5);
    const SyncRateParameter neither(5, "Neither", other, SyncRate{1, 4}, 0);
    EXPECT_EQ(neither.flags, 0);
    EXPECT_NE(neither.value->ramper, nullptr);
    EXPECT_TRUE(neither.valueTable.empty());
}

// A failed search yields the list size: with two rates the default is 2, while the last valid
// position is 1.
TEST(SyncRateParameter, MissingDefaultRateLiesOnePastTheLastPosition)
{
    const SyncRateParameterTemplate t({{1, 4}, {1, 2}}, SyncRateParameterTemplate::StoreValue, false, {});
    const SyncRateParameter p(0, "R", t, SyncRate{3, 16}, 0);
    EXPECT_EQ(p.defaultValue, 2.0f);
}

TEST(SyncRateParameter, StringToIntValueUsesTheRateTexts)
{
    const SyncRateParameterTemplate t({{128, 1}, {1, 1}, {3, 16}}, SyncRateParameterTemplate::StoreValue, false,
                                      {FlagTextList});
    const SyncRateParameter p(0, "R", t, SyncRate{1, 1}, 0);
    EXPECT_EQ(p.stringToIntValue("1bar"), 1.0f);
    EXPECT_EQ(p.stringToIntValue("3/16"), 2.0f);
    // Unknown text yields 0, which is also the position of {128, 1}. The result alone therefore
    // cannot tell a failed lookup from a match on the first entry.
    EXPECT_EQ(p.stringToIntValue("1/3"), 0.0f);
}

TEST(SyncRateParameter, AddedThroughTheList)
{
    struct List : ParameterList
    {
        List() : ParameterList(1) {}
        std::vector<unsigned long> getFavourites() override { return {}; }
    } list;
    // The template is a temporary that is gone after this statement, so the text check below needs
    // the parameter to hold rates of its own.
    list.addTemplate(0, "Rate", SyncRateParameterTemplate({{1, 8}, {1, 4}}, SyncRateParameterTemplate::StoreValue,
                                                          false, {FlagTextList}),
                     SyncRate{1, 4}, 1);
    // The cast shows that the list holds the derived type; a plain Parameter would give null here.
    auto* p = dynamic_cast<SyncRateParameter*>(list.getDSPParameter(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->defaultValue, 1.0f);
    EXPECT_EQ(p->stringFromValue(0), "1/8");
    ASSERT_EQ(list.dspParameters.size(), 1u);
}
} // namespace
