/*
 * Checks the on/off button groups: one that makes a button per parameter, one that makes a button
 * per bit of a single parameter, and the grid that places their buttons. The tests build a group,
 * attach it to a host's state and call update() as the tick, because that is where buttons take
 * over parameter values. The mouse fixture goes the other way, from click to parameter, and counts
 * gestures and undo steps. At the end, static initialisers register sample groups with the
 * controls sheet before the tests run.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PadsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"
#include "UI/Controls/OnOff/BitFlagsContainer.h"
#include "UI/Controls/OnOff/BitFlagsGroupContainer.h"
#include "UI/Controls/OnOff/OnOffGroupContainer.h"

using namespace quarzel::ui_test;

namespace
{
// The maximum decides how many buttons a bit group makes, 7 giving three for example; the default
// of 0 leaves every bit clear until a test sets a value.
Parameter flagsParameter(float maximum)
{
    return Parameter(0, "Flags", 0.0f, maximum, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
}
} // namespace

// One button per parameter with the caption of its position; missing captions leave the
// look's own texts. Every button is bound to its own parameter and follows it on the tick.
TEST(OnOffGroupContainer, OneButtonPerParameterWithItsCaption)
{
    Parameter a(0, "A", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    Parameter b(1, "B", 0.0f, 1.0f, 1.0f, UnitOnOff, {FlagStepped}, 1.0f);
    Parameter c(2, "C", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    // The first list is shorter than the parameter list, so the third button falls back to ON and
    // OFF; with the empty list all three do.
    for (const auto& captions : std::vector<std::vector<std::string>>{{"Sine", "Saw"}, {}})
    {
        OnOffGroupContainer group({&a, &b, &c}, "Waves", captions);
        ASSERT_EQ(group.buttons.size(), 3u);
        // The group needs one parameter of its own and takes the first of the list.
        EXPECT_EQ(group.parameter, &a);
        EXPECT_TRUE(group.alwaysUpdate);
        EXPECT_TRUE(group.displayTitle);
        for (std::size_t i = 0; i < 3; ++i)
        {
            const auto& button = *group.buttons[i];
            EXPECT_EQ(button.parameter, (std::vector<Parameter*>{&a, &b, &c})[i]);
            EXPECT_FALSE(button.displayTitle);
            EXPECT_EQ(button.useMargins, (std::array<bool, 4>{false, false, false, false}));
            EXPECT_EQ(button.buttonLook.onText, i < captions.size() ? juce::String(captions[i]) : juce::String("ON"));
            EXPECT_EQ(button.buttonLook.offText, i < captions.size() ? juce::String(captions[i]) : juce::String("OFF"));
        }
    }

    // The host must hold the same parameters the group points to, as the buttons bind to its state
    // in attach().
    ParameterHost host({&a, &b, &c});
    OnOffGroupContainer group({&a, &b, &c}, "Waves", {"1", "2", "3"});
    group.attach(host.state);
    group.update();
    // B has a default of 1, so its button is lit after the first tick although nobody has set or
    // clicked anything.
    EXPECT_FALSE(group.buttons[0]->button->getToggleState());
    EXPECT_TRUE(group.buttons[1]->button->getToggleState());
    host.set("C", 1.0f);
    // Setting the value does not switch the button yet; the next update() does, so a test must
    // tick before it reads the toggle state.
    EXPECT_FALSE(group.buttons[2]->button->getToggleState());
    group.update();
    EXPECT_TRUE(group.buttons[2]->button->getToggleState());
    group.setMainColor(Varnik::red);
    group.setIsGrey(true);
    for (auto& button : group.buttons)
    {
        EXPECT_EQ(button->buttonLook.mainColor, Varnik::red);
        EXPECT_TRUE(button->buttonLook.isGrey);
    }
    // Entries go to the buttons by position. The third button has no entry and keeps the caption
    // "3" from the constructor.
    group.setStringValues({{"x"}, {"on", "off"}});
    EXPECT_EQ(group.buttons[0]->buttonLook.onText, "x");
    EXPECT_EQ(group.buttons[1]->buttonLook.offText, "off");
    EXPECT_EQ(group.buttons[2]->buttonLook.onText, "3");
}

TEST(BitFlagsGroupContainer, OneButtonPerBitOfTheRange)
{
    const struct
    {
        float maximum;
        // A bit gets a button only if all bits up to it fit the range: with a maximum of 6, bit 2
        // would need 4 + 2 + 1 = 7, so two buttons remain. Zero and negative maxima give none, and
        // a huge one stops at 30 bits, which keeps 1 << i within an int.
        int bits;
    } cases[] = {{7.0f, 3}, {6.0f, 2}, {15.0f, 4}, {1.0f, 1}, {0.0f, 0}, {-3.0f, 0}, {1.0e12f, 30}};
    for (const auto& c : cases)
    {
        auto p = flagsParameter(c.maximum);
        BitFlagsGroupContainer group(&p, "Flags", {"A", "B"});
        ASSERT_EQ(group.buttons.size(), static_cast<std::size_t>(c.bits)) << c.maximum;
        for (int i = 0; i < c.bits; ++i)
        {
            // The group stores its buttons by their base type, so the cast also proves that each
            // one is a bit button.
            auto* bit = dynamic_cast<BitFlagsContainer*>(group.buttons[static_cast<std::size_t>(i)].get());
            ASSERT_NE(bit, nullptr);
            EXPECT_EQ(bit->mask, 1 << i);
            EXPECT_EQ(bit->parameter, &p);
            EXPECT_FALSE(bit->displayTitle);
            EXPECT_EQ(bit->buttonLook.onText, i == 0 ? "A" : i == 1 ? "B" : "ON");
        }
    }
    // A group without a parameter is allowed and simply has no buttons.
    BitFlagsGroupContainer none(nullptr, "Flags", {});
    EXPECT_TRUE(none.buttons.empty());
}

// Value 5 of three bits lights the first and third; clicks switch their own bit, one undo step
// and one gesture each.
class BitFlagsMouse : public ::testing::Test
{
protected:
    // The value is set before attach() and the tick follows it, so each test starts with buttons
    // that already show 5. The mouse is enabled last, when the group is in the frame.
    void SetUp() override
    {
        host.set("Flags", 5.0f);
        frame.hold(group, {0, 0, 160, 120});
        group.attach(host.state);
        group.delegate = &delegate;
        group.update();
        frame.enableMouse();
    }

    // Ticks after the click, so that the toggle states a test reads next belong to the new value.
    void click(std::size_t bit)
    {
        auto& b = *group.buttons[bit]->button;
        mouse.click(b, centreOf(b));
        group.update();
    }

    // Order matters here: the host and the group keep pointers to the parameter, and members are
    // destroyed in reverse. The group therefore goes before the frame that shows it, the host it
    // is attached to and the parameter itself.
    Parameter flags = flagsParameter(7.0f);
    ParameterHost host{{&flags}};
    TestFrame frame;
    BitFlagsGroupContainer group{&flags, "Flags", {"1", "2", "4"}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

TEST_F(BitFlagsMouse, ClicksSwitchTheirOwnBits)
{
    EXPECT_TRUE(group.buttons[0]->button->getToggleState());
    EXPECT_FALSE(group.buttons[1]->button->getToggleState());
    EXPECT_TRUE(group.buttons[2]->button->getToggleState());
    // Copying the state first flushes the 5 from SetUp into the tree. Otherwise that pending
    // change could arrive after the history is cleared and be counted as an undo step.
    host.state.copyState();
    host.undoManager.clearUndoHistory();
    GestureRecorder recorder(host.parameter("Flags"));
    // Bit 1 is clear, so 5 + 2 gives 7; the next click finds bit 0 set and takes 1 away, which
    // leaves 6.
    click(1);
    EXPECT_FLOAT_EQ(host.plain("Flags"), 7.0f);
    click(0);
    EXPECT_FLOAT_EQ(host.plain("Flags"), 6.0f);
    EXPECT_FALSE(group.buttons[0]->button->getToggleState());
    EXPECT_TRUE(group.buttons[1]->button->getToggleState());
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
    // Undoing one step takes back only the second click; the first one stays in the value.
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Flags"), 7.0f);

    // The listener rounds to the nearest whole value: 2.6 counts as 3.
    auto* bit = dynamic_cast<BitFlagsContainer*>(group.buttons[0].get());
    bit->parameterChanged("Flags", 2.6f);
    bit->update();
    EXPECT_TRUE(bit->button->getToggleState());
    // 2.4 rounds to 2, binary 10, whose lowest bit is clear. These direct calls reach only the
    // button; the parameter stays at 7, as the last check of this test expects.
    bit->parameterChanged("Flags", 2.4f);
    bit->update();
    EXPECT_FALSE(bit->button->getToggleState());

    // A right click reports the group's parameter, once, and switches nothing.
    auto& b = *group.buttons[1]->button;
    mouse.click(b, centreOf(b), true);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0][0].parameter, &flags);
    EXPECT_FLOAT_EQ(host.plain("Flags"), 7.0f);
}

// "ALL" sets every bit, or clears them when all are set; a click before attach does nothing.
TEST_F(BitFlagsMouse, AllSetsEveryBitOrClearsThem)
{
    BitFlagsGroupContainer unattached(&flags, "Flags", {});
    unattached.setUseSelectAllButton();
    // Calls the handler directly, without a mouse. The group shares the fixture's parameter but
    // has no state to write to, so the host's value must stay at 5.
    unattached.onButtonClicked(unattached.selectAllButton.get());
    EXPECT_FLOAT_EQ(host.plain("Flags"), 5.0f);

    group.setUseSelectAllButton();
    auto* first = group.selectAllButton.get();
    // A second call must keep the existing button rather than build a new one, since others may
    // hold a pointer to it.
    group.setUseSelectAllButton();
    ASSERT_EQ(group.selectAllButton.get(), first);
    auto* all = dynamic_cast<SimpleButtonContainer*>(first);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->button->getButtonText(), "ALL");
    // The group is the button's click delegate, so a real click ends in the same onButtonClicked()
    // that was called directly above.
    EXPECT_EQ(all->clickDelegate, &group);
    host.undoManager.clearUndoHistory();
    GestureRecorder recorder(host.parameter("Flags"));
    // A partly set value such as 5 counts as not full and goes to 7; only the full 7 is cleared.
    const std::pair<float, float> cases[] = {{5.0f, 7.0f}, {7.0f, 0.0f}, {0.0f, 7.0f}};
    for (const auto& [before, after] : cases)
    {
        // There is no tick between the cases, so the click has to decide from the present value
        // and not from what the buttons last showed.
        host.set("Flags", before);
        mouse.click(*all->button, centreOf(*all->button));
        EXPECT_FLOAT_EQ(host.plain("Flags"), after) << before;
    }
    // Three gestures for three clicks: host.set() opens none of its own.
    EXPECT_EQ(recorder.begins, 3);
    EXPECT_EQ(recorder.ends, 3);
    group.setMainColor(Varnik::yellow);
    EXPECT_EQ(all->look.mainColor, Varnik::yellow);
}

// The grid: rows of `columnsCount` cells below the title; the last shown button takes the free
// cells of its row.
TEST(OnOffGroupContainerBase, GridLayout)
{
    TestFrame frame;
    const float m = frame.metrics.getHorizontalMargin();
    const struct
    {
        // Bits and `all` together give the number of buttons; a `visible` of 0 shows all of them.
        int bits;
        bool all;
        std::uint64_t columns;
        std::uint64_t visible;
        // Expected cells of the shown buttons, in grid units: column, row, span; and row count.
        std::vector<std::array<int, 3>> cells;
        int rows;
    } cases[] = {
        {3, true, 2, 0, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, 2},
        {3, false, 2, 0, {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}, 2},
        {4, true, 2, 2, {{0, 0, 1}, {1, 0, 1}}, 1},
        {2, false, 2, 4, {{0, 0, 1}, {1, 0, 1}}, 2},
        {4, false, 3, 0, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 3}}, 2},
        {3, false, 1, 0, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, 3},
    };
    for (const auto& c : cases)
    {
        // Builds the maximum with exactly this many bits: 3 gives (1 << 3) - 1 = 7.
        auto p = flagsParameter(static_cast<float>((1 << c.bits) - 1));
        BitFlagsGroupContainer group(&p, "Flags", {});
        if (c.all)
            group.setUseSelectAllButton();
        frame.hold(group, {0, 0, 200, 150});
        group.setColumnsCount(c.columns);
        group.setVisibleButtonCount(c.visible);
        std::vector<UIContainer*> list;
        for (auto& b : group.buttons)
            list.push_back(b.get());
        // The "ALL" button is kept outside `buttons` but takes the cell after the last bit, so
        // three bits and "ALL" fill a grid of two by two.
        if (group.selectAllButton != nullptr)
            list.push_back(group.selectAllButton.get());
        const std::uint64_t n = c.visible != 0 ? c.visible : list.size();
        // There are never more columns than shown buttons, which would leave empty cells in a
        // single row.
        const float columns = static_cast<float>(std::min(c.columns, n));
        const float l = group.getLeftMargin(), t = group.getTopMargin() + group.titleHeight;
        const float cw = (200.0f - l - group.getRightMargin()) / columns;
        const float rh = (150.0f - group.getTopMargin() - group.getBottomMargin() - group.titleHeight) /
                         static_cast<float>(c.rows);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, button " << i);
            if (i >= c.cells.size())
            {
                EXPECT_FALSE(list[i]->isVisible());
                continue;
            }
            const auto& cell = c.cells[i];
            EXPECT_TRUE(list[i]->isVisible());
            // Half a margin is left on each side of a cell, so neighbours stand one margin apart.
            // Position and size are each cut to whole pixels on their own; rounding them, or
            // deriving the width from the right edge, could differ by a pixel.
            EXPECT_EQ(list[i]->getBounds(),
                      juce::Rectangle<int>(static_cast<int>(l + m / 2.0f + static_cast<float>(cell[0]) * cw),
                                           static_cast<int>(t + m / 2.0f + static_cast<float>(cell[1]) * rh),
                                           static_cast<int>(static_cast<float>(cell[2]) * cw - m),
                                           static_cast<int>(rh - m)));
        }
        // The frame outlives this group and serves the next case, so the group is taken out before
        // it is destroyed.
        frame.removeChildComponent(&group);
    }
    // Nothing to lay out: no buttons, no failure.
    auto none = flagsParameter(0.0f);
    BitFlagsGroupContainer empty(&none, "Flags", {});
    frame.hold(empty, {0, 0, 100, 100});
    // A column count of 0 is raised to 1, so the layout never divides by zero columns.
    empty.setColumnsCount(0);
    EXPECT_EQ(empty.columnsCount, 1u);
}

// Lit bits in the main colour, unlit ones dark, in a grid below the title.
TEST(BitFlagsGroupContainer, PaintsLitAndUnlitBits)
{
    auto p = flagsParameter(3.0f);
    ParameterHost host({&p});
    // Value 2 of two bits lights only the second button.
    host.set("Flags", 2.0f);
    TestFrame frame;
    BitFlagsGroupContainer group(&p, "Flags", {"A", "B"});
    frame.hold(group, {0, 0, 160, 100});
    group.attach(host.state);
    group.setMainColor(Varnik::orange);
    group.update();
    const auto image = paint(group);
    // Keeps the middle half of a button in each direction, away from its rim. The bounds are
    // relative to the group, as is the painted image, so no conversion is needed.
    const auto inner = [](const juce::Component& c) { return c.getBounds().reduced(c.getWidth() / 4, c.getHeight() / 4); };
    EXPECT_LT(shareOf(image, inner(*group.buttons[0]), Varnik::orange, 10), 0.3f);
    EXPECT_GT(shareOf(image, inner(*group.buttons[1]), Varnik::orange, 10), 0.3f);
}

// The bool exists only so that add() runs during static initialisation.
static const bool bitFlagsSheet = ControlsSheet::add(
    {"bit flags group", 60.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         std::vector<std::unique_ptr<Parameter>> owned;
         // The default of 5 lights "1" and "4", so the picture shows both states.
         owned.push_back(std::make_unique<Parameter>(0, "Flags", 0.0f, 7.0f, 5.0f, UnitInteger,
                                                     std::vector<ParameterFlags>{FlagStepped}, 1.0f));
         // The control keeps a plain pointer to its parameter, so the holder owns both and is
         // returned in place of the control.
         auto holder = std::make_unique<PadsSheetHolder<BitFlagsGroupContainer>>(std::move(owned));
         auto* h = holder.get();
         h->setControl(std::make_unique<BitFlagsGroupContainer>(h->get(0), "Bit flags",
                                                                std::vector<std::string>{"1", "2", "4"}));
         h->control->setUseSelectAllButton();
         h->control->attach(h->host->state);
         h->control->setMainColor(Varnik::yellow);
         h->control->update();
         return holder;
     },
     "library-controls"});

static const bool onOffGroupSheet = ControlsSheet::add(
    {"on/off group", 60.0f, 60.0f,
     [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<OnOffGroupContainer>(
             std::vector<Parameter*>{fixture.parameter("Retrigger"), fixture.parameter("FilterState"),
                                     fixture.parameter("ArpeggiatorState")},
             "On/off group", std::vector<std::string>{"Retrig", "Filter", "Arp"});
         // Three buttons in two columns: "Arp" stretches over the whole second row.
         control->setColumnsCount(2);
         control->attach(fixture.state());
         control->setMainColor(Varnik::blue);
         control->update();
         return control;
     },
     "library-controls"});
