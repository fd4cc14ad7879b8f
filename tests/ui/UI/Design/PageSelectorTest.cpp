/*
 * Checks a strip of page buttons: where they are placed, which one is on, what reaches the
 * delegate and how the tabs are painted. The tests give a selector its size, call init with three
 * names and a selected index, then read its public buttons and look-and-feel. Clicks go through a
 * frame and a simulated mouse, while a recording delegate collects the reported indices. The
 * selection lives in the buttons' toggle states and reports travel separately, so the two are
 * compared on their own.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/PageSelector.h"

using namespace quarzel::ui_test;

namespace
{
// Keeps indices in arrival order, duplicates included, so comparing the list shows a missing,
// extra or misordered report.
struct RecordingPages : PageSelectorDelegate
{
    void onPageSelected(int index) override { reports.push_back(index); }
    std::vector<int> reports;
};

const std::vector<std::string> pageNames = {"GENERAL", "OSCILLATORS", "FILTER / MOD"};

// Reads the toggles in button order, so one comparison covers the selected button and those that
// must be off.
std::vector<bool> states(const PageSelector& selector)
{
    std::vector<bool> on;
    for (const auto& button : selector.buttons)
        on.push_back(button->getToggleState());
    return on;
}
} // namespace

TEST(PageSelector, ButtonsOfEqualWidth)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        std::vector<juce::Rectangle<int>> buttons;
    };
    // The expected numbers leave a one-pixel margin and divide the rest by three, rounding down:
    // (1200 - 2) / 3 gives 399, so tabs start at 1, 400 and 799 and one pixel stays over at the
    // right. The 2 by 1 case has no room inside the margin, and its sizes must stop at zero
    // instead of going negative.
    const Case cases[] = {
        {{0, 0, 1200, 37}, {{1, 1, 399, 35}, {400, 1, 399, 35}, {799, 1, 399, 35}}},
        {{0, 0, 600, 18}, {{1, 1, 199, 16}, {200, 1, 199, 16}, {399, 1, 199, 16}}},
        {{0, 0, 2, 1}, {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounds.toString());
        PageSelector selector(nullptr);
        selector.setBounds(c.bounds);
        // The size is already set, so init has to place the new buttons itself; no later resize
        // would do it.
        selector.init(pageNames, 1);
        ASSERT_EQ(selector.buttons.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(selector.buttons[i]->getBounds(), c.buttons[i]) << i;
            EXPECT_EQ(selector.buttons[i]->getButtonText(), juce::String(pageNames[i]));
            EXPECT_EQ(selector.buttons[i]->getRadioGroupId(), 1);
            EXPECT_EQ(&selector.buttons[i]->getLookAndFeel(), &selector.lookAndFeel);
        }
        EXPECT_EQ(states(selector), (std::vector<bool>{false, true, false}));
    }
    // Nothing to place before init.
    PageSelector empty(nullptr);
    empty.setSize(300, 20);
    EXPECT_EQ(empty.getNumChildComponents(), 0);
}

TEST(PageSelector, SelectionOutsideTheNamesLeavesEveryButtonOff)
{
    // -1 lies below the range, 3 is the first index past the three names, and 10 is well beyond.
    for (const int selected : {-1, 3, 10})
    {
        RecordingPages pages;
        PageSelector selector(&pages);
        selector.init(pageNames, selected);
        EXPECT_EQ(states(selector), (std::vector<bool>{false, false, false})) << selected;
        EXPECT_TRUE(pages.reports.empty());
    }
}

TEST(PageSelector, EveryClickReportsItsPageOnce)
{
    TestFrame frame;
    RecordingPages pages;
    PageSelector selector(&pages);
    frame.hold(selector, {0, 52, 1200, 37});
    selector.init(pageNames, 1);
    frame.enableMouse();
    Mouse mouse(frame);

    const struct
    {
        int click;
        std::vector<bool> on;
    } steps[] = {{0, {true, false, false}},
                 {2, {false, false, true}},
                 // Already on: stays on and still reports.
                 {2, {false, false, true}},
                 {1, {false, true, false}}};
    // Grows by one index per click. Comparing the full list each time also shows that init with
    // page 1 reported nothing and that the button switching off adds no report of its own.
    std::vector<int> expected;
    for (const auto& step : steps)
    {
        auto& button = *selector.buttons[static_cast<std::size_t>(step.click)];
        mouse.click(button, button.getLocalBounds().getCentre().toFloat());
        expected.push_back(step.click);
        EXPECT_EQ(pages.reports, expected);
        EXPECT_EQ(states(selector), step.on);
    }

    // updateState only reports.
    selector.updateState(0);
    expected.push_back(0);
    EXPECT_EQ(pages.reports, expected);
    // Page 1 is still on from the last click, although 0 was just reported.
    EXPECT_EQ(states(selector), (std::vector<bool>{false, true, false}));
}

TEST(PageSelector, WithoutDelegateClicksOnlySwitchButtons)
{
    TestFrame frame;
    PageSelector selector(nullptr);
    frame.hold(selector, {0, 0, 600, 20});
    selector.init(pageNames, 0);
    frame.enableMouse();
    Mouse mouse(frame);
    auto& last = *selector.buttons[2];
    mouse.click(last, last.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ(states(selector), (std::vector<bool>{false, false, true}));
    // With a null delegate there is nobody to tell, and the toggles must stay as the click left
    // them.
    selector.updateState(1);
    EXPECT_EQ(states(selector), (std::vector<bool>{false, false, true}));
}

TEST(PageSelector, SelectedTabIsLightTheOthersAreDark)
{
    TestFrame frame(defaultEditorHeight);
    PageSelector selector(nullptr);
    frame.hold(selector, {0, 0, 1200, 37});
    selector.init(pageNames, 0);
    const auto& look = selector.lookAndFeel;
    EXPECT_TRUE(look.useCustomColors);
    EXPECT_EQ(look.onFillColor, Varnik::white);
    EXPECT_EQ(look.onTextColor, Varnik::background);
    EXPECT_EQ(look.offFillColor, Varnik::blue);
    EXPECT_EQ(look.offTextColor, juce::Colours::white);
    EXPECT_TRUE(look.useGradient);
    EXPECT_FALSE(look.drawFrame);
    EXPECT_FALSE(look.forceSquare);
    EXPECT_TRUE(look.largeFont);

    const auto image = paint(frame);
    // A corner of the selected tab is white; the others carry the blue wash, darker at the top.
    EXPECT_TRUE(near(image.getPixelAt(5, 4), Varnik::white, 2));
    // The second tab starts at x = 400, so 405 samples it just inside its left edge, near the top
    // and near the bottom.
    const auto top = image.getPixelAt(405, 3), bottom = image.getPixelAt(405, 33);
    // The wash must have some alpha, or comparing brightness would say nothing about it.
    EXPECT_GT(bottom.getAlpha(), 0);
    EXPECT_GT(bottom.getBrightness(), top.getBrightness());
    EXPECT_LT(bottom.getAlpha(), 80);
    EXPECT_FALSE(near(image.getPixelAt(405, 33), Varnik::white, 30));
}
