// The category tags: placement in rows and in one row, what toggling reports, and the silent
// selection and highlighting the owners use.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "UI/Overlays/Browser/CategoriesSelector.h"

using namespace quarzel::browser_test;

namespace
{
// Keeps each report as one comma-joined string, so a test can compare the number, order and
// content of the reports in a single check.
struct SelectionRecorder : CategoriesSelectorDelegate
{
    void onSelectedCategoriesChanged(std::vector<juce::String> categories) override { reports.push_back(joined(categories)); }
    std::vector<juce::String> reports;
};

// Positions and widths are shares of the selector's width, so one table serves for every width
// tried.
struct Placement
{
    const char* tag;
    int row;
    float x;     // share of the width
    float width; // share of the width
};

TEST(CategoriesSelector, SevenDesignTagsFallIntoThreeCentredRowsAtAnyWidth)
{
    // A tag counts as its text length plus one, and a row holds 25.5 such units. ARPEGGIATOR, BASS
    // and DRUM take 12 + 5 + 5 = 22, so the row starts at (25.5 - 22) / 2 / 25.5 = 0.0686.
    // EXPERIMENTAL would bring that row to 35, so it wraps. The second row is also at 22, and MPE
    // would make it 26, so MPE stands alone at (25.5 - 4) / 2 / 25.5 = 0.4216.
    const Placement expected[] = {
        {"ARPEGGIATOR", 0, 0.0686f, 12 / 25.5f}, {"BASS", 0, 0.0686f + 12 / 25.5f, 5 / 25.5f},
        {"DRUM", 0, 0.0686f + 17 / 25.5f, 5 / 25.5f}, {"EXPERIMENTAL", 1, 0.0686f, 13 / 25.5f},
        {"FXS", 1, 0.0686f + 13 / 25.5f, 4 / 25.5f}, {"LEAD", 1, 0.0686f + 17 / 25.5f, 5 / 25.5f},
        {"MPE", 2, 0.4216f, 4 / 25.5f},
    };
    for (const float width : {120.0f, 333.0f, 1000.0f})
    {
        CategoriesSelector selector;
        selector.setCategories(designCategories);
        ASSERT_EQ(selector.processButtonPositions(width), 3) << width;
        // Flattens the rows in order, so that index i matches both the expected table and the
        // order of the categories.
        std::vector<CategoriesSelector::TagButton> placed;
        for (const auto& row : selector.rows)
            placed.insert(placed.end(), row.tagButtons.begin(), row.tagButtons.end());
        ASSERT_EQ(placed.size(), std::size(expected));
        for (size_t i = 0; i < placed.size(); ++i)
        {
            EXPECT_EQ(placed[i].button->getButtonText(), expected[i].tag);
            EXPECT_EQ(placed[i].row, static_cast<float>(expected[i].row)) << expected[i].tag;
            EXPECT_NEAR(placed[i].x / width, expected[i].x, 1e-4f) << expected[i].tag << " at " << width;
            EXPECT_NEAR(placed[i].width / width, expected[i].width, 1e-5f) << expected[i].tag;
        }

        // The rows share the height; each tag is as tall as its row.
        selector.setBounds(0, 0, static_cast<int>(width), 90);
        // MPE is in the third of three rows: 90 / 3 = 30 high, starting at 60. Position and width
        // are truncated to whole pixels.
        EXPECT_EQ(selector.toggleButtons[6]->getBounds(),
                  juce::Rectangle<int>(static_cast<int>(placed[6].x), 60, static_cast<int>(placed[6].width), 30));
    }
}

TEST(CategoriesSelector, OneRowSharesTheWidthByTextLengthFromTheLeftEdge)
{
    CategoriesSelector selector;
    // Set before the tags are placed, since the placement below depends on it.
    selector.singleRow = true;
    selector.setCategories(designCategories);
    ASSERT_EQ(selector.processButtonPositions(480.0f), 1);
    // The shares are text lengths plus one and add up to 48, so at a width of 480 one unit is 10
    // pixels and the tags fill the row without a margin.
    const float shares[] = {12, 5, 5, 13, 4, 5, 4};
    float x = 0.0f;
    const auto& tags = selector.rows[0].tagButtons;
    ASSERT_EQ(tags.size(), 7u);
    for (size_t i = 0; i < tags.size(); ++i)
    {
        EXPECT_NEAR(tags[i].x, x, 1e-3f);
        EXPECT_NEAR(tags[i].width, shares[i] * 10.0f, 1e-3f);
        x += shares[i] * 10.0f;
    }
}

TEST(CategoriesSelector, WithoutTagsThereAreNoRows)
{
    CategoriesSelector selector;
    EXPECT_EQ(selector.processButtonPositions(300.0f), 0);
    // Laying out with no rows must also work, although the height is shared out among the rows.
    selector.setBounds(0, 0, 300, 60);
    EXPECT_TRUE(selector.rows.empty());
}

TEST(CategoriesSelector, ALongTagGetsARowOfItsOwnAndNoEmptyRowBeforeIt)
{
    CategoriesSelector selector;
    // The first tag counts 32 characters plus one, more than the 25.5 units of a row. It must
    // still be placed, and BASS then wraps to the second row.
    selector.setCategories({"An extraordinarily long category", "Bass"});
    ASSERT_EQ(selector.processButtonPositions(100.0f), 2);
    EXPECT_EQ(selector.rows[0].tagButtons.size(), 1u);
    EXPECT_EQ(selector.rows[1].tagButtons[0].button->getButtonText(), "BASS");
}

TEST(CategoriesSelector, TogglingReportsTheSelectionInTheOrderSwitchedOn)
{
    TestFrame frame;
    Mouse mouse(frame);
    CategoriesSelector selector;
    SelectionRecorder recorder;
    selector.delegate = &recorder;
    selector.setCategories(designCategories);
    // Rows are computed before the selector gets its bounds in the frame, so the tags have an area
    // to click.
    selector.processButtonPositions(300.0f);
    frame.hold(selector, {0, 0, 300, 90});
    frame.enableMouse();
    auto click = [&](int i) {
        auto& tag = *selector.toggleButtons[static_cast<size_t>(i)];
        mouse.click(tag, tag.getLocalBounds().getCentre().toFloat());
    };
    // Arpeggiator on, Lead on, Arpeggiator off. The last report shows that switching off removes
    // just that entry and leaves the rest in order. Reports are in lower case, although the
    // categories were given capitalised and the buttons show capitals.
    click(0);
    click(5);
    click(0);
    EXPECT_EQ(recorder.reports, (std::vector<juce::String>{"arpeggiator", "arpeggiator,lead", "lead"}));
    EXPECT_EQ(selector.selectedCategories, std::vector<juce::String>{"lead"});
    // Detached while the frame and the selector are both still alive.
    frame.removeChildComponent(&selector);
}

TEST(CategoriesSelector, SelectingIsSilentAndHighlightingKeepsTheToggles)
{
    CategoriesSelector selector;
    SelectionRecorder recorder;
    selector.delegate = &recorder;
    selector.setCategories(designCategories);
    // The unknown name has no tag to switch on, yet it stays in the selection, as the last check
    // of this block shows.
    selector.selectCategories({"bass", "mpe", "nothing like it"});
    EXPECT_TRUE(recorder.reports.empty());
    std::vector<bool> on;
    for (auto& tag : selector.toggleButtons)
        on.push_back(tag->getToggleState());
    EXPECT_EQ(on, (std::vector<bool>{false, true, false, false, false, false, true}));
    EXPECT_EQ(selector.selectedCategories, (std::vector<juce::String>{"bass", "mpe", "nothing like it"}));

    // The sets overlap on purpose: Bass is toggled and highlighted, Drum highlighted but not
    // toggled, Mpe toggled but not highlighted. Mixing up the two states would fail on at least
    // one of them.
    selector.highlightCategories({"bass", "drum"});
    for (size_t i = 0; i < selector.toggleButtons.size(); ++i)
    {
        auto& tag = *selector.toggleButtons[i];
        EXPECT_EQ(tag.getToggleState(), on[i]);
        const bool ringed = i == 1 || i == 2;
        // The highlight is read from the off-state text colour: white for a highlighted tag,
        // transparent for the others.
        EXPECT_EQ(tag.findColour(juce::TextButton::textColourOffId),
                  ringed ? juce::Colours::white : juce::Colours::transparentBlack)
            << tag.getButtonText();
    }
}
} // namespace
