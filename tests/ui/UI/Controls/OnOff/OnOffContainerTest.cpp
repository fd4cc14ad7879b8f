/*
 * Checks a two-state button tied to a parameter: its texts, its mouse behaviour, its layout and
 * its pixels. A parameter change is first just remembered by parameterChanged(), and the button
 * takes it over at the next update(). A click, however, goes by the remembered value and not by
 * what the button shows, so the tests place updates, or leave them out, on purpose. Most mouse
 * tests share a fixture with a fake host that records gestures, written values and undo steps; one
 * uses the product's own switch. The last part registers three sample buttons with the controls
 * sheet.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/OnOff/OnOffContainer.h"

using namespace quarzel::ui_test;

TEST(OnOffContainer, TextsForTheTwoStates)
{
    Parameter p(0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    struct Case
    {
        std::vector<std::string> texts;
        const char* on;
        const char* off;
    };
    // One text serves both states and two are taken as on and off. An empty list, or one that is
    // too long, falls back to ON and OFF.
    const Case cases[] = {
        {{"x2"}, "x2", "x2"}, {{"x2", "x2"}, "x2", "x2"}, {{"ON", "OFF"}, "ON", "OFF"},
        {{"Mono", "Poly"}, "Mono", "Poly"}, {{}, "ON", "OFF"}, {{"a", "b", "c"}, "ON", "OFF"},
    };
    for (const auto& c : cases)
    {
        OnOffContainer control(&p, "t", c.texts);
        EXPECT_EQ(control.buttonLook.onText, c.on);
        EXPECT_EQ(control.buttonLook.offText, c.off);
        // The texts live in the button's look, so the button's own text stays empty and is not
        // drawn as well.
        EXPECT_TRUE(control.button->getButtonText().isEmpty());
        EXPECT_TRUE(control.alwaysUpdate);
    }
}

// Values are taken by their nearest whole number, and shown at the tick only.
TEST(OnOffContainer, TheTickShowsTheNearestState)
{
    Parameter p(0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    // Rounding comes first, then anything other than 0 counts as on: 0.5 rounds up to 1, -0.6
    // rounds to -1 and is on, -0.4 rounds to 0 and is off.
    const std::pair<float, bool> cases[] = {{0.0f, false}, {0.4f, false}, {0.5f, true}, {0.6f, true},
                                            {1.0f, true},  {2.0f, true},  {-0.6f, true}, {-0.4f, false}};
    for (const auto& [value, on] : cases)
    {
        OnOffContainer control(&p, "t", {});
        // Starts from the opposite state, so that both the waiting before the tick and the change
        // at the tick can be seen. Without a notification the preset does not count as a click.
        control.button->setToggleState(!on, juce::dontSendNotification);
        control.parameterChanged("Switch", value);
        EXPECT_EQ(control.button->getToggleState(), !on) << value << " before the tick";
        control.update();
        EXPECT_EQ(control.button->getToggleState(), on) << value;
    }
}

// Puts the switch in a frame with a working mouse and a fake host. The host and the parameter are
// declared before the control, so they outlive it.
class OnOffMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {10, 10, 60, 60});
        frame.enableMouse();
        control.delegate = &delegate;
        // After attach() changes in the host reach the control, and the update brings the button
        // in line with the parameter before a test begins.
        control.attach(host.state);
        control.update();
    }

    FakeHostProcessor host;
    Parameter switchParameter{0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
    TestFrame frame;
    OnOffContainer control{&switchParameter, "retrigger", {}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

TEST_F(OnOffMouse, EachClickIsOneUndoStepWithOneGesture)
{
    // Listens to the host's parameter, so it sees what a host would: gesture starts and ends, and
    // the values written between them.
    GestureRecorder recorder(host.parameter("Switch"));
    EXPECT_EQ(control.getHostParameter(), &host.parameter("Switch"));
    EXPECT_FALSE(control.button->getToggleState());
    mouse.click(*control.button, centreOf(*control.button));
    EXPECT_FLOAT_EQ(host.plain("Switch"), 1.0f);
    EXPECT_TRUE(control.button->getToggleState());
    control.update();
    mouse.click(*control.button, centreOf(*control.button));
    EXPECT_FLOAT_EQ(host.plain("Switch"), 0.0f);
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    // A host records automation between the start and end of a gesture, so a value written outside
    // one could be lost to it.
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
    // Takes back the second click alone, which leaves the value of the first. The button follows
    // at the update after it.
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Switch"), 1.0f);
    control.update();
    EXPECT_TRUE(control.button->getToggleState());
}

// The second click follows the state the first one stored, not a tick that has not come yet.
TEST_F(OnOffMouse, TwoQuickClicksBeforeTheTickWriteOnThenOff)
{
    GestureRecorder recorder(host.parameter("Switch"));
    mouse.click(*control.button, centreOf(*control.button));
    mouse.click(*control.button, centreOf(*control.button));
    // Both clicks land without an update between them. If the second one repeated the first, the
    // values would be 1 and 1.
    ASSERT_EQ(recorder.values.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.values[0], 1.0f);
    EXPECT_FLOAT_EQ(recorder.values[1], 0.0f);
    control.update();
    EXPECT_FALSE(control.button->getToggleState());
}

// A change from elsewhere between two clicks decides what the next click writes.
TEST_F(OnOffMouse, AClickInvertsTheStateLastHeard)
{
    auto& p = host.parameter("Switch");
    // No update follows, so the button still looks off. A click that went by its looks would write
    // 1 again; going by the value last heard, it writes 0.
    p.setValueNotifyingHost(1.0f);
    mouse.click(*control.button, centreOf(*control.button));
    EXPECT_FLOAT_EQ(host.plain("Switch"), 0.0f);
}

TEST_F(OnOffMouse, RightClicksAndWheelsDoNotToggle)
{
    GestureRecorder recorder(host.parameter("Switch"));
    mouse.click(*control.button, centreOf(*control.button), true);
    // The title label reports too, although it is a separate component from the button.
    mouse.click(control.titleLabel, {3, 3}, true);
    ASSERT_EQ(delegate.reports.size(), 2u);
    // The report carries the displayed title in capitals, not the parameter's name "Switch".
    EXPECT_EQ(delegate.reports[0][0].name, "RETRIGGER");
    juce::MouseWheelDetails details{0.0f, 1.0f, false, false, false};
    // The wheel event enters at the window's peer, so the button's centre is converted to frame
    // coordinates first.
    frame.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                      frame.getLocalPoint(control.button.get(), centreOf(*control.button)),
                                      juce::Time::currentTimeMillis(), details);
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_FALSE(control.button->getToggleState());
    EXPECT_FALSE(host.undoManager.canUndo());
}

// A double click is two clicks: on, then off again; no reset to the default.
TEST_F(OnOffMouse, ADoubleClickTogglesTwice)
{
    GestureRecorder recorder(host.parameter("Switch"));
    mouse.doubleClick(*control.button, centreOf(*control.button));
    // Both presses are ordinary clicks with their own write and undo step. The final 0 equals the
    // default, so the two recorded values are what rules out a reset.
    EXPECT_EQ(recorder.values.size(), 2u);
    EXPECT_FLOAT_EQ(host.plain("Switch"), 0.0f);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
}

// The product's on/off parameters are neither float parameters nor written as such.
TEST(OnOffContainer, WritesTheProductsSwitches)
{
    ProductFixture fixture;
    TestFrame frame;
    OnOffContainer control(fixture.parameter("DoubleFilter"), "double", {"x2"});
    frame.hold(control, {0, 0, 60, 60});
    frame.enableMouse();
    control.attach(fixture.state());
    control.update();
    // The cast gives nullptr for a parameter that is not an AudioParameterFloat, so the clicks
    // below prove that writing works without that type.
    EXPECT_EQ(dynamic_cast<juce::AudioParameterFloat*>(control.getHostParameter()), nullptr);
    Mouse mouse(frame);
    mouse.click(*control.button, centreOf(*control.button));
    EXPECT_FLOAT_EQ(fixture.state().getRawParameterValue("DoubleFilter")->load(), 1.0f);
    mouse.click(*control.button, centreOf(*control.button));
    EXPECT_FLOAT_EQ(fixture.state().getRawParameterValue("DoubleFilter")->load(), 0.0f);
}

TEST(OnOffContainer, FollowsChangesFromAnotherThread)
{
    FakeHostProcessor host;
    Parameter p(0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    OnOffContainer control(&p, "t", {});
    control.attach(host.state);
    control.update();
    // The values alternate quickly and end on 1. The join comes before the checks, so the outcome
    // does not depend on timing.
    std::thread automation([&host] {
        for (int i = 0; i < 100; ++i)
            host.parameter("Switch").setValueNotifyingHost(static_cast<float>(i % 2));
        host.parameter("Switch").setValueNotifyingHost(1.0f);
    });
    automation.join();
    // None of the changes heard on the other thread may touch the button. It moves at the update,
    // which runs on the test's own thread.
    EXPECT_FALSE(control.button->getToggleState());
    control.update();
    EXPECT_TRUE(control.button->getToggleState());
}

TEST(OnOffContainer, LayoutInUnitsOfTheEditor)
{
    Parameter p(0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
        for (const bool small : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << height << " small " << small);
            TestFrame frame(height);
            const float a = height / 360.0f;
            // Sizes are cut to whole pixels here as well, because the expected bounds start from
            // the control's real integer size.
            const int W = static_cast<int>(45 * a), H = static_cast<int>(30 * a);
            OnOffContainer control(&p, "state", {});
            control.setForceSmall(small);
            frame.hold(control, {0, 0, W, H});
            const auto& m = frame.metrics;
            const float t = 1.2f * m.getValueFontHeight(), hm = m.getHorizontalMargin(), vm = m.getVerticalMargin();
            // A small button is a square a third of the width wide, centred in the space below the
            // title. Otherwise it takes that whole space, and both centring terms become 0.
            const float w = small ? W / 3.0f : static_cast<float>(W);
            const float h = small ? W / 3.0f : H - t;
            EXPECT_EQ(control.button->getBounds(),
                      juce::Rectangle<int>(static_cast<int>(hm + (W - w) / 2), static_cast<int>(vm + t + (H - t - h) / 2),
                                           static_cast<int>(w - 2 * hm), static_cast<int>(h - 2 * vm)));
        }

    // Title 24, margins 2 and 4: a small button in a 90 x 60 control.
    TestFrame frame;
    // Fresh metrics with fixed sizes take the editor height out of the sum, and they are in place
    // before the control is put into the frame.
    frame.metrics = UIMetrics();
    frame.metrics.initialFontHeight = 20.0f;
    frame.metrics.initialMargin = 2.0f;
    OnOffContainer control(&p, "state", {});
    control.setForceSmall(true);
    frame.hold(control, {0, 0, 90, 60});
    EXPECT_EQ(control.titleHeight, 24.0f);
    // The square is 90 / 3 = 30. x = 2 + (90 - 30) / 2 = 32 and the width is 30 - 4 = 26; y = 4 +
    // 24 + (60 - 24 - 30) / 2 = 31 and the height is 30 - 8 = 22.
    EXPECT_EQ(control.button->getBounds(), juce::Rectangle<int>(32, 31, 26, 22));
}

// Lit: filled in the main colour; unlit: framed only; grey: at 0.4; state button: the power
// symbol alone, faded while off.
TEST(OnOffContainer, PaintsItsStates)
{
    Parameter p(0, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f);
    for (const float height : {minimumEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        const float a = height / 360.0f;
        OnOffContainer control(&p, "t", {"ON", "OFF"});
        control.setMainColor(Varnik::green);
        frame.hold(control, {0, 0, static_cast<int>(45 * a), static_cast<int>(35 * a)});
        // A narrow strip at the button's left side, 3 px in from the frame and an eighth of the
        // button wide. It keeps clear of the centred text, so it shows whether the button is
        // filled. The bounds are read afresh on each call.
        const auto strip = [&control] {
            auto b = control.button->getBounds();
            return b.reduced(3).withWidth(std::max(1, b.getWidth() / 8));
        };
        control.parameterChanged("Switch", 1.0f);
        control.update();
        auto image = paint(control);
        EXPECT_GT(shareOf(image, strip(), Varnik::green), 0.95f);
        control.parameterChanged("Switch", 0.0f);
        control.update();
        image = paint(control);
        EXPECT_LT(coverage(image, strip()), 0.05f);
        // The off text in the main colour.
        int ink = 0;
        // Counts the clearly visible pixels in the main colour. One in another colour takes away a
        // thousand, so a stray colour drags the sum below zero; faint edge pixels are skipped.
        const auto b = control.button->getBounds();
        for (int y = b.getY(); y < b.getBottom(); ++y)
            for (int x = b.getX(); x < b.getRight(); ++x)
                if (const auto pixel = image.getPixelAt(x, y); pixel.getAlpha() > 64)
                    ink += near(pixel.withAlpha(1.0f), Varnik::green, 8) ? 1 : -1000;
        EXPECT_GT(ink, 0);
        // Lit again before it is greyed, since an unlit button has no fill whose alpha could be
        // measured.
        control.parameterChanged("Switch", 1.0f);
        control.update();
        control.setIsGrey(true);
        image = paint(control);
        EXPECT_GT(shareOf(image, strip(), Varnik::green.withAlpha(0.4f), 4), 0.95f);
    }

    TestFrame frame;
    OnOffContainer state(&p, "Filter", {"ON", "OFF"});
    // Removes the title and both texts, even though the constructor was given texts, so the symbol
    // has the whole area to itself.
    state.setIsStateButton();
    EXPECT_FALSE(state.titleLabel.isVisible());
    EXPECT_EQ(state.titleHeight, 0.0f);
    EXPECT_TRUE(state.buttonLook.onText.isEmpty());
    EXPECT_TRUE(state.buttonLook.offText.isEmpty());
    state.setMainColor(Varnik::yellow);
    frame.hold(state, {0, 0, 40, 40});
    state.parameterChanged("Switch", 1.0f);
    state.update();
    auto on = paint(state);
    // Opaque yellow strokes only: no frame, no text, nothing filled.
    EXPECT_GT(shareOf(on, state.getLocalBounds(), Varnik::yellow, 10), 0.02f);
    // Strokes cover a small part of the area, so the upper limit rules out a filled button, and
    // the empty top three rows rule out a frame.
    EXPECT_LT(coverage(on, state.getLocalBounds()), 0.4f);
    EXPECT_LT(coverage(on, {0, 0, 40, 3}), 0.01f);
    state.parameterChanged("Switch", 0.0f);
    state.update();
    auto off = paint(state);
    // Off, the symbol is still drawn, as the coverage shows, but faded, so next to nothing matches
    // opaque yellow.
    EXPECT_LT(shareOf(off, state.getLocalBounds(), Varnik::yellow, 10), 0.001f);
    EXPECT_GT(coverage(off, state.getLocalBounds()), 0.02f);
}

namespace
{
// Registered while static objects are initialised. The button shows whatever state the fixture's
// parameter has, taken over by the update.
const bool onOffSheet = ControlsSheet::add({"on/off", 40.0f, 40.0f, [](ProductFixture& fixture) {
    auto control = std::make_unique<OnOffContainer>(fixture.parameter("Retrigger"), "Retrigger",
                                                    std::vector<std::string>{"ON", "OFF"});
    control->attach(fixture.state());
    control->update();
    return std::unique_ptr<juce::Component>(std::move(control));
}});

const bool onOffLitSheet = ControlsSheet::add({"on/off lit x2", 40.0f, 40.0f, [](ProductFixture& fixture) {
    auto control = std::make_unique<OnOffContainer>(fixture.parameter("DoubleFilter"), "Double",
                                                    std::vector<std::string>{"x2"});
    control->setMainColor(Varnik::green);
    control->setForceSquare(true);
    control->attach(fixture.state());
    // Tells the control that the value is 1 without writing to the parameter. It comes after
    // attach(), so that 1 is the last value heard when the update lights the button.
    control->parameterChanged("DoubleFilter", 1.0f);
    control->update();
    return std::unique_ptr<juce::Component>(std::move(control));
}});

// A state button has neither title nor texts, so both are passed empty.
const bool stateSheet = ControlsSheet::add({"on/off state button", 20.0f, 20.0f, [](ProductFixture& fixture) {
    auto control = std::make_unique<OnOffContainer>(fixture.parameter("FilterState"), "", std::vector<std::string>{});
    control->setIsStateButton();
    control->setMainColor(Varnik::yellow);
    control->attach(fixture.state());
    control->update();
    return std::unique_ptr<juce::Component>(std::move(control));
}});
} // namespace
