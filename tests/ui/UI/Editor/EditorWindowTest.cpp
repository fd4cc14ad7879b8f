// The product editor as the host opens it: size from the display, resize limits, size and page
// kept while the instance lives, the pages with their sections, the controls in place and
// coloured by their sections.

#include <thread>

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/Filter/FilterContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Overlays/ControlEditorOverlay.h"
#include "UI/PageSelector.h"
#include "UI/Performance/PerformanceView.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
// Opens the product editor through the harness and checks its geometry, its pages and how its
// controls are set up. Each test builds its own harness, and so its own processor, which is where
// the size and page outlive a closed editor. Layout is checked in whole pixels at the default 1200
// x 540 and after resizing. Sections and controls are compared with the design's settings, and the
// filter display is followed both from opening and under writes from another thread.
struct SizeCase
{
    float displayWidth;
    int width;
    int height;
};

class EditorDefaultSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(EditorDefaultSize, FollowsTheDisplayWidth)
{
    // The width goes in through the constructor because the editor sizes itself by it while
    // opening.
    EditorHarness h(GetParam().displayWidth);
    auto& editor = h.open();
    EXPECT_EQ(editor.getWidth(), GetParam().width);
    EXPECT_EQ(editor.getHeight(), GetParam().height);
    // Opening is enough to mark the size as saved; the user need not have resized anything.
    EXPECT_TRUE(h.processor->hasSavedSize);
}

// The rows fit 80 % of the display width with 1200 as the ceiling: 1300 gives 1040, 1500 gives
// exactly 1200, and 2560 would give 2048 but stops at 1200. A width of 0 falls back to 1200.
// Heights are 9/20 of the width, so 1040 gives 468.
INSTANTIATE_TEST_SUITE_P(Displays, EditorDefaultSize,
                         ::testing::Values(SizeCase{2560.0f, 1200, 540}, SizeCase{1300.0f, 1040, 468},
                                           SizeCase{1500.0f, 1200, 540}, SizeCase{0.0f, 1200, 540}));

TEST(EditorWindow, OnlyTheCornerResizesWithinTheLimitsKeepingTheProportions)
{
    EditorHarness h;
    auto& editor = h.open();
    EXPECT_FALSE(editor.isResizable()) << "the host may not resize";
    ASSERT_NE(editor.resizableCorner, nullptr);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // The limits are 0.5 and 1.2 times the default 1200 x 540, so both ends keep the 20:9 shape.
    EXPECT_EQ(constrainer->getMinimumWidth(), 600);
    EXPECT_EQ(constrainer->getMinimumHeight(), 270);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1440);
    EXPECT_EQ(constrainer->getMaximumHeight(), 648);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 20.0 / 9.0);

    // The first request is below both minimums and the second above both maximums, so each lands
    // on a limit. The third is within range and already 20:9 (900 x 9 / 20 = 405), so it has to
    // come through unchanged.
    for (auto [asked, expectedWidth, expectedHeight] :
         {std::tuple{juce::Rectangle<int>(0, 0, 100, 100), 600, 270}, std::tuple{juce::Rectangle<int>(0, 0, 3000, 3000), 1440, 648},
          std::tuple{juce::Rectangle<int>(0, 0, 900, 405), 900, 405}})
    {
        // This call passes the request through the constrainer, whereas setSize would apply it as
        // given.
        editor.setBoundsConstrained(asked);
        EXPECT_EQ(editor.getWidth(), expectedWidth);
        EXPECT_EQ(editor.getHeight(), expectedHeight);
    }
}

TEST(EditorWindow, SizeAndPageAreKeptWhileTheInstanceLivesAndANewInstanceOpensOnTheSecondPage)
{
    EditorHarness h;
    auto& first = h.open();
    EXPECT_EQ(h.shownPage(), 1);
    EXPECT_EQ(h.processor->currentPage, 1);
    first.setSize(900, 405);
    first.onPageSelected(2);
    // Destroys the editor but not the processor, so what the next one opens with can only come
    // from the processor. The reference `first` is dead from here on.
    h.close();

    auto& second = h.open();
    EXPECT_EQ(second.getWidth(), 900);
    EXPECT_EQ(second.getHeight(), 405);
    EXPECT_EQ(h.shownPage(), 2);

    // The first harness is still alive with 900 x 405 and page 2 on its processor, so this also
    // shows that instances do not share that state.
    EditorHarness fresh;
    auto& other = fresh.open();
    EXPECT_EQ(other.getWidth(), 1200);
    EXPECT_EQ(fresh.shownPage(), 1);
}

TEST(EditorWindow, ThePageSelectorSwitchesPagesByClick)
{
    EditorHarness h;
    auto& editor = h.open();
    ASSERT_TRUE(editor.pageSelector->isVisible());
    // Asserted, not expected, because the lines below index the buttons.
    ASSERT_EQ(editor.pageSelector->buttons.size(), 3u);
    EXPECT_EQ(editor.pageSelector->buttons[0]->getButtonText(), "GENERAL");
    EXPECT_EQ(editor.pageSelector->buttons[1]->getButtonText(), "OSCILLATORS");
    EXPECT_EQ(editor.pageSelector->buttons[2]->getButtonText(), "FILTER / MOD");

    Mouse mouse(*h.frame);
    // The editor opens on page 1, so in this order each click really changes the page: 1 to 0, 0
    // to 2, 2 to 1.
    for (int target : {0, 2, 1})
    {
        auto& button = *editor.pageSelector->buttons[static_cast<std::size_t>(target)];
        mouse.click(button, button.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ(h.shownPage(), target);
        EXPECT_EQ(h.processor->currentPage, target);
    }
}

TEST(EditorWindow, BandsAreLaidOutFromTheWindowHeight)
{
    EditorHarness h;
    auto& editor = h.open();
    // At 540: header 35 x 1.5, page selector 25 x 1.5, keyboard strip 50 x 1.5.
    EXPECT_EQ(editor.header->getBounds(), juce::Rectangle<int>(0, 0, 1200, 52));
    // Edges keep their fractions until each rectangle is cut to whole pixels. The header ends at
    // 52.5 and the selector is 37.5 high, giving 52 and 37, yet the page starts at 52.5 + 37.5 =
    // 90 and not at 52 + 37 = 89. The overlay covers selector and page, 52.5 to 465, so its 412.5
    // becomes 412.
    EXPECT_EQ(editor.pageSelector->getBounds(), juce::Rectangle<int>(0, 52, 1200, 37));
    EXPECT_EQ(h.page(0)->getBounds(), juce::Rectangle<int>(0, 90, 1200, 375));
    EXPECT_EQ(editor.keyboard->getBounds(), juce::Rectangle<int>(0, 465, 1200, 75));
    EXPECT_EQ(editor.controlEditorOverlay->getBounds(), juce::Rectangle<int>(0, 52, 1200, 412));

    // At 270 the factor is 0.75: the strip is 50 x 0.75 = 37.5 high and starts at 232.5, which
    // gives 37 and 232.
    editor.setSize(600, 270);
    EXPECT_EQ(editor.keyboard->getBounds(), juce::Rectangle<int>(0, 232, 600, 37));
    EXPECT_EQ(h.page(2)->getBounds().getBottom(), 232);
    EXPECT_FLOAT_EQ(h.processor->savedHeight, 270.0f);
}

struct PageCase
{
    int page;
    // Title and colour of each section, in the order the page holds them, since the test compares
    // by position.
    std::vector<std::pair<std::string, juce::Colour>> sections;
};

TEST(EditorWindow, ThePagesHoldTheirSectionsWithTheirControlsInTheSectionColours)
{
    const std::vector<PageCase> pages{
        {0, {{"OUTPUT", Varnik::green}, {"VOICE", Varnik::orange}, {"UNISON", Varnik::red},
             {"MODULATION", Varnik::yellow}, {"ARPEGGIATOR", Varnik::blue}}},
        {1, {{"OSC 1", Varnik::blue}, {"OSC 2", Varnik::green}, {"FM", Varnik::red}, {"ADSR", Varnik::orange}}},
        {2, {{"FILTER", Varnik::blue}, {"LFO", Varnik::green}, {"ENVELOPE", Varnik::orange}}},
    };
    EditorHarness h;
    auto& editor = h.open();
    for (const auto& expected : pages)
    {
        // The page has to be selected first, because isShowing is true only when every parent is
        // visible too.
        editor.onPageSelected(expected.page);
        auto* page = h.page(expected.page);
        ASSERT_EQ(page->sections.size(), expected.sections.size());
        for (std::size_t i = 0; i < expected.sections.size(); ++i)
        {
            auto* section = page->sections[i].section;
            SCOPED_TRACE(expected.sections[i].first);
            EXPECT_EQ(section->titleLabel.getText().toStdString(), expected.sections[i].first);
            EXPECT_EQ(section->colour, expected.sections[i].second);
            EXPECT_TRUE(section->isShowing());
            EXPECT_FALSE(section->getBounds().isEmpty());
            // Every control the section holds is its child, in its colour, laid out inside it.
            for (int index : section->getParams())
            {
                auto* control = editor.getControl(index);
                // The parameter behind the section's LED, and parameters without a control, are
                // left out of the checks on parent and colour.
                if (control == nullptr || index == section->ledParameter)
                    continue;
                EXPECT_EQ(control->getParentComponent(), section) << index;
                EXPECT_EQ(control->getMainColor(), section->colour) << index;
                EXPECT_EQ(editor.design->uiSettings[index].colour, section->colour) << index;
            }
        }
    }
}

TEST(EditorWindow, EveryDesignedParameterOfABuiltTypeHasItsControlAndHiddenPagesAreNotShown)
{
    EditorHarness h;
    auto& editor = h.open();
    for (const auto& [index, settings] : editor.design->uiSettings)
    {
        // A negative type marks a parameter for which no control is expected.
        if (settings.type < 0)
            continue;
        SCOPED_TRACE(settings.title + " (" + std::to_string(index) + ")");
        auto* control = editor.getControl(index);
        ASSERT_NE(control, nullptr) << "no control for UI type " << settings.type;
        EXPECT_EQ(control->delegate, &editor);
    }
    // A new instance opens on "OSCILLATORS".
    EXPECT_TRUE(h.control(P::Osc1SquareGain)->isShowing());
    // isShowing takes the parents into account, so it tells a control on a hidden page from one on
    // the current page even if its own visible flag is set.
    for (auto* control : {h.control(P::Volume), h.control(P::FilterCutoff)})
        EXPECT_FALSE(control->isShowing());
    editor.onPageSelected(2);
    EXPECT_FALSE(h.control(P::Osc1SquareGain)->isShowing());
    EXPECT_TRUE(h.control(P::FilterCutoff)->isShowing());
}

TEST(EditorWindow, ControlsAreTunedForTheProduct)
{
    EditorHarness h;
    h.open();
    for (auto index : {P::Osc1TriangleGain, P::Osc1SawtoothGain, P::Osc1SquareGain, P::Osc1NoiseGain, P::Osc1PulseWidth})
        EXPECT_NE(h.control(index)->iconPath, nullptr) << index;
    EXPECT_FALSE(h.control(P::Peak)->displayTitle);
    EXPECT_FALSE(h.control(P::LfoMeter)->displayTitle);
    EXPECT_TRUE(h.control(P::AmpAttack)->displayTitle);
    // A cast to a reference throws std::bad_cast when the control is of another type, so these
    // lines check the container type along with the flag.
    for (auto index : {P::ModWheelDestination1, P::LfoDestination2, P::EnvelopeDestination1})
        EXPECT_FALSE(dynamic_cast<DropdownListContainer&>(*h.control(index)).showsArrows) << index;
    EXPECT_TRUE(dynamic_cast<DropdownListContainer&>(*h.control(P::UnisonTarget)).showsArrows);
    EXPECT_TRUE(dynamic_cast<RadioContainer&>(*h.control(P::FilterType)).isHorizontal);
    EXPECT_TRUE(dynamic_cast<RadioContainer&>(*h.control(P::ArpeggiatorPlayMode)).forceAdapt);
}

TEST(EditorWindow, DestinationListsShowEachTargetInTheColourOfItsSection)
{
    EditorHarness h;
    h.open();
    auto& list = dynamic_cast<DropdownListContainer&>(*h.control(P::LfoDestination1));
    auto* parameter = dynamic_cast<Parameter*>(h.processor->kernel->getParameters()->items[P::LfoDestination1]);
    ASSERT_NE(parameter->destinations, nullptr);
    const auto& entries = parameter->destinations->entries;
    // The colours the popup list draws its items in.
    juce::ComboBox* box = nullptr;
    // The combo box is looked up among the children by type; if there were several, the last would
    // be used.
    for (auto* child : list.getChildren())
        if (auto* found = dynamic_cast<juce::ComboBox*>(child))
            box = found;
    ASSERT_NE(box, nullptr);
    std::vector<juce::Colour> itemColours;
    // next() has to run before getItem(), and the iterator does not enter submenus. Colours are
    // collected in menu order, so that position i matches entry i of the destination list.
    for (juce::PopupMenu::MenuItemIterator it(*box->getRootMenu()); it.next();)
        itemColours.push_back(it.getItem().colour);
    ASSERT_EQ(itemColours.size(), entries.size());
    int checked = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].name);
        // FilterCutoff and Osc2Gain take the blue of FILTER and the green of OSC 2. "None" and
        // "Pitch" have colours that no section uses. Other entries are skipped without being
        // counted.
        if (entries[i].name == "None")
            EXPECT_EQ(itemColours[i], Varnik::background);
        else if (entries[i].name == "FilterCutoff")
            EXPECT_EQ(itemColours[i], Varnik::blue);
        else if (entries[i].name == "Osc2Gain")
            EXPECT_EQ(itemColours[i], Varnik::green);
        else if (entries[i].name == "Pitch")
            EXPECT_EQ(itemColours[i], Varnik::white);
        else
            continue;
        ++checked;
    }
    // Without this count, a renamed entry would fall into the skipped branch and its colour would
    // go unchecked.
    EXPECT_EQ(checked, 4);
}

// The first two fields are plain parameter values and the last two what the display should report;
// order is 2 when the double filter is on, else 1.
struct FilterCase
{
    float type;
    float doubleFilter;
    BiquadFilterType shown;
    int order;
};

TEST(EditorWindow, TheFilterDisplayFollowsTypeAndDoubleFilterFromOpeningOnAndFromAnyThread)
{
    // Each row differs from the one before in both type and double filter, so on the shared editor
    // below a display that kept its old state fails.
    const std::vector<FilterCase> cases{{0, 0, BiquadFilterType::lowPass, 1},
                                        {2, 1, BiquadFilterType::bandPass, 2},
                                        {3, 0, BiquadFilterType::notch, 1},
                                        {1, 1, BiquadFilterType::highPass, 2}};
    for (const auto& c : cases)
    {
        EditorHarness h;
        h.set(P::FilterType, c.type);
        h.set(P::DoubleFilter, c.doubleFilter);
        h.open();
        auto* display = dynamic_cast<FilterContainer*>(h.control(P::FilterCutoff));
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->view->getType(), c.shown) << c.type;
        EXPECT_EQ(display->view->getOrder(), c.order) << c.doubleFilter;
    }

    EditorHarness h;
    h.open();
    auto* display = dynamic_cast<FilterContainer*>(h.control(P::FilterCutoff));
    for (const auto& c : cases)
    {
        // Automation from another thread reaches the display through the editor's listener.
        std::thread automation([&] {
            h.set(P::FilterType, c.type);
            h.set(P::DoubleFilter, c.doubleFilter);
        });
        // No tick follows the join: unlike the grey-out rules, the display has to be up to date as
        // soon as the writes return.
        automation.join();
        EXPECT_EQ(display->view->getType(), c.shown) << c.type;
        EXPECT_EQ(display->view->getOrder(), c.order) << c.doubleFilter;
    }
}

TEST(EditorWindow, ModulationFeedbackIsOnOnlyWhileAnEditorIsOpen)
{
    EditorHarness h;
    // Cleared by hand so that the true seen after opening must come from the editor.
    h.processor->kernel->modulationFeedbackOn.store(false);
    h.open();
    EXPECT_TRUE(h.processor->kernel->modulationFeedbackOn.load());
    h.close();
    EXPECT_FALSE(h.processor->kernel->modulationFeedbackOn.load());
}

TEST(EditorWindow, ScreenshotsOfThePages)
{
    EditorHarness h;
    auto& editor = h.open();
    Mouse mouse(*h.frame);
    for (int page = 0; page < 3; ++page)
    {
        auto& tab = *editor.pageSelector->buttons[static_cast<std::size_t>(page)];
        mouse.click(tab, tab.getLocalBounds().getCentre().toFloat());
        ASSERT_EQ(h.shownPage(), page);
        // Ticks run before painting, so that what they update is in the picture.
        h.tick(2);
        const auto image = paint(editor);
        // The page's bounds are used below as an area of the image, which fits only if the image
        // has the editor's own size.
        ASSERT_EQ(image.getWidth(), 1200);
        // Something is drawn in the page's area besides the background.
        EXPECT_LT(shareOf(image, h.page(page)->getBounds(), Varnik::background, 2), 0.95f) << page;
        writeScreenshot(image, "editor-page-" + std::to_string(page + 1) + ".png");
    }
}
} // namespace
