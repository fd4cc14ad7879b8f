/*
 * Tests the dropdown that edits a stepped parameter, or reports to a delegate when it has none. A
 * choice from the popup or an arrow writes to the host as one gesture and one undo step; a change
 * in the host is only marked as pending, and the next update() brings it to the label, the combo
 * box or the image. The tests therefore check the host right after an action and the display after
 * a tick. Popup rows are read through the combo box's menu, colours and arrows also from painted
 * images. Two sample dropdowns are registered with the controls sheet at the end.
 */
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"

using namespace quarzel::ui_test;

namespace
{
// A plain function, because textFunction takes its address. It makes the text for index k, so item
// 21 reads "step 21".
std::string stepName(int k)
{
    return "step " + std::to_string(k);
}

// Records the choices a dropdown reports. The lists keep the order of the calls, while from holds
// only the latest sender.
struct Choices : DropdownListContainerDelegate
{
    void onDropdownItemSelected(DropdownListContainer* dropdown, int index, std::string text) override
    {
        from = dropdown;
        indices.push_back(index);
        texts.push_back(text);
    }
    DropdownListContainer* from = nullptr;
    std::vector<int> indices;
    std::vector<std::string> texts;
};

// The popup's items as the menu would show them: id, text and colour.
struct PopupItem
{
    // One more than the entry's index, since 0 means that nothing is selected in a combo box.
    int id;
    juce::String text;
    juce::Colour colour;
    bool isHeader;
};

// Walks the root menu in display order. Section headings are rows too, so the number of rows can
// exceed the number of entries that can be chosen.
std::vector<PopupItem> popupOf(DropdownListContainer& dropdown)
{
    std::vector<PopupItem> items;
    for (juce::PopupMenu::MenuItemIterator it(*dropdown.comboBox->getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.text, item.colour, item.isSectionHeader});
    }
    return items;
}

// Share of the pixels of `area` drawn in `colour`, whatever their coverage: anti-aliased text
// keeps its colour at partial alpha (the faintest pixels lose it in rounding).
float inkOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    // Clipped first, so that pixels outside the image neither count as misses nor enlarge the area
    // divided by below.
    area = area.getIntersection(image.getBounds());
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // The alpha is set to 1 before the comparison, so a half-covered edge pixel still
            // counts as ink of its colour. Pixels with an alpha up to 24 are left out.
            hits += pixel.getAlpha() > 24 && near(pixel.withAlpha(1.0f), colour, tolerance) ? 1 : 0;
        }
    // An area wholly outside the image gives 0 and not a division by zero.
    return area.isEmpty() ? 0.0f : static_cast<float>(hits) / static_cast<float>(area.getWidth() * area.getHeight());
}

// Five names for the range 0 to 4 of the Mode parameter. The constructor shows them spaced, so
// index 2 reads "Filter Cutoff" and index 3 "L F O".
std::vector<std::string> fiveNames()
{
    return {"None", "Volume", "FilterCutoff", "LFO", "Osc2Gain"};
}
} // namespace

TEST(DropdownListContainer, ItemsFromTheTextFunctionOrSpacedNames)
{
    // The range 0 to 21 is inclusive, which makes 22 entries with the ids 1 to 22.
    Parameter steps(0, "Steps", 0.0f, 21.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    steps.textFunction = &stepName;
    // A text function takes precedence over the names passed in, so "ignored" must not turn up
    // among the items.
    DropdownListContainer fromFunction(&steps, "steps", {"ignored"}, {});
    ASSERT_EQ(fromFunction.items.size(), 22);
    EXPECT_EQ(fromFunction.items[21], "step 21");
    const auto popup = popupOf(fromFunction);
    ASSERT_EQ(popup.size(), 22u);
    EXPECT_EQ(popup.front().id, 1);
    EXPECT_EQ(popup.back().id, 22);
    EXPECT_EQ(popup.back().text, "step 21");
    EXPECT_TRUE(fromFunction.alwaysUpdate);

    // In these rows a space goes before each capital letter but not at the very start. Runs of
    // capitals are split as well, and names that already have spaces stay as they are.
    const std::pair<const char*, const char*> names[] = {
        {"FilterCutoff", "Filter Cutoff"}, {"LFO", "L F O"},   {"osc2Gain", "osc2 Gain"},
        {"None", "None"},                  {"Osc 1", "Osc 1"}, {"", ""},
    };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(DropdownListContainer::spacedName(name), shown) << name;

    ProductFixture fixture;
    // No names are passed here, so the texts have to come from the parameter itself.
    DropdownListContainer fm(fixture.parameter("FmDestination"), "FM", {}, {});
    EXPECT_EQ(fm.items.joinIntoString("|"), "Osc 1 & 2|Osc 1|Osc 2");
    auto* lfo = fixture.parameter("LfoDestination1");
    DropdownListContainer destinations(lfo, "Dest", lfo->valueNames, {});
    EXPECT_EQ(destinations.items.size(), static_cast<int>(lfo->valueNames.size()));
    EXPECT_TRUE(destinations.items.contains("Filter Cutoff"));
}

// The listener stores the nearest whole number; the tick shows it in the label and the popup.
TEST(DropdownListContainer, TheTickShowsTheStoredIndex)
{
    FakeHostProcessor host;
    Parameter level(0, "Level", 0.0f, 5.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    // The dropdown gets a Parameter of its own with the name of a host parameter. After attach()
    // the changes made through the host's one must reach it.
    level.textFunction = &stepName;
    DropdownListContainer dropdown(&level, "steps", {}, {});
    dropdown.attach(host.state);
    EXPECT_TRUE(dropdown.isPending());
    // The model's default is 0, so an index of 2 can only come from the host's state: attach()
    // takes over the current value before the first tick.
    EXPECT_EQ(dropdown.getIndex(), 2);
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "step 2");
    struct Case
    {
        float value;
        const char* text;
        int selectedId;
    };
    // Halves round up: 3.5 shows entry 4 and 0.5 entry 1, while 2.49 stays at 2. The value 7 lies
    // past the last entry, so the label is empty and the selected id is 0.
    const Case cases[] = {{3.5f, "step 4", 5}, {2.49f, "step 2", 3}, {0.0f, "step 0", 1},
                          {5.0f, "step 5", 6}, {7.0f, "", 0},        {0.5f, "step 1", 2}};
    auto& p = host.parameter("Level");
    for (const auto& c : cases)
    {
        // A marker that no entry uses. If the listener wrote to the label itself, the check before
        // the tick would find the marker gone.
        dropdown.label->setText("before", juce::dontSendNotification);
        p.setValueNotifyingHost(p.convertTo0to1(c.value));
        EXPECT_TRUE(dropdown.isPending());
        EXPECT_EQ(dropdown.label->getText(), "before") << c.value;
        dropdown.update();
        EXPECT_EQ(dropdown.label->getText(), c.text) << c.value;
        EXPECT_EQ(dropdown.comboBox->getSelectedId(), c.selectedId) << c.value;
        // The tick has to clear the mark, or each later tick would redo the same work.
        EXPECT_FALSE(dropdown.isPending());
    }
}

// Another thread changes the parameter: the label changes at the next tick, to the last value.
TEST(DropdownListContainer, FollowsChangesFromAnotherThread)
{
    FakeHostProcessor host;
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    DropdownListContainer dropdown(&mode, "mode", fiveNames(), {});
    dropdown.attach(host.state);
    dropdown.update();
    // Runs through the five entries 40 times and then settles on 2, so intermediate values would
    // show if the tick did not take the latest.
    std::thread automation([&host] {
        auto& p = host.parameter("Mode");
        for (int i = 0; i < 200; ++i)
            p.setValueNotifyingHost(p.convertTo0to1(static_cast<float>(i % 5)));
        p.setValueNotifyingHost(p.convertTo0to1(2.0f));
    });
    // With the thread finished before the checks, the old label can only mean that no tick has run
    // yet.
    automation.join();
    EXPECT_EQ(dropdown.label->getText(), "Volume");
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "Filter Cutoff");
    EXPECT_EQ(dropdown.comboBox->getSelectedId(), 3);
}

// Each test starts with the dropdown attached and ticked: the host's Mode is 1, the label reads
// "Volume", and nothing is pending. Edits go through the host, so values, gestures and undo steps
// can be counted there.
class DropdownEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(dropdown, {10, 10, 150, 60});
        frame.enableMouse();
        dropdown.delegate = &delegate;
        dropdown.attach(host.state);
        dropdown.update();
    }

    FakeHostProcessor host;
    // Declared above dropdown, which takes its address while the members are being built.
    Parameter mode{0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f};
    TestFrame frame;
    DropdownListContainer dropdown{&mode, "mode", fiveNames(), {}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// A choice from the popup is one undo step with one gesture; the echo shows at the next tick.
TEST_F(DropdownEdits, APopupChoiceIsOneUndoStep)
{
    GestureRecorder recorder(host.parameter("Mode"));
    // The callback takes the popup's result, an item id. Id 4 is therefore index 3, and the host
    // must hold 3.
    auto choose = dropdown.makePopupCallback();
    choose(4);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 3.0f);
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    // The choice travels to the host and back; the label follows the returned value on the tick.
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "L F O");
    EXPECT_EQ(dropdown.comboBox->getSelectedId(), 4);

    // The entry already chosen, and a dismissed popup, write nothing.
    const auto written = recorder.values.size();
    choose(4);
    // A popup closed without a choice returns 0, which must not be read as index -1.
    choose(0);
    EXPECT_EQ(recorder.values.size(), written);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    // A single undo is enough to go back from 3 to 1, since value and gesture form one step.
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "Volume");
}

// Emptying or rebuilding the popup list selects nothing the user chose: nothing is written,
// even when the combo box reports the change afterwards.
TEST_F(DropdownEdits, RebuildingThePopupWritesNothing)
{
    GestureRecorder recorder(host.parameter("Mode"));
    // The rebuilds run one after another on the same dropdown, so each starts from the list the
    // one before has left. The images come last because their single entry no longer contains the
    // shown id 2.
    const std::pair<const char*, std::function<void()>> rebuilds[] = {
        {"setColors", [this] { dropdown.setColors({Varnik::red, Varnik::green}); }},
        {"setMainColor", [this] { dropdown.forceUseMainColor(); dropdown.setMainColor(Varnik::orange); }},
        {"setIsGrey", [this] { dropdown.setIsGrey(true); }},
        {"setTitles", [this] { dropdown.setTitles(std::vector<std::string>{"a", "b", "c"}); }},
        {"setTitles sections",
         [this] { dropdown.setTitles(std::map<std::string, std::vector<std::string>>{{"X", {"a", "b"}}}); }},
        {"initWithImages", [this] { dropdown.initWithImages({juce::Image(juce::Image::ARGB, 4, 4, true)}); }},
    };
    for (const auto& [name, rebuild] : rebuilds)
    {
        SCOPED_TRACE(name);
        const int shown = dropdown.comboBox->getSelectedId();
        rebuild();
        // Called by hand to stand for a change notice that arrives after the rebuild. The handler
        // has to notice that the selection matches the stored index and stay silent.
        dropdown.comboBox->onChange();
        dropdown.update();
        EXPECT_TRUE(recorder.values.empty());
        // Not even an empty gesture may be opened, as a host could take it for a touch on the
        // parameter.
        EXPECT_EQ(recorder.begins, 0);
        // The shown choice stays selected when the new list has it.
        if (shown <= dropdown.comboBox->getNumItems())
            EXPECT_EQ(dropdown.comboBox->getSelectedId(), shown);
    }
    // With the list cleared no id is selected. The handler must stop there and not turn 0 into an
    // index.
    dropdown.comboBox->clear(juce::dontSendNotification);
    dropdown.onDropdownItemSelected();
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    EXPECT_FALSE(host.undoManager.canUndo());
}

// Arrows step and wrap around; each step is one undo step with one gesture.
TEST_F(DropdownEdits, ArrowsStepAndWrap)
{
    GestureRecorder recorder(host.parameter("Mode"));
    struct Step
    {
        bool next;
        float expected;
    };
    // Starts at 1: back to 0, back again wraps to 4, forward wraps to 0, then 1, and back to 0.
    // Both ends are crossed once.
    const Step steps[] = {{false, 0.0f}, {false, 4.0f}, {true, 0.0f}, {true, 1.0f}, {false, 0.0f}};
    for (const auto& step : steps)
    {
        auto& arrow = step.next ? *dropdown.nextButton : *dropdown.previousButton;
        mouse.click(arrow, centreOf(arrow));
        EXPECT_FLOAT_EQ(host.plain("Mode"), step.expected);
        dropdown.update();
    }
    // Five clicks make five separate gestures; quick steps are not merged into one undo.
    EXPECT_EQ(recorder.begins, 5);
    EXPECT_EQ(recorder.ends, 5);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 5);
    EXPECT_EQ(dropdown.label->getText(), "None");
}

// Right clicks anywhere report once and step nothing; the wheel and a left click on the text
// (which opens the popup) write nothing.
TEST_F(DropdownEdits, RightClicksWheelsAndTextClicksWriteNothing)
{
    GestureRecorder recorder(host.parameter("Mode"));
    // The parts a user can hit. Each sits on top of the container, so the test makes sure that the
    // click still gets to the one delegate, and only once.
    juce::Component* places[] = {dropdown.previousButton.get(), dropdown.nextButton.get(), dropdown.comboBox.get(),
                                 &dropdown.titleLabel};
    for (auto* place : places)
    {
        delegate.reports.clear();
        mouse.click(*place, centreOf(*place), true);
        // Fatal, since the next lines read the first report. Two reports would mean that both the
        // child and its parent handled the same click.
        ASSERT_EQ(delegate.reports.size(), 1u) << place->getName();
        EXPECT_EQ(delegate.reports[0][0].name, "MODE");
        EXPECT_EQ(delegate.reports[0][0].parameter, &mode);
    }
    juce::MouseWheelDetails details{0.0f, 1.0f, false, false, false};
    // Sent through the peer, so it takes the normal route to the component under the pointer. The
    // peer expects frame coordinates, hence the conversion from the combo box.
    frame.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                      frame.getLocalPoint(dropdown.comboBox.get(), centreOf(*dropdown.comboBox)),
                                      juce::Time::currentTimeMillis(), details);
    mouse.click(*dropdown.comboBox, centreOf(*dropdown.comboBox));
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_FALSE(host.undoManager.canUndo());
    // The index held by the control is checked too, since a change there would show up on the next
    // tick even without a write to the host.
    EXPECT_EQ(dropdown.getIndex(), 1);
}

// Without a host parameter the choices go to the delegate and show at the next tick.
TEST(DropdownListContainer, ChoicesWithoutAHostParameterGoToTheDelegate)
{
    FakeHostProcessor host;
    // With a null parameter the names are the only source of entries, and the control keeps the
    // chosen index itself.
    DropdownListContainer dropdown(nullptr, "presets", {"Alpha", "BetaMax", "Gamma"}, {});
    Choices choices;
    dropdown.dropdownDelegate = &choices;
    dropdown.attach(host.state);
    EXPECT_TRUE(dropdown.isPending());
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "Alpha");
    // Id 2 is index 1. The two steps back then give 0 and, past the start, 2. No tick runs in
    // between, so the index has to change at once although the label waits.
    dropdown.makePopupCallback()(2);
    dropdown.onPreviousClick();
    dropdown.onPreviousClick();
    ASSERT_EQ(choices.indices, (std::vector<int>{1, 0, 2}));
    // The delegate gets the text as shown, with the space, and not the name that was passed in.
    EXPECT_EQ(choices.texts[0], "Beta Max");
    EXPECT_EQ(choices.from, &dropdown);
    EXPECT_TRUE(dropdown.isPending());
    dropdown.update();
    EXPECT_EQ(dropdown.label->getText(), "Gamma");
}

// Item colours: given, per entry, main colour beyond the list; refused after
// forceUseMainColor; grey dims the face, not the popup.
TEST(DropdownListContainer, ItemColours)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    // Two colours for five entries: rows 0 and 1 take them, and row 4 falls back to the main
    // colour, which is still the initial blue.
    DropdownListContainer dropdown(&mode, "mode", fiveNames(), {Varnik::red, Varnik::green});
    EXPECT_TRUE(dropdown.hasColors);
    auto popup = popupOf(dropdown);
    ASSERT_EQ(popup.size(), 5u);
    EXPECT_EQ(popup[0].colour, Varnik::red);
    EXPECT_EQ(popup[1].colour, Varnik::green);
    EXPECT_EQ(popup[4].colour, Varnik::blue);

    // Items with colours of their own keep them when the main colour changes.
    dropdown.setMainColor(Varnik::orange);
    EXPECT_EQ(popupOf(dropdown)[0].colour, Varnik::red);
    EXPECT_EQ(dropdown.label->findColour(juce::Label::textColourId), Varnik::orange);
    EXPECT_EQ(dropdown.nextButton->arrowColor, Varnik::orange);
    EXPECT_EQ(dropdown.comboLook.popupColour, Varnik::orange);

    dropdown.setIsGrey(true);
    // Grey is the main colour at alpha 0.4. The popup's rows keep their full colours, as the check
    // on row 1 shows.
    EXPECT_EQ(dropdown.label->findColour(juce::Label::textColourId), Varnik::orange.withAlpha(0.4f));
    EXPECT_EQ(dropdown.previousButton->arrowColor, Varnik::orange.withAlpha(0.4f));
    EXPECT_EQ(dropdown.comboLook.popupColour, Varnik::orange.withAlpha(0.4f));
    EXPECT_EQ(popupOf(dropdown)[1].colour, Varnik::green);
    dropdown.setIsGrey(false);

    // From here on the item colours give way to the main colour, and the setColors() call below
    // must not bring them back.
    dropdown.forceUseMainColor();
    for (const auto& item : popupOf(dropdown))
        EXPECT_EQ(item.colour, Varnik::orange);
    dropdown.setColors({Varnik::mauve});
    EXPECT_EQ(popupOf(dropdown)[0].colour, Varnik::orange);
    // Without colours of their own, items follow the main colour.
    dropdown.setMainColor(Varnik::yellow);
    for (const auto& item : popupOf(dropdown))
        EXPECT_EQ(item.colour, Varnik::yellow);
}

TEST(DropdownListContainer, SectionsAndTitles)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    DropdownListContainer dropdown(&mode, "mode", fiveNames(), {});
    // A std::map is ordered by key, so "Arp" comes before "Bass" whatever the order written here,
    // and Pluck gets id 1, Sub 2 and Reese 3.
    dropdown.setTitles(std::map<std::string, std::vector<std::string>>{{"Bass", {"Sub", "Reese"}}, {"Arp", {"Pluck"}}});
    // Headings are left out of items, so an index still counts the entries that can be chosen.
    EXPECT_EQ(dropdown.items.joinIntoString("|"), "Pluck|Sub|Reese");
    auto popup = popupOf(dropdown);
    // Two headings and three entries make five rows. The headings use up no ids, which keeps id
    // minus one equal to the index.
    ASSERT_EQ(popup.size(), 5u);
    EXPECT_TRUE(popup[0].isHeader);
    EXPECT_EQ(popup[0].text, "Arp");
    EXPECT_EQ(popup[1].id, 1);
    EXPECT_EQ(popup[2].text, "Bass");
    EXPECT_EQ(popup[4].id, 3);
    EXPECT_EQ(popup[4].text, "Reese");
    // A new colour rebuilds the list with its headings.
    dropdown.setMainColor(Varnik::green);
    popup = popupOf(dropdown);
    ASSERT_EQ(popup.size(), 5u);
    EXPECT_TRUE(popup[2].isHeader);
    EXPECT_EQ(popup[3].colour, Varnik::green);

    dropdown.setTitles(std::vector<DropdownListContainer::DropdownItem>{{"H", true}, {"one", false}, {"two", false}});
    popup = popupOf(dropdown);
    ASSERT_EQ(popup.size(), 3u);
    // The heading is row 0 but has no number, so "two" in row 2 has id 2.
    EXPECT_EQ(popup[2].id, 2);
    dropdown.setTitles(std::vector<std::string>{"FilterCutoff"});
    // Titles set this way are shown as given, unlike the names passed to the constructor, which
    // are spaced.
    EXPECT_EQ(dropdown.items[0], "FilterCutoff");
    EXPECT_EQ(dropdown.comboBox->getNumItems(), 1);
}

TEST(DropdownListContainer, ImagesShowInsteadOfTexts)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    DropdownListContainer dropdown(&mode, "mode", fiveNames(), {});
    juce::Image first(juce::Image::ARGB, 8, 8, true), second(juce::Image::ARGB, 8, 8, true);
    // Only the second image is red; the first stays transparent, so the pixel check below can tell
    // which of them is shown.
    second.clear(second.getBounds(), juce::Colours::red);
    dropdown.initWithImages({first, second});
    EXPECT_TRUE(dropdown.comboLook.largePopupFont);
    EXPECT_TRUE(dropdown.imageView->isVisible());
    const auto popup = popupOf(dropdown);
    ASSERT_EQ(popup.size(), 2u);
    // Image entries have their index as text, so the second row reads "1".
    EXPECT_EQ(popup[1].text, "1");
    dropdown.setIndex(1);
    dropdown.update();
    EXPECT_EQ(dropdown.imageView->getImage().getPixelAt(3, 3), juce::Colours::red);
    // The parameter allows 4 but there are just two images. The view has to be emptied, or the
    // last image would stand for a value it does not belong to.
    dropdown.setIndex(4);
    dropdown.update();
    EXPECT_FALSE(dropdown.imageView->getImage().isValid());
}

TEST(DropdownListContainer, LayoutInUnitsOfTheEditor)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
        for (const bool arrows : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << height << " arrows " << arrows);
            TestFrame frame(height);
            // The layout is laid down for an editor 360 high, so at that height the dropdown is 90
            // by 36 pixels.
            const float u = height / 360.0f;
            const int W = static_cast<int>(90 * u), H = static_cast<int>(36 * u);
            DropdownListContainer dropdown(&mode, "mode", fiveNames(), {});
            dropdown.useArrows(arrows);
            frame.hold(dropdown, {0, 0, W, H});
            const auto& m = frame.metrics;
            // The title strip takes 1.2 font heights at the top; hb is what remains below it for
            // the arrows, the label and the combo box.
            const float t = 1.2f * m.getValueFontHeight(), lw2 = 2 * m.getLineWidth(), hb = H - t;
            // An arrow is as wide as the smallest of a quarter of the width, 18 line widths and
            // 0.8 of the height below the title. Without arrows it is 0, and the label takes over
            // the space.
            const float a = arrows ? std::min(0.25f * W, std::min(18 * m.getLineWidth(), 0.8f * hb)) : 0.0f;
            // Each edge and size is cut to a whole number on its own. Rounding, or cutting a sum
            // of edges, could differ from the control by a pixel.
            const auto i = [](float v) { return static_cast<int>(v); };
            EXPECT_EQ(dropdown.previousButton->getBounds(), juce::Rectangle<int>(i(lw2), i(t), i(a), i(hb)));
            EXPECT_EQ(dropdown.nextButton->getBounds(), juce::Rectangle<int>(i(W - a), i(t), i(a), i(hb)));
            EXPECT_EQ(dropdown.label->getBounds(),
                      juce::Rectangle<int>(i(lw2 + a), i(t), i(W - 2 * a - 2 * lw2), i(hb - lw2)));
            // Spans the full width, also behind the arrows, so its place does not depend on
            // whether they are shown.
            EXPECT_EQ(dropdown.comboBox->getBounds(), juce::Rectangle<int>(0, i(t), W, i(hb)));
            EXPECT_EQ(dropdown.previousButton->isVisible(), arrows);
            EXPECT_NEAR(dropdown.label->getFont().getHeight(), m.getValueFontHeight(), 1e-3f);
            if (!arrows)
                EXPECT_EQ(dropdown.label->getRight(), i(lw2) + i(W - 2 * lw2));
        }
}

// The choice's text and both arrows in the main colour; a pressed arrow moves.
TEST(DropdownListContainer, PaintsTextAndArrowsInItsColour)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    for (const float height : {minimumEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        const float u = height / 360.0f;
        DropdownListContainer dropdown(&mode, "mode", fiveNames(), {});
        dropdown.setMainColor(Varnik::orange);
        frame.hold(dropdown, {0, 0, static_cast<int>(100 * u), static_cast<int>(40 * u)});
        dropdown.setIndex(2);
        dropdown.update();
        auto image = paint(dropdown);

        // The arrows' triangles, as each arrow fits its path into its box.
        for (auto* arrow : {dropdown.previousButton.get(), dropdown.nextButton.get()})
        {
            // The arrow keeps a margin of 5 pixels left and right, so the triangle's box is the
            // width less 10. The check that follows makes sure enough is left to measure.
            const float s = static_cast<float>(arrow->getWidth()) - 10.0f;
            ASSERT_GT(s, 2.0f);
            // A copy, because the transforms below would otherwise change the path the button
            // paints with.
            auto triangle = arrow->arrowPath;
            triangle.applyTransform(triangle.getTransformToScaleToFit(
                5.0f, (static_cast<float>(arrow->getHeight()) - s) * 0.5f, s, s, false, juce::Justification::centred));
            triangle.applyTransform(juce::AffineTransform::translation(arrow->getPosition().toFloat()));
            // Inner part only: the edges blend with the shadow.
            const auto centre = triangle.getBounds().getCentre();
            triangle.applyTransform(juce::AffineTransform::scale(0.6f, 0.6f, centre.x, centre.y));
            EXPECT_GT(shareInside(image, triangle, Varnik::orange, 6), 0.9f) << arrow->getName();
        }
        // The previous arrow points left: its left half holds less than its right half.
        const auto box = dropdown.previousButton->getBounds();
        // The tip is on the left, so that half is less filled. Swapped arrow directions would turn
        // the comparison round.
        EXPECT_LT(shareOf(image, box.withWidth(box.getWidth() / 2), Varnik::orange, 6),
                  shareOf(image, box.withTrimmedLeft(box.getWidth() / 2), Varnik::orange, 6));
        // The text "Filter Cutoff" between them.
        const float ink = inkOf(image, dropdown.label->getBounds(), Varnik::orange);
        // Thin text covers little of its box, so 3% is enough to prove that it is there.
        EXPECT_GT(ink, 0.03f);
        // Blue is the main colour before setMainColor(), so any of it here would be text painted
        // in the old colour.
        EXPECT_EQ(inkOf(image, dropdown.label->getBounds(), Varnik::blue, 40), 0.0f);
        // Opaque text pixels exist; grey leaves none of them above 0.4.
        const auto opaque = [&image](juce::Rectangle<int> area) {
            int n = 0;
            // Alpha 0.4 is 102 of 255, just under the limit of 110, so greyed text cannot be
            // counted here however fully it covers a pixel.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    n += image.getPixelAt(x, y).getAlpha() > 110 ? 1 : 0;
            return n;
        };
        EXPECT_GT(opaque(dropdown.label->getBounds()), 0);

        dropdown.setIsGrey(true);
        image = paint(dropdown);
        // Greying must fade the text, not remove it. Some ink is lost in the measure, because edge
        // pixels at 0.4 of their alpha drop below the limit of 24; half is a loose lower bound.
        EXPECT_GT(inkOf(image, dropdown.label->getBounds(), Varnik::orange), 0.5f * ink);
        EXPECT_EQ(opaque(dropdown.label->getBounds()), 0);
    }
}

namespace
{
// The constant is there for its initialiser, which adds the sample when the program starts.
const bool targetSheet = ControlsSheet::add({"dropdown arrows", 80.0f, 36.0f, [](ProductFixture& fixture) {
    auto dropdown =
        std::make_unique<DropdownListContainer>(fixture.parameter("FmDestination"), "FM Target",
                                                std::vector<std::string>{}, std::vector<juce::Colour>{});
    dropdown->setMainColor(Varnik::green);
    dropdown->attach(fixture.state());
    dropdown->update();
    // Converted to the base pointer explicitly, since the lambda names no return type and would
    // otherwise return a pointer to the dropdown.
    return std::unique_ptr<juce::Component>(std::move(dropdown));
}});

const bool destinationSheet = ControlsSheet::add({"dropdown destination", 80.0f, 36.0f, [](ProductFixture& fixture) {
    auto* parameter = fixture.parameter("EnvelopeDestination1");
    auto dropdown = std::make_unique<DropdownListContainer>(parameter, "Destination", parameter->valueNames,
                                                            std::vector<juce::Colour>{});
    const juce::Colour palette[] = {Varnik::blue, Varnik::orange, Varnik::yellow, Varnik::green, Varnik::red,
                                    Varnik::mauve};
    std::vector<juce::Colour> colours;
    for (std::size_t i = 0; i < parameter->valueNames.size(); ++i)
        colours.push_back(palette[i % 6]);
    dropdown->setMainColor(Varnik::red);
    dropdown->setColors(colours);
    dropdown->useArrows(false);
    dropdown->attach(fixture.state());
    // Runs one tick after attach(), so the sample is drawn with the stored choice in its label.
    dropdown->update();
    return std::unique_ptr<juce::Component>(std::move(dropdown));
}});
} // namespace
