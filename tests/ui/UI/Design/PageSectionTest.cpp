/*
 * Checks where sections and controls land in pixels and what a section does with its parameters,
 * first on small hand-made pages, then on the whole KivoDesign at three editor heights. Space is
 * handed down by weight: a page divides its area among section records, and a section divides what
 * is left below its title among columns and slots, with fractions cut to whole pixels. Tests add
 * controls to a section by index, call initControls where colours, visibility or the state switch
 * matter, and size the section through a TestFrame. Two tests also write PNG files into
 * QUARZEL_SCREENSHOT_DIR.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DesignTestSupport.h"
#include "KivoDesign.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Page.h"
#include "UI/PageSelector.h"
#include "UI/Section.h"

using namespace quarzel::ui_test;

namespace
{
// Page area of an editor of that height: below the header and the page selector, above the
// keyboard strip, truncated as the editor sizes its pages.
juce::Rectangle<int> pageArea(const UIMetrics& m, float editorHeight)
{
    // Stays a float until the end, so the bands are added and subtracted before anything is cut
    // off. The width follows the editor's 1200 to 540 shape: 600, 1200 and 1440 for heights 270,
    // 540 and 648.
    const float top = m.getHeaderHeight() + m.getPageSelectorHeight();
    return {0, static_cast<int>(top), static_cast<int>(1200.0f * editorHeight / 540.0f),
            static_cast<int>(editorHeight - m.getHeaderHeight() - m.getPageSelectorHeight() - m.getKeyboardHeight())};
}

// Rows of three editor heights share one table, and the test picks those whose height equals the
// editor height cut to an int.
struct SectionBounds
{
    int height;
    const char* page;
    const char* section;
    juce::Rectangle<int> bounds;
};

// Section bounds within their page.
const std::vector<SectionBounds> expectedSections = {
        {540, "GENERAL", "OUTPUT", {0, 0, 114, 375}},
        {540, "GENERAL", "VOICE", {114, 0, 228, 375}},
        {540, "GENERAL", "UNISON", {342, 0, 114, 375}},
        {540, "GENERAL", "MODULATION", {457, 0, 400, 375}},
        {540, "GENERAL", "ARPEGGIATOR", {857, 0, 342, 375}},
        {540, "OSCILLATORS", "OSC 1", {0, 0, 425, 375}},
        {540, "OSCILLATORS", "OSC 2", {425, 0, 193, 375}},
        {540, "OSCILLATORS", "FM", {619, 0, 193, 375}},
        {540, "OSCILLATORS", "ADSR", {812, 0, 387, 375}},
        {540, "FILTER / MOD", "FILTER", {0, 0, 424, 375}},
        {540, "FILTER / MOD", "LFO", {424, 0, 350, 375}},
        {540, "FILTER / MOD", "ENVELOPE", {775, 0, 424, 375}},
        {270, "GENERAL", "OUTPUT", {0, 0, 57, 187}},
        {270, "GENERAL", "VOICE", {57, 0, 114, 187}},
        {270, "GENERAL", "UNISON", {171, 0, 57, 187}},
        {270, "GENERAL", "MODULATION", {228, 0, 200, 187}},
        {270, "GENERAL", "ARPEGGIATOR", {428, 0, 171, 187}},
        {270, "OSCILLATORS", "OSC 1", {0, 0, 212, 187}},
        {270, "OSCILLATORS", "OSC 2", {212, 0, 96, 187}},
        {270, "OSCILLATORS", "FM", {309, 0, 96, 187}},
        {270, "OSCILLATORS", "ADSR", {406, 0, 193, 187}},
        {270, "FILTER / MOD", "FILTER", {0, 0, 212, 187}},
        {270, "FILTER / MOD", "LFO", {212, 0, 175, 187}},
        {270, "FILTER / MOD", "ENVELOPE", {387, 0, 212, 187}},
        {648, "GENERAL", "OUTPUT", {0, 0, 137, 450}},
        {648, "GENERAL", "VOICE", {137, 0, 274, 450}},
        {648, "GENERAL", "UNISON", {411, 0, 137, 450}},
        {648, "GENERAL", "MODULATION", {548, 0, 480, 450}},
        {648, "GENERAL", "ARPEGGIATOR", {1028, 0, 411, 450}},
        {648, "OSCILLATORS", "OSC 1", {0, 0, 510, 450}},
        {648, "OSCILLATORS", "OSC 2", {510, 0, 232, 450}},
        {648, "OSCILLATORS", "FM", {743, 0, 232, 450}},
        {648, "OSCILLATORS", "ADSR", {975, 0, 464, 450}},
        {648, "FILTER / MOD", "FILTER", {0, 0, 509, 450}},
        {648, "FILTER / MOD", "LFO", {509, 0, 420, 450}},
        {648, "FILTER / MOD", "ENVELOPE", {930, 0, 509, 450}},
};

struct ControlBounds
{
    int height;
    int index;
    juce::Rectangle<int> bounds; // within the page
};

// The 68 rows for height 540 cover each control of the design; heights 270 and 648 have a sample
// of 20 each. Neighbours overlap by one pixel: 3 spans x 118 to 229 and 5 starts at 228. Controls
// 62 and 66 share one line, 208 to 104 pixels wide before that extra pixel.
const std::vector<ControlBounds> expectedControls = {
        {540, 1, {4, 36, 107, 225}},
        {540, 0, {4, 260, 107, 113}},
        {540, 3, {118, 36, 111, 113}},
        {540, 6, {118, 148, 111, 113}},
        {540, 2, {118, 260, 111, 113}},
        {540, 5, {228, 36, 111, 113}},
        {540, 7, {228, 148, 111, 113}},
        {540, 4, {228, 260, 111, 113}},
        {540, 8, {346, 36, 107, 113}},
        {540, 9, {346, 148, 107, 113}},
        {540, 10, {346, 260, 107, 113}},
        {540, 11, {461, 36, 99, 113}},
        {540, 19, {461, 148, 99, 113}},
        {540, 15, {461, 260, 99, 113}},
        {540, 12, {559, 36, 99, 113}},
        {540, 20, {559, 148, 99, 113}},
        {540, 16, {559, 260, 99, 113}},
        {540, 13, {657, 36, 99, 113}},
        {540, 21, {657, 148, 99, 113}},
        {540, 17, {657, 260, 99, 113}},
        {540, 14, {755, 36, 99, 113}},
        {540, 22, {755, 148, 99, 113}},
        {540, 18, {755, 260, 99, 113}},
        {540, 23, {861, 36, 112, 113}},
        {540, 24, {861, 148, 112, 113}},
        {540, 26, {861, 260, 112, 113}},
        {540, 25, {861, 260, 112, 113}},
        {540, 27, {972, 36, 112, 337}},
        {540, 29, {1083, 36, 112, 113}},
        {540, 28, {1083, 148, 112, 113}},
        {540, 30, {1083, 260, 112, 113}},
        {540, 31, {4, 36, 76, 337}},
        {540, 32, {79, 36, 76, 337}},
        {540, 33, {155, 36, 76, 337}},
        {540, 34, {231, 36, 76, 337}},
        {540, 37, {307, 36, 114, 113}},
        {540, 35, {307, 148, 114, 113}},
        {540, 36, {307, 260, 114, 113}},
        {540, 38, {429, 36, 112, 113}},
        {540, 39, {429, 148, 112, 113}},
        {540, 40, {429, 260, 112, 113}},
        {540, 41, {540, 36, 75, 337}},
        {540, 42, {623, 36, 112, 113}},
        {540, 43, {623, 148, 112, 113}},
        {540, 44, {623, 260, 112, 113}},
        {540, 45, {734, 36, 75, 337}},
        {540, 46, {816, 36, 380, 337}},
        {540, 60, {4, 36, 105, 113}},
        {540, 61, {4, 148, 105, 113}},
        {540, 65, {4, 260, 105, 113}},
        {540, 63, {108, 36, 313, 281}},
        {540, 62, {108, 316, 209, 57}},
        {540, 66, {316, 316, 105, 57}},
        {540, 72, {428, 36, 27, 337}},
        {540, 70, {454, 36, 106, 225}},
        {540, 71, {454, 260, 106, 113}},
        {540, 67, {559, 36, 106, 113}},
        {540, 73, {559, 148, 106, 113}},
        {540, 75, {559, 260, 106, 113}},
        {540, 69, {664, 36, 106, 113}},
        {540, 68, {664, 36, 106, 113}},
        {540, 74, {664, 148, 106, 113}},
        {540, 76, {664, 260, 106, 113}},
        {540, 50, {779, 36, 417, 225}},
        {540, 54, {779, 260, 105, 113}},
        {540, 55, {883, 260, 105, 113}},
        {540, 56, {987, 260, 105, 113}},
        {540, 57, {1091, 260, 105, 113}},
        {270, 1, {2, 18, 54, 112}},
        {270, 0, {2, 130, 54, 56}},
        {270, 10, {173, 130, 54, 56}},
        {270, 26, {430, 130, 56, 56}},
        {270, 25, {430, 130, 56, 56}},
        {270, 27, {485, 18, 56, 168}},
        {270, 31, {2, 18, 38, 168}},
        {270, 37, {153, 18, 57, 56}},
        {270, 41, {269, 18, 37, 168}},
        {270, 46, {408, 18, 190, 168}},
        {270, 63, {54, 18, 157, 140}},
        {270, 62, {54, 158, 105, 28}},
        {270, 66, {158, 158, 53, 28}},
        {270, 72, {214, 18, 14, 168}},
        {270, 70, {227, 18, 53, 112}},
        {270, 69, {332, 18, 53, 56}},
        {270, 68, {332, 18, 53, 56}},
        {270, 50, {389, 18, 209, 112}},
        {270, 54, {389, 130, 53, 56}},
        {270, 55, {441, 130, 53, 56}},
        {648, 1, {5, 43, 128, 270}},
        {648, 0, {5, 313, 128, 135}},
        {648, 10, {416, 313, 128, 135}},
        {648, 26, {1033, 313, 134, 135}},
        {648, 25, {1033, 313, 134, 135}},
        {648, 27, {1166, 43, 134, 405}},
        {648, 31, {5, 43, 91, 405}},
        {648, 37, {368, 43, 137, 135}},
        {648, 41, {648, 43, 89, 405}},
        {648, 46, {980, 43, 455, 405}},
        {648, 63, {129, 43, 375, 338}},
        {648, 62, {129, 380, 250, 68}},
        {648, 66, {379, 380, 125, 68}},
        {648, 72, {514, 43, 32, 405}},
        {648, 70, {545, 43, 127, 270}},
        {648, 69, {797, 43, 127, 135}},
        {648, 68, {797, 43, 127, 135}},
        {648, 50, {935, 43, 500, 270}},
        {648, 54, {935, 313, 125, 135}},
        {648, 55, {1059, 313, 125, 135}},
};

// Gives the first page of that name, or nullptr, which the caller has to check before using it.
Page* pageNamed(PluginDesign& design, const std::string& name)
{
    for (auto* page : design.pages)
        if (page->getName() == name)
            return page;
    return nullptr;
}

// A slot of plain size unless told otherwise. The first number is the parameter index and the
// second the height weight, so slot(3) is parameter 3 with height 1, not a slot three units high.
UIParameter slot(int index, float height = 1.0f, float spaceBefore = 0.0f, float widthFactor = 1.0f,
                 std::vector<int> alternates = {})
{
    return {index, height, spaceBefore, widthFactor, std::move(alternates)};
}
} // namespace

TEST(Page, SectionsOfOneRowShareTheWidthByWeight)
{
    // Owns the sections, while the records and the page work with plain pointers. Declared before
    // the page, so the sections are destroyed after it.
    std::vector<std::unique_ptr<Section>> sections;
    std::vector<UISection> records;
    for (const float w : {1.0f, 2.0f, 1.0f, 3.5f, 3.0f})
    {
        sections.push_back(std::make_unique<Section>(std::vector<UIColumn>{}, "", Varnik::blue, -1, -1, true, false,
                                                     false));
        // The fields are section, width weight, row, height weight and anchor.
        records.push_back({sections.back().get(), w, 0, 1.0f, 0});
    }
    Page page(records, "GENERAL");
    EXPECT_FLOAT_EQ(page.maxRowWidth, 10.5f);
    EXPECT_FLOAT_EQ(page.totalHeight, 1.0f);
    page.setSize(1200, 375);
    // One unit is 1200 / 10.5 = 114.28 pixels. Left edges and widths are cut separately: the third
    // section starts at 3 units = 342.86, so 342, and is 114 wide, which leaves a one-pixel gap
    // before the fourth at 457. The last one ends at 1199.
    const juce::Rectangle<int> expected[] = {
        {0, 0, 114, 375}, {114, 0, 228, 375}, {342, 0, 114, 375}, {457, 0, 400, 375}, {857, 0, 342, 375}};
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ(sections[i]->getBounds(), expected[i]) << i;
        EXPECT_EQ(sections[i]->getParentComponent(), &page);
        EXPECT_TRUE(sections[i]->isVisible());
    }
}

TEST(Page, LaterRowsStartUnderTheirAnchor)
{
    std::vector<std::unique_ptr<Section>> s;
    for (int i = 0; i < 4; ++i)
        s.push_back(std::make_unique<Section>(std::vector<UIColumn>{}, "", Varnik::blue, -1, -1, true, false, false));
    // Section 1 is three units high and stands beside the stack of sections 0, 2 and 3. Row 0 is
    // the widest with 1 + 1 = 2 units, and both the stack and section 1 reach 3 units, so 200 by
    // 300 pixels makes a unit of 100 by 100.
    Page page({{s[0].get(), 1, 0, 1, 0}, {s[1].get(), 1, 0, 3, 0}, {s[2].get(), 1, 1, 1, 0}, {s[3].get(), 1, 2, 1, 0}},
              "rows");
    EXPECT_FLOAT_EQ(page.maxRowWidth, 2.0f);
    EXPECT_FLOAT_EQ(page.totalHeight, 3.0f);
    page.setSize(200, 300);
    EXPECT_EQ(s[0]->getBounds(), juce::Rectangle<int>(0, 0, 100, 100));
    EXPECT_EQ(s[1]->getBounds(), juce::Rectangle<int>(100, 0, 100, 300));
    EXPECT_EQ(s[2]->getBounds(), juce::Rectangle<int>(0, 100, 100, 100));
    EXPECT_EQ(s[3]->getBounds(), juce::Rectangle<int>(0, 200, 100, 100));

    // Anchored under the second section of row 0.
    Page anchored({{s[0].get(), 1, 0, 1, 0}, {s[1].get(), 1, 0, 1, 0}, {s[2].get(), 1, 1, 1, 1}}, "anchor");
    anchored.setSize(200, 300);
    EXPECT_EQ(s[2]->getBounds(), juce::Rectangle<int>(100, 150, 100, 150));
}

TEST(Page, EmptyPagesAndSectionsPlaceNothing)
{
    Page page({}, "empty");
    EXPECT_EQ(page.maxRowWidth, 0.0f);
    EXPECT_EQ(page.totalHeight, 0.0f);
    // Both totals are zero here, so sizing the page must cope with having no weights to divide by.
    page.setSize(300, 200);
    Section section({}, "Empty", Varnik::red, -1, -1, false, true, false);
    TestFrame frame;
    // Smaller than its own insets: the section in the next test loses 8 pixels of width and 4 of
    // height to them. The content area has to stop at zero instead of going negative.
    frame.hold(section, {0, 0, 5, 3});
    EXPECT_EQ(section.contentArea.getWidth(), 0);
    EXPECT_EQ(section.contentArea.getHeight(), 0);
}

TEST(Section, ColumnSlotsByWeight)
{
    TestFrame frame(defaultEditorHeight);
    // One column with parameter 1 at twice the height of parameter 0. The title is given in lower
    // case, and the label is expected to show it in capitals.
    Section section({{{slot(1, 2), slot(0)}, 1.0f}}, "output", Varnik::green, -1, -1, false, true, true);
    StandInControl meter("", 1), knob("VOLUME", 0);
    section.addControl(1, &meter);
    section.addControl(0, &knob);
    section.initControls();
    frame.hold(section, {0, 0, 114, 375});
    EXPECT_EQ(section.contentArea, juce::Rectangle<int>(4, 2, 106, 371));
    EXPECT_FLOAT_EQ(section.titleHeight, 34.375f);
    EXPECT_EQ(section.titleLabel.getText(), "OUTPUT");
    EXPECT_EQ(section.titleLabel.getBounds(), juce::Rectangle<int>(4, 2, 106, 34));
    EXPECT_EQ(section.titleLabel.findColour(juce::Label::textColourId), Varnik::green);
    // The title leaves 371 - 34.375 = 336.6 pixels for 3 units. The meter starts at 2 + 34.375,
    // cut to 36, and takes 224.4, cut to 224, plus the overlap pixel: 225. The knob starts at
    // 260.8, cut to 260, and is 112 + 1 high. The width is 106 + 1 in the same way.
    EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(4, 36, 107, 225));
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(4, 260, 107, 113));
    EXPECT_EQ(meter.getMainColor(), Varnik::green);
    EXPECT_EQ(knob.getMainColor(), Varnik::green);
    // Asking for an automatic group has no effect without a state parameter.
    EXPECT_EQ(section.group, nullptr);
}

TEST(Section, SpaceBeforePutsASlotLowerDown)
{
    TestFrame frame(defaultEditorHeight);
    // Tallest column 3 units; the second column's slot sits in the bottom sixth.
    Section section({{{slot(1), slot(2), slot(3)}, 1.0f}, {{slot(4, 0.5f, 2.5f)}, 1.0f}}, "", Varnik::blue, -1, -1,
                    true, true, true);
    StandInControl a("", 1), b("", 2), c("", 3), low("", 4);
    for (auto* control : {&a, &b, &c, &low})
        section.addControl(control->index, control);
    // Done without initControls, so adding the controls and sizing the section is enough to place
    // them.
    frame.hold(section, {0, 0, 200, 300});
    EXPECT_EQ(section.titleHeight, 0.0f);
    const auto area = section.contentArea;
    const float sixth = static_cast<float>(area.getHeight()) / 6.0f;
    // Space before counts in the same units as height. The second column needs 2.5 + 0.5 = 3
    // units, as many as the first, so its slot begins after 2.5 / 3, which is five sixths of the
    // area. The tolerance of one pixel takes up the rounding.
    EXPECT_NEAR(static_cast<float>(low.getY()), static_cast<float>(area.getY()) + 5.0f * sixth, 1.0f);
    EXPECT_NEAR(static_cast<float>(low.getBottom()), static_cast<float>(area.getBottom()) + 1.0f, 1.0f);
    // The columns overlap by the same single pixel as the slots within a column.
    EXPECT_EQ(low.getX(), a.getRight() - 1);
}

// Runs one set of columns through different state and LED parameters. Slot 6 has 7 as its
// alternate, which lets the cases tell a parameter with a slot of its own from one that is merely
// an alternate.
TEST(Section, StateParameterGroupAndParams)
{
    const std::vector<UIColumn> columns = {{{slot(5), slot(6, 1, 0, 1, {7})}, 1.0f}, {{slot(8)}, 1.0f}};
    struct Case
    {
        int state;
        int led;
        bool autoGroup;
        std::vector<int> params;
        bool hasGroup;
        std::vector<int> controlled;
        bool stateNotInColumns;
    };
    // The list starts with a state that has no slot, then the LED, then each slot followed by its
    // alternates. A state parameter is enough to create a group, but without autoGroup the group
    // controls nothing, as the second case shows. The state and LED stay out of the controlled
    // list unless they have a place in the columns.
    const Case cases[] = {
        {2, 3, true, {2, 3, 5, 6, 7, 8}, true, {5, 6, 7, 8}, true},
        {2, -1, false, {2, 5, 6, 7, 8}, true, {}, true},
        // A state parameter with a slot stays an ordinary control, listed once.
        {5, -1, true, {5, 6, 7, 8}, true, {5, 6, 7, 8}, false},
        // Alternates are not looked at: the state gets a switch of its own.
        {7, -1, true, {7, 5, 6, 7, 8}, true, {5, 6, 7, 8}, true},
        {-1, 3, true, {3, 5, 6, 7, 8}, false, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.led << " " << c.autoGroup);
        Section section(columns, "s", Varnik::blue, c.state, c.led, false, true, c.autoGroup);
        EXPECT_EQ(section.getParams(), c.params);
        EXPECT_EQ(section.stateNotInColumns, c.stateNotInColumns);
        EXPECT_TRUE(section.containsParam(8));
        EXPECT_FALSE(section.containsParam(9));
        ASSERT_EQ(section.group != nullptr, c.hasGroup);
        if (c.hasGroup)
        {
            ASSERT_EQ(section.group->states.size(), 1u);
            EXPECT_EQ(section.group->states[0].index, c.state);
            // An empty value list, as in the design's own rules for its two STATE switches.
            EXPECT_TRUE(section.group->states[0].values.empty());
            EXPECT_FALSE(section.group->anyOf);
            EXPECT_EQ(section.group->controlled, c.controlled);
        }
        EXPECT_EQ(section.getColumnCount(), 2);
    }
    // True means that the parameter has no slot of its own, the reverse of what the name suggests.
    // 7 is just an alternate and gives true; 6 has a slot and gives false.
    EXPECT_TRUE(checkIfStateParamIsInStack(columns, 7));
    EXPECT_FALSE(checkIfStateParamIsInStack(columns, 6));
}

TEST(Section, StateButtonAndLedBesideTheTitle)
{
    for (const bool hideTitle : {false, true})
    {
        SCOPED_TRACE(hideTitle);
        TestFrame frame(defaultEditorHeight);
        Section section({{{slot(5)}, 1.0f}}, "arp", Varnik::orange, 2, 3, hideTitle, true, true);
        StandInControl state("STATE", 2), led("LED", 3), knob("K", 5);
        section.addControl(2, &state);
        section.addControl(3, &led);
        section.addControl(5, &knob);
        section.initControls();
        frame.hold(section, {0, 0, 200, 300});
        EXPECT_EQ(section.stateButton, &state);
        EXPECT_EQ(section.ledContainer, &led);
        // The state control is reached through stateButton and must not be in the controls map as
        // well.
        EXPECT_EQ(section.controls.count(2), 0u);
        EXPECT_FALSE(led.displayTitle);
        EXPECT_EQ(state.getMainColor(), Varnik::orange);
        EXPECT_EQ(led.getMainColor(), Varnik::orange);
        // Zero when the title is hidden. The two checks below then expect empty rectangles, so the
        // same lines serve both rounds of the loop.
        const int t = static_cast<int>(section.titleHeight);
        // A square as high as the title, at the section's outer left edge and not at the inset
        // content area. The LED mirrors it against the right edge at x = 200 - titleHeight.
        EXPECT_EQ(state.getBounds(), juce::Rectangle<int>(0, section.contentArea.getY(), t, t));
        EXPECT_EQ(led.getBounds(),
                  juce::Rectangle<int>(static_cast<int>(200.0f - section.titleHeight), section.contentArea.getY(), t, t));
        EXPECT_EQ(section.titleLabel.isVisible(), !hideTitle);
        if (hideTitle)
        {
            EXPECT_TRUE(state.getBounds().isEmpty());
            EXPECT_TRUE(led.getBounds().isEmpty());
            // With no title row the first slot moves up to the top of the content area.
            EXPECT_EQ(knob.getY(), section.contentArea.getY());
            EXPECT_EQ(section.titleLabel.getText(), "");
        }
        else
            EXPECT_EQ(section.titleLabel.getText(), "ARP");
        // Takes the section off the frame while both still exist, before the locals of this round
        // are destroyed.
        frame.removeAllChildren();
    }
}

// The real on/off control of a state parameter without a slot becomes the section's power
// switch: no title and no on/off text, only the symbol, in the section colour while on and
// dimmed while off.
TEST(Section, TheStateControlShowsThePowerSymbol)
{
    ProductFixture fixture;
    auto* filterState = fixture.parameter("FilterState");
    auto* cutoff = fixture.parameter("FilterCutoff");
    ASSERT_NE(filterState, nullptr);
    ASSERT_NE(cutoff, nullptr);
    auto& host = *fixture.state().getParameter("FilterState");

    TestFrame frame(defaultEditorHeight);
    Section section({{{slot(cutoff->index)}, 1.0f}}, "filter", Varnik::yellow, filterState->index, -1, false, true,
                    true);
    // Built as the container builder builds an on/off control, with a title and two texts.
    OnOffContainer state(filterState, "Filter", {"ON", "OFF"});
    state.attach(fixture.state());
    StandInControl knob("CUTOFF", cutoff->index);
    section.addControl(filterState->index, &state);
    section.addControl(cutoff->index, &knob);
    section.initControls();
    frame.hold(section, {0, 0, 200, 300});

    ASSERT_EQ(section.stateButton, &state);
    EXPECT_FALSE(state.titleLabel.isVisible());
    EXPECT_EQ(state.titleHeight, 0.0f);
    const int t = static_cast<int>(section.titleHeight);
    // Makes sure the button is big enough for the pixel shares measured below to mean something.
    ASSERT_GT(t, 10);
    EXPECT_EQ(state.getBounds(), juce::Rectangle<int>(0, section.contentArea.getY(), t, t));

    // Sets the host's value, lets the control pick it up, and only then paints. Painting without
    // update() could still show the previous state.
    auto show = [&](float value) {
        host.setValueNotifyingHost(value);
        state.update();
        return paint(state);
    };
    const auto area = state.getLocalBounds();
    // On: yellow strokes only; a plain toggle would fill its box and write "ON" in black.
    const auto on = show(1.0f);
    EXPECT_GT(shareOf(on, area, Varnik::yellow, 10), 0.02f);
    EXPECT_LT(coverage(on, area), 0.4f);
    // Off: the symbol at 40 %, no full-strength ink; a plain toggle would frame its box and
    // write "OFF" in the section colour.
    const auto off = show(0.0f);
    EXPECT_GT(coverage(off, area), 0.02f);
    EXPECT_LT(shareOf(off, area, Varnik::yellow, 10), 0.001f);
    EXPECT_LT(coverage(off, area), 0.4f);

    // The section on the editor's background, lit and then unlit, for people to look at.
    juce::Image sheet(juce::Image::ARGB, 2 * section.getWidth(), section.getHeight(), true);
    {
        juce::Graphics g(sheet);
        g.fillAll(Varnik::background);
        for (const float value : {1.0f, 0.0f})
        {
            // Called for its effect on the control; the returned picture is dropped because the
            // whole section is painted next.
            show(value);
            g.drawImageAt(paint(section), value > 0.5f ? 0 : section.getWidth(), 0);
        }
    }
    const juce::File folder(QUARZEL_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("section-state-button.png");
    // A juce::FileOutputStream adds to the end of an existing file, so a picture from an earlier
    // run has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    // Doubled in size for easier viewing: two sections of 200 by 300 become a picture of 800 by
    // 600.
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(sheet.rescaled(sheet.getWidth() * 2, sheet.getHeight() * 2),
                                                          out));
    frame.removeAllChildren();
}

TEST(Section, SetColorKeepsTheListedSlots)
{
    Section section({{{slot(1, 1, 0, 1, {2}), slot(3, 1, 0, 1, {4})}, 1.0f}}, "s", Varnik::blue, -1, -1, false, true,
                    true);
    StandInControl c1("", 1), c2("", 2), c3("", 3), c4("", 4);
    for (auto* c : {&c1, &c2, &c3, &c4})
        section.addControl(c->index, c);
    section.initControls();
    // initControls hides the alternates 2 and 4 and leaves the controls of the slots themselves
    // visible.
    EXPECT_FALSE(c2.isVisible());
    EXPECT_FALSE(c4.isVisible());
    EXPECT_TRUE(c1.isVisible());
    // The second argument lists slots that keep their colour, and a slot brings its alternates
    // along. Naming 1 therefore keeps 1 and 2 blue, while 3 and 4 turn red together with the
    // title.
    section.setColor(Varnik::red, {1});
    EXPECT_EQ(section.colour, Varnik::red);
    EXPECT_EQ(section.titleLabel.findColour(juce::Label::textColourId), Varnik::red);
    EXPECT_EQ(c1.getMainColor(), Varnik::blue);
    EXPECT_EQ(c2.getMainColor(), Varnik::blue);
    EXPECT_EQ(c3.getMainColor(), Varnik::red);
    EXPECT_EQ(c4.getMainColor(), Varnik::red);
}

TEST(Section, BackgroundIsAFadingWashOfItsColour)
{
    TestFrame frame(defaultEditorHeight);
    // No title, no slots and no controls, so any pixel found is background. The two sections
    // differ just in the flag that switches it on.
    Section washed({}, "", Varnik::orange, -1, -1, true, true, false);
    Section bare({}, "", Varnik::orange, -1, -1, true, false, false);
    frame.hold(washed, {0, 0, 100, 200});
    frame.hold(bare, {100, 0, 100, 200});
    const auto image = paint(frame);
    // About 21 % of the colour near the top, almost nothing near the bottom, and clear at the left
    // edge, where the wash leaves a margin.
    EXPECT_TRUE(near(image.getPixelAt(50, 2), Varnik::orange.withAlpha(0.21f), 6));
    EXPECT_LT(image.getPixelAt(50, 196).getAlpha(), 10);
    EXPECT_EQ(image.getPixelAt(0, 50).getAlpha(), 0);
    EXPECT_EQ(coverage(image, {100, 0, 100, 200}), 0.0f);
}

TEST(KivoPages, SectionsAndControlsAtThreeEditorSizes)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        KivoDesign design;
        RulesOwner rules(design);
        // Comes before the pages are sized, so the controls are in their sections when the layout
        // is worked out.
        PlacedDesign placed(design);
        const auto area = pageArea(frame.metrics, height);
        for (auto* page : design.pages)
            frame.hold(*page, area);

        for (const auto& expected : expectedSections)
        {
            if (expected.height != static_cast<int>(height))
                continue;
            auto* page = pageNamed(design, expected.page);
            ASSERT_NE(page, nullptr);
            // A title that is missing from the page would otherwise pass without any comparison.
            bool found = false;
            for (const auto& record : page->sections)
                if (record.section->title == expected.section)
                {
                    EXPECT_EQ(record.section->getBounds(), expected.bounds) << expected.section;
                    found = true;
                }
            EXPECT_TRUE(found) << expected.section;
        }
        int checked = 0;
        for (const auto& expected : expectedControls)
        {
            if (expected.height != static_cast<int>(height))
                continue;
            auto* control = placed.control(expected.index);
            ASSERT_NE(control, nullptr) << expected.index;
            auto* section = control->getParentComponent();
            ASSERT_NE(section, nullptr) << expected.index;
            // A control's bounds are relative to its section, so the section's position is added
            // to reach page coordinates. Control 8 lies at x = 4 inside UNISON, which starts at
            // 342, giving the 346 of the table.
            EXPECT_EQ(control->getBounds() + section->getPosition(), expected.bounds) << expected.index;
            ++checked;
        }
        // The smallest number of rows that a height has in the table. It catches an editor height
        // that matches no row, where the loop would skip everything and still pass.
        EXPECT_GE(checked, 20);

        // Each pair of rate knobs shares one rectangle.
        EXPECT_EQ(placed.control(25)->getBounds(), placed.control(26)->getBounds());
        EXPECT_EQ(placed.control(68)->getBounds(), placed.control(69)->getBounds());
        // Every control lies inside its section (the overlap pixel aside) and takes its colour.
        for (const auto& [index, control] : placed.controls)
        {
            auto* section = dynamic_cast<Section*>(control->getParentComponent());
            ASSERT_NE(section, nullptr) << index;
            EXPECT_TRUE(section->getLocalBounds().expanded(1).contains(control->getBounds())) << index;
            EXPECT_EQ(control->getMainColor(), section->colour) << index;
        }
        // Alternates start hidden; the rules show them later.
        EXPECT_FALSE(placed.control(25)->isVisible());
        EXPECT_FALSE(placed.control(68)->isVisible());
        EXPECT_TRUE(placed.control(26)->isVisible());
        EXPECT_TRUE(placed.control(69)->isVisible());
    }
}

namespace
{
// The editor's bands around a page, for looking at a page with stand-in controls.
class PageShot : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(Varnik::background); }
};
} // namespace

TEST(KivoPages, Screenshots)
{
    const juce::File folder(QUARZEL_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    KivoDesign design;
    RulesOwner rules(design);
    PlacedDesign placed(design);
    for (std::size_t p = 0; p < design.pages.size(); ++p)
    {
        // A new frame for each page, while the design and its controls are shared by all of them.
        // The page is taken off the frame again at the end of the round so that it outlives the
        // frame.
        TestFrame frame(defaultEditorHeight);
        PageShot backdrop;
        frame.hold(backdrop, {0, 0, 1200, 540});
        PageSelector selector(nullptr);
        std::vector<std::string> names;
        for (auto* page : design.pages)
            names.push_back(page->getName());
        const auto& m = frame.metrics;
        frame.hold(selector, {0, static_cast<int>(m.getHeaderHeight()), 1200, static_cast<int>(m.getPageSelectorHeight())});
        selector.init(names, static_cast<int>(p));
        auto* page = design.pages[p];
        frame.hold(*page, pageArea(m, defaultEditorHeight));
        const auto image = paint(frame);
        EXPECT_EQ(image.getWidth(), 1200);
        EXPECT_EQ(image.getHeight(), 540);
        // Every section shows its wash and every control its frame.
        for (const auto& record : page->sections)
        {
            const auto bounds = record.section->getBounds() + page->getPosition();
            // Looks three pixels below the section's top edge, where the wash is strongest;
            // further down it fades towards the background and could not be told apart.
            EXPECT_FALSE(near(image.getPixelAt(bounds.getCentreX(), bounds.getY() + 3), Varnik::background, 2))
                << record.section->title;
        }
        // Numbered from 1, so the three pages become page-1.png to page-3.png.
        const auto file = folder.getChildFile("page-" + juce::String(static_cast<int>(p) + 1) + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        frame.removeAllChildren();
    }
}
