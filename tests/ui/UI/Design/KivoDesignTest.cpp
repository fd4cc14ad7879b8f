/*
 * Compares what a KivoDesign hands to the editor with tables written out by hand: the display
 * settings of each control, the pages with their sections, and the rules that grey out or swap
 * controls. Parameters are plain indices from 0 to 76, and the tables meet through them: an index
 * has a settings row and one place in a section, or it stands in the list of indices without a
 * control. Each test builds its own design. Most create a RulesOwner right after it, while the
 * rules test goes without one and deletes the rules by hand.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "Editors/MutableGroup.h"
#include "Editors/ParameterGroup.h"
#include "KivoDesign.h"
#include "LookAndFeel/Varnik.h"

using namespace quarzel::ui_test;

namespace
{
// Unscoped, so the rows of the settings table can end in a bare none, left or right.
enum Line
{
    none,
    left,
    right
};

// One expected entry of the settings map. The table fills it by position, so a new field has to go
// at the end or be added to each row.
struct SettingsRow
{
    int index;
    const char* title;
    int type;
    std::vector<int> linked;
    std::vector<std::string> names;
    Line line;
};

// Has to stay above expectedSettings: objects of one source file are initialised in order of
// definition, and the rows for 38 and 42 copy this string while the table is being built.
const std::string waveformList = "waveform|sin|tri|saw|sqr|duty";

// The product's display settings, one row per parameter that gets a control.
const std::vector<SettingsRow> expectedSettings = {
    {0, "VOLUME", 2, {}, {}, none},
    {1, "", 14, {}, {}, none},
    {2, "PITCH BEND", 2, {}, {}, none},
    {3, "DETUNE", 2, {}, {}, none},
    {4, "GLIDE", 2, {}, {}, none},
    {5, "RETRIG", 4, {}, {}, none},
    {6, "VIBRATO", 2, {}, {}, right},
    {7, "AMOUNT", 2, {}, {}, left},
    {8, "VOICES", 2, {}, {}, none},
    {9, "DETUNE", 2, {}, {}, none},
    {10, "TARGET", 16, {}, {}, none},
    {11, "MOD. WHEEL", 16, {}, {}, right},
    {12, "AMOUNT", 2, {}, {}, left},
    {13, "MOD. WHEEL", 16, {}, {}, right},
    {14, "AMOUNT", 2, {}, {}, left},
    {15, "PRESSURE", 16, {}, {}, right},
    {16, "AMOUNT", 2, {}, {}, left},
    {17, "PRESSURE", 16, {}, {}, right},
    {18, "AMOUNT", 2, {}, {}, left},
    {19, "SLIDE", 16, {}, {}, right},
    {20, "AMOUNT", 2, {}, {}, left},
    {21, "SLIDE", 16, {}, {}, right},
    {22, "AMOUNT", 2, {}, {}, left},
    {23, "STATE", 4, {}, {}, none},
    {24, "MODE", 13, {}, {"Free", "Sync", "Beat"}, none},
    {25, "RATE", 2, {}, {}, none},
    {26, "RATE", 2, {}, {}, none},
    {27, "MODE", 13, {}, {"Normal", "Up", "Down", "Up/Down", "Random"}, none},
    {28, "GATE", 2, {}, {}, none},
    {29, "OCTAVE", 2, {}, {}, none},
    {30, "REPEAT", 2, {}, {}, none},
    {31, "SQUARE", 0, {}, {}, none},
    {32, "TRIANGLE", 0, {}, {}, none},
    {33, "SAWTOOTH", 0, {}, {}, none},
    {34, "NOISE", 0, {}, {}, none},
    {35, "OCTAVE", 2, {}, {}, none},
    {36, "FINE", 2, {}, {}, none},
    {37, "PW", 2, {}, {}, none},
    {38, "WAVE", 3, {}, {waveformList}, none},
    {39, "OCTAVE", 2, {}, {}, none},
    {40, "FINE", 2, {}, {}, none},
    {41, "GAIN", 0, {}, {}, none},
    {42, "WAVE", 3, {}, {waveformList}, none},
    {43, "OCTAVE", 2, {}, {}, none},
    {44, "TARGET", 16, {}, {}, none},
    {45, "AMOUNT", 0, {}, {}, none},
    {46, "AMPLITUDE", 24, {47, 48, 49, 59}, {}, none},
    {50, "ASSIGNABLE EG", 24, {51, 52, 53, 58}, {}, none},
    {54, "TARGET", 16, {}, {}, right},
    {55, "AMOUNT", 2, {}, {}, left},
    {56, "TARGET", 16, {}, {}, right},
    {57, "AMOUNT", 2, {}, {}, left},
    {60, "STATE", 4, {}, {}, none},
    {61, "DRIVE", 2, {}, {}, none},
    {62, "", 13, {}, {"lowpass", "hipass", "bandpass", "notch"}, none},
    {63, "", 11, {64}, {}, none},
    {65, "KEYBOARD", 2, {}, {}, none},
    {66, "", 4, {}, {"x2", "x2"}, none},
    {67, "MODE", 13, {}, {"Free", "Beat", "Trig"}, none},
    {68, "RATE", 2, {}, {}, none},
    {69, "RATE", 2, {}, {}, none},
    {70, "SHAPE", 13, {}, {"sin", "tri", "saw", "isaw", "sqr", "rand"}, none},
    {71, "OFFSET", 2, {}, {}, none},
    {72, "METER", 14, {}, {}, none},
    {73, "TARGET", 16, {}, {}, right},
    {74, "AMOUNT", 2, {}, {}, left},
    {75, "TARGET", 16, {}, {}, right},
    {76, "AMOUNT", 2, {}, {}, left},
};

// The same nine indices that the linked lists above name: 46 takes 47, 48, 49 and 59, 50 takes 51,
// 52, 53 and 58, and 63 takes 64. Of the 77 indices from 0 to 76 that leaves 68 with a control.
const std::set<int> withoutControl = {47, 48, 49, 51, 52, 53, 58, 59, 64};

// Turns the table's shorthand into the pair of flags kept in the settings, left first and right
// second: right gives {false, true}, none gives {false, false}.
std::vector<bool> linesOf(Line line)
{
    return {line == left, line == right};
}

// Section title -> (colour, parameters it places, in getParams order).
struct SectionRow
{
    const char* title;
    juce::Colour colour;
    std::vector<int> params;
};

// Parameters run down a column before the next column starts: VOICE has 3, 6, 2 in its first
// column and 5, 7, 4 in its second. An alternate follows the slot it shares, as 25 follows 26 and
// 68 follows 69.
const std::vector<std::pair<const char*, std::vector<SectionRow>>> expectedPages = {
    {"GENERAL",
     {{"OUTPUT", Varnik::green, {1, 0}},
      {"VOICE", Varnik::orange, {3, 6, 2, 5, 7, 4}},
      {"UNISON", Varnik::red, {8, 9, 10}},
      {"MODULATION", Varnik::yellow, {11, 19, 15, 12, 20, 16, 13, 21, 17, 14, 22, 18}},
      {"ARPEGGIATOR", Varnik::blue, {23, 24, 26, 25, 27, 29, 28, 30}}}},
    {"OSCILLATORS",
     {{"OSC 1", Varnik::blue, {31, 32, 33, 34, 37, 35, 36}},
      {"OSC 2", Varnik::green, {38, 39, 40, 41}},
      {"FM", Varnik::red, {42, 43, 44, 45}},
      {"ADSR", Varnik::orange, {46}}}},
    {"FILTER / MOD",
     {{"FILTER", Varnik::blue, {60, 61, 65, 63, 62, 66}},
      {"LFO", Varnik::green, {72, 70, 71, 67, 73, 75, 69, 68, 74, 76}},
      {"ENVELOPE", Varnik::orange, {50, 54, 55, 56, 57}}}},
};
} // namespace

TEST(KivoDesign, DisplaySettingsOfEveryParameter)
{
    KivoDesign design;
    RulesOwner rules(design);
    const auto settings = design.getUiSettings();
    // Both sizes are fixed first. As the row indices are all different, finding each of the 68
    // rows then proves that the map has no further entries.
    ASSERT_EQ(settings.size(), 68u);
    ASSERT_EQ(expectedSettings.size(), 68u);
    for (const auto& row : expectedSettings)
    {
        SCOPED_TRACE(row.index);
        const auto found = settings.find(row.index);
        ASSERT_NE(found, settings.end());
        const auto& s = found->second;
        EXPECT_EQ(s.title, row.title);
        EXPECT_EQ(s.type, row.type);
        EXPECT_EQ(s.linkedParameters, row.linked);
        EXPECT_EQ(s.names, row.names);
        EXPECT_EQ(s.linkLines, linesOf(row.line));
        // The table has no columns for these three because they are the same for each parameter:
        // no extra colours, a black main colour and no container yet.
        EXPECT_TRUE(s.colours.empty());
        EXPECT_EQ(s.colour, juce::Colours::black);
        EXPECT_EQ(s.container, nullptr);
    }
    for (const int index : withoutControl)
        EXPECT_EQ(settings.count(index), 0u) << index;
    // The waveform choices travel as one string with bars in it, not as a list of names. The count
    // is 8 + 3 + 3 + 3 + 3 + 4 letters plus 5 bars.
    EXPECT_EQ(waveformList.size(), 29u);
}

TEST(KivoDesign, ControlTotalsAndLinkLinePairs)
{
    KivoDesign design;
    RulesOwner rules(design);
    const auto settings = design.getUiSettings();
    std::map<int, int> byType;
    for (const auto& [index, s] : settings)
        ++byType[s.type];
    // Type -> number of controls. The counts add up to 68, so a control that changes its type
    // upsets two entries here.
    const std::map<int, int> expected = {{2, 34}, {16, 12}, {0, 6}, {13, 5}, {4, 4}, {14, 2}, {3, 2}, {24, 2}, {11, 1}};
    EXPECT_EQ(byType, expected);

    // Every control with a line on the right is followed, in index order, by one with a line on
    // the left.
    int pairs = 0;
    for (auto it = settings.begin(); it != settings.end(); ++it)
    {
        // Index 1 of linkLines is the right-hand line, as in linesOf. The left half of a pair is
        // skipped here and looked at through its partner.
        if (!it->second.linkLines[1])
            continue;
        auto next = std::next(it);
        // Stops the test before next is dereferenced if the last control had a line on the right.
        ASSERT_NE(next, settings.end());
        EXPECT_TRUE(next->second.linkLines[0]) << it->first;
        EXPECT_FALSE(it->second.linkLines[0]) << it->first;
        ++pairs;
    }
    // Ten of the twelve type 16 controls open a pair, and so does 6 (VIBRATO) with 7. The two left
    // over, 10 and 44, are checked below to have no line at all.
    EXPECT_EQ(pairs, 11);
    EXPECT_FALSE(settings.at(10).linkLines[0] || settings.at(10).linkLines[1]);
    EXPECT_FALSE(settings.at(44).linkLines[0] || settings.at(44).linkLines[1]);
}

// Edits one map and then looks at a second one fetched earlier and a third fetched afterwards.
// Both must still show the old values, so a caller may alter its map without touching the design.
TEST(KivoDesign, SettingsMapsAreIndependentCopies)
{
    KivoDesign design;
    RulesOwner rules(design);
    auto first = design.getUiSettings();
    const auto second = design.getUiSettings();
    first[0].title = "CHANGED";
    first[63].colour = Varnik::red;
    EXPECT_EQ(second.at(0).title, "VOLUME");
    EXPECT_EQ(second.at(63).colour, juce::Colours::black);
    EXPECT_EQ(design.getUiSettings().at(0).title, "VOLUME");
}

TEST(KivoDesign, SizeLogoCategoriesAndPages)
{
    KivoDesign design;
    RulesOwner rules(design);
    EXPECT_EQ(design.width, 1200);
    EXPECT_EQ(design.height, 540);
    EXPECT_FLOAT_EQ(design.minScale, 0.5f);
    EXPECT_FLOAT_EQ(design.maxScale, 1.2f);
    EXPECT_EQ(design.getRefreshRate(), 60);
    EXPECT_TRUE(design.showPresetPackInfo());
    EXPECT_FALSE(design.getSmallLogo().isValid());
    EXPECT_FALSE(design.getTransparentLogo().isValid());
    EXPECT_EQ(design.getCategories(),
              (std::vector<juce::String>{"Arpeggiator", "Bass", "Drum", "Experimental", "Fxs", "Lead", "Mpe"}));

    auto* logo = design.getAppLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->hasTagName("svg"));
    EXPECT_EQ(logo->getStringAttribute("viewBox"), "0 0 400 400");
    EXPECT_NE(juce::Drawable::createFromSVG(*logo), nullptr);

    const auto pages = design.getUiStack();
    ASSERT_EQ(pages.size(), 3u);
    // The vectors hold pointers, so equality means that a second call returns the same page
    // objects and does not build new ones.
    EXPECT_EQ(design.getUiStack(), pages);
    for (std::size_t p = 0; p < pages.size(); ++p)
    {
        SCOPED_TRACE(expectedPages[p].first);
        EXPECT_EQ(pages[p]->getName(), expectedPages[p].first);
        const auto& rows = expectedPages[p].second;
        ASSERT_EQ(pages[p]->sections.size(), rows.size());
        for (std::size_t s = 0; s < rows.size(); ++s)
        {
            const auto& record = pages[p]->sections[s];
            auto* section = record.section;
            SCOPED_TRACE(rows[s].title);
            EXPECT_EQ(section->title, rows[s].title);
            EXPECT_EQ(section->titleLabel.getText(), rows[s].title);
            EXPECT_EQ(section->colour, rows[s].colour);
            EXPECT_EQ(section->getParams(), rows[s].params);
            // The sections are already children of their page when the stack is handed out.
            EXPECT_EQ(section->getParentComponent(), pages[p]);
            EXPECT_EQ(section->group, nullptr);
            EXPECT_EQ(section->stateParameter, -1);
            EXPECT_EQ(section->ledParameter, -1);
            EXPECT_TRUE(section->drawBackground);
            EXPECT_FALSE(section->hideTitle);
            EXPECT_EQ(record.row, 0);
            EXPECT_EQ(record.anchor, 0);
            EXPECT_EQ(record.height, 1.0f);
        }
    }
    // The widest row of a page is the sum of its section widths, as all sections are in row 0. For
    // the first page that is 1 + 2 + 1 + 3.5 + 3 = 10.5.
    EXPECT_FLOAT_EQ(pages[0]->maxRowWidth, 10.5f);
    EXPECT_FLOAT_EQ(pages[1]->maxRowWidth, 15.5f);
    EXPECT_FLOAT_EQ(pages[2]->maxRowWidth, 11.3f);
    EXPECT_EQ(pages[2]->sections[1].width, 3.3f);
    // The design's own section list is not in page order: ENVELOPE comes before LFO here, while
    // the page places LFO second and ENVELOPE third.
    EXPECT_EQ(design.sections[10]->title, "ENVELOPE");
    EXPECT_EQ(design.sections[11]->title, "LFO");
}

TEST(KivoDesign, EveryControlIsPlacedExactlyOnce)
{
    KivoDesign design;
    RulesOwner rules(design);
    const auto settings = design.getUiSettings();
    std::map<int, int> placements;
    for (auto* page : design.getUiStack())
        for (const auto& record : page->sections)
            for (const int index : record.section->getParams())
                ++placements[index];
    // Indexing the map adds a missing parameter with a count of 0, so an unplaced control fails as
    // 0 against 1.
    for (const auto& [index, s] : settings)
        EXPECT_EQ(placements[index], 1) << index;
    for (const int index : withoutControl)
        EXPECT_EQ(placements.count(index), 0u) << index;
    // After the loop above the map has a key for each setting. Equal sizes therefore mean that no
    // section places a parameter that lacks settings.
    EXPECT_EQ(placements.size(), settings.size());
}

TEST(KivoDesign, GreyOutAndAlternateRules)
{
    auto* design = new KivoDesign;
    const auto groups = design->getParameterGroups();
    const auto mutables = design->getMutableGroups();
    // Compared as pointers: repeated calls return the same rule objects, so each one must be
    // deleted once, whatever the number of calls.
    EXPECT_EQ(design->getParameterGroups(), groups);
    EXPECT_EQ(design->getMutableGroups(), mutables);
    // The rules outlive the design: the editor deletes them.
    delete design;
    ASSERT_EQ(groups.size(), 4u);
    struct GroupRow
    {
        int state;
        std::vector<int> values;
        std::vector<int> controlled;
    };
    // State parameter, the values listed for it, and the parameters it controls. VOICES (8) lists
    // 2 to 7 for unison detune and target, while 23 and 60, both STATE switches, list no values.
    const std::vector<GroupRow> expected = {
        {8, {2, 3, 4, 5, 6, 7}, {9, 10}},
        {23, {}, {27, 24, 26, 25, 28, 30, 29}},
        {60, {}, {61, 65, 63, 62, 66}},
        {67, {1}, {71}},
    };
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        SCOPED_TRACE(g);
        ASSERT_EQ(groups[g]->states.size(), 1u);
        EXPECT_EQ(groups[g]->states[0].index, expected[g].state);
        EXPECT_EQ(groups[g]->states[0].values, expected[g].values);
        EXPECT_EQ(groups[g]->states[0].value.load(), 0);
        EXPECT_EQ(groups[g]->controlled, expected[g].controlled);
        EXPECT_FALSE(groups[g]->anyOf);
        EXPECT_FALSE(groups[g]->dirty.load());
    }

    ASSERT_EQ(mutables.size(), 2u);
    EXPECT_EQ(mutables[0]->index, 24);
    // One set for each of the three modes, chosen by position: value 0 of parameter 24 goes with
    // 26, values 1 and 2 with 25. For 67 the middle value alone goes with 68.
    EXPECT_EQ(mutables[0]->sets, (std::vector<std::vector<int>>{{26}, {25}, {25}}));
    EXPECT_EQ(mutables[1]->index, 67);
    EXPECT_EQ(mutables[1]->sets, (std::vector<std::vector<int>>{{69}, {68}, {69}}));
    for (auto* m : mutables)
    {
        EXPECT_EQ(m->value.load(), 0);
        EXPECT_FALSE(m->dirty.load());
    }

    // Done last, as the checks above still read the rules after the design is gone.
    for (auto* g : groups)
        delete g;
    for (auto* m : mutables)
        delete m;
}
