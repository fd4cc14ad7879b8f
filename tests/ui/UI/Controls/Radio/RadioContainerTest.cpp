/*
 * Checks a group of radio buttons that shows and sets one parameter. Values travel in two
 * directions: parameterChanged stores a value, possibly on another thread, and the next update
 * lights the matching button, while a left click lights its button at once and writes to the host
 * as one gesture. The tests therefore call update by hand wherever a change from outside should
 * become visible. Further tests compare the button bounds with a layout computed here and sample
 * pixels of the painted control. Two instances are registered for the controls sheet at the end.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Radio/RadioContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Puts the number it was called with into the text, so a button's text reveals which integer it
// was made from.
std::string rateName(int k)
{
    return "r" + std::to_string(k);
}

// Sends the wheel event to the frame's window peer in frame coordinates, so the framework picks
// the component under the pointer as it does for real input. The frame must already have a peer,
// because the pointer is used unchecked.
void wheelStep(TestFrame& frame, juce::Component& target, juce::Point<float> at)
{
    juce::MouseWheelDetails details{0.0f, 0.5f, false, false, false};
    frame.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, frame.getLocalPoint(&target, at),
                                      juce::Time::currentTimeMillis(), details);
}
} // namespace

TEST(RadioContainer, ButtonsComeFromTextsOrTheTextFunction)
{
    Parameter plain(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    Parameter named(0, "Mode", 1.7f, 4.0f, 2.0f, UnitInteger, {FlagStepped}, 1.0f);
    named.textFunction = &rateName;

    RadioContainer fromTexts(&plain, "sync", {"Free", "Sync", "Beat"});
    ASSERT_EQ(fromTexts.buttonsCount(), 3);
    EXPECT_EQ(fromTexts.buttons[2]->getButtonText(), "Beat");
    // A non-zero group id makes the framework switch off the sibling buttons when one is switched
    // on.
    EXPECT_EQ(fromTexts.buttons[0]->getRadioGroupId(), 1);
    EXPECT_TRUE(fromTexts.alwaysUpdate);

    // Texts win over the text function; without texts it runs from trunc(1.7) = 1 up to 4.
    RadioContainer textsFirst(&named, "rate", {"a", "b"});
    // Two texts give two buttons, although the text function would have made four from the range.
    EXPECT_EQ(textsFirst.buttonsCount(), 2);
    RadioContainer fromFunction(&named, "rate", {});
    ASSERT_EQ(fromFunction.buttonsCount(), 4);
    EXPECT_EQ(fromFunction.buttons[0]->getButtonText(), "r1");
    EXPECT_EQ(fromFunction.buttons[3]->getButtonText(), "r4");

    // With neither texts nor a text function there are no buttons. Storing a value and ticking
    // must still work, and -1 reports that nothing is lit.
    RadioContainer none(&plain, "none", {});
    EXPECT_EQ(none.buttonsCount(), 0);
    none.parameterChanged("Mode", 1.0f);
    none.update();
    EXPECT_EQ(none.getLitPosition(), -1);
}

// The listener only stores; the tick lights the button that carries the value.
TEST(RadioContainer, TheTickLightsTheButtonOfTheStoredValue)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    // Its text function makes buttons for 2 to 5, so a button's position is the value minus 2: the
    // value 4 lights position 2, and 1 would lie before the first button.
    Parameter offset(0, "Mode", 2.0f, 5.0f, 2.0f, UnitInteger, {FlagStepped}, 1.0f);
    offset.textFunction = &rateName;
    struct Case
    {
        const char* name;
        Parameter* parameter;
        // An empty list leaves the buttons to the parameter's text function.
        std::vector<std::string> texts;
        bool normalised;
        int litBefore; // -1: none lit before
        float value;
        int expected;
    };
    // Plain values are truncated to a position, while normalised ones are scaled by the number of
    // buttons minus one and rounded. With three buttons 0.74 becomes 1.48 and lights position 1,
    // and 0.76 becomes 1.52 and lights position 2. A value that matches no button, NaN included,
    // leaves the lit button as it was.
    const Case cases[] = {
        {"plain 2", &mode, {"Free", "Sync", "Beat"}, false, -1, 2.0f, 2},
        {"plain truncates 1.9", &mode, {"Free", "Sync", "Beat"}, false, -1, 1.9f, 1},
        {"beyond the last keeps the lit one", &mode, {"Free", "Sync", "Beat"}, false, 0, 3.0f, 0},
        {"negative keeps the lit one", &mode, {"Free", "Sync", "Beat"}, false, 1, -1.0f, 1},
        {"NaN keeps the lit one", &mode, {"Free", "Sync", "Beat"}, false, 1, std::nanf(""), 1},
        {"normalised 0.5", &mode, {"a", "b", "c"}, true, -1, 0.5f, 1},
        {"normalised 0.74 rounds down", &mode, {"a", "b", "c"}, true, -1, 0.74f, 1},
        {"normalised 0.76 rounds up", &mode, {"a", "b", "c"}, true, -1, 0.76f, 2},
        {"normalised 1.0", &mode, {"a", "b", "c"}, true, -1, 1.0f, 2},
        {"text function counts from its first value", &offset, {}, false, -1, 4.0f, 2},
        {"text function below its first value", &offset, {}, false, 3, 1.0f, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RadioContainer radio(c.parameter, "t", c.texts);
        radio.isNormalized = c.normalised;
        // The button is preset without a notification, so this does not count as a click.
        if (c.litBefore >= 0)
            radio.buttons[static_cast<std::size_t>(c.litBefore)]->setToggleState(true, juce::dontSendNotification);
        // Called directly, as no host is attached here. The check that follows proves that storing
        // the value alone does not touch the buttons.
        radio.parameterChanged("Mode", c.value);
        EXPECT_EQ(radio.getLitPosition(), c.litBefore) << "before the tick";
        radio.update();
        EXPECT_EQ(radio.getLitPosition(), c.expected);
        // Exactly one lit at most.
        int lit = 0;
        for (auto& b : radio.buttons)
            lit += b->getToggleState() ? 1 : 0;
        EXPECT_LE(lit, 1);
    }
}

class RadioMouse : public ::testing::Test
{
protected:
    // The tick comes after attach because attach only stores the current value; without it the
    // tests would start with no button lit.
    void SetUp() override
    {
        frame.hold(radio, {10, 10, 120, 160});
        frame.enableMouse();
        radio.delegate = &delegate;
        radio.attach(host.state);
        radio.update();
    }

    // Members are destroyed in reverse order, so the radio goes before the frame, the Parameter
    // and the host it works with. Keep it declared after them.
    FakeHostProcessor host;
    Parameter mode{0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f};
    TestFrame frame;
    RadioContainer radio{&mode, "mode", {"A", "B", "C", "D", "E"}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

TEST_F(RadioMouse, AttachShowsTheCurrentChoiceAtTheFirstTick)
{
    // The fake host's Mode starts at 1, which is the second button.
    EXPECT_EQ(radio.getHostParameter(), &host.parameter("Mode"));
    EXPECT_EQ(radio.getLitPosition(), 1);
}

// One click, one undo step with one gesture; the button lights at once and the listener's echo
// is shown at the next tick without a second write.
TEST_F(RadioMouse, AClickWritesItsValueAsOneUndoStep)
{
    GestureRecorder recorder(host.parameter("Mode"));
    mouse.click(*radio.buttons[3], centreOf(*radio.buttons[3]));
    EXPECT_FLOAT_EQ(host.plain("Mode"), 3.0f);
    EXPECT_EQ(radio.getLitPosition(), 3);
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    ASSERT_EQ(recorder.values.size(), 1u);
    // The click's own change has come back through the listener and is shown by this tick. The
    // count of values stays at one, so lighting a button from a tick does not write to the host
    // again.
    radio.update();
    EXPECT_EQ(radio.getLitPosition(), 3);
    EXPECT_EQ(recorder.values.size(), 1u);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    // Undo changes the parameter behind the control's back, so the button follows only at a tick.
    radio.update();
    EXPECT_EQ(radio.getLitPosition(), 1);
}

TEST_F(RadioMouse, ClickingTheLitButtonWritesTheSameValueAgain)
{
    GestureRecorder recorder(host.parameter("Mode"));
    // The button is lit already and its toggle state stays the same, so the recorded gesture shows
    // that the write hangs on the click and not on a change of state.
    mouse.click(*radio.buttons[1], centreOf(*radio.buttons[1]));
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    EXPECT_EQ(radio.getLitPosition(), 1);
}

// Presses that are not a left click on a button write nothing and move nothing.
TEST_F(RadioMouse, RightClicksWheelsAndDragsOffWriteNothing)
{
    GestureRecorder recorder(host.parameter("Mode"));
    // A right click is reported to the delegate with the title in capitals and the Parameter
    // itself; a right click on the title label is reported as well.
    mouse.click(*radio.buttons[4], centreOf(*radio.buttons[4]), true);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0][0].name, "MODE");
    EXPECT_EQ(delegate.reports[0][0].parameter, &mode);
    mouse.click(radio.titleLabel, {5, 5}, true);
    EXPECT_EQ(delegate.reports.size(), 2u);

    wheelStep(frame, *radio.buttons[2], centreOf(*radio.buttons[2]));
    // Pressed on a button, released outside it.
    mouse.press(*radio.buttons[0], centreOf(*radio.buttons[0]));
    // The point is relative to the radio and lies outside the whole control, so the release does
    // not count as a click on the button.
    mouse.drag(radio, {-40.0f, -40.0f});
    mouse.release(radio, {-40.0f, -40.0f});

    EXPECT_EQ(recorder.begins, 0);
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_EQ(radio.getLitPosition(), 1);
    EXPECT_FALSE(host.undoManager.canUndo());
}

// A double click is two clicks of the same choice: no reset to the default.
TEST_F(RadioMouse, ADoubleClickSelectsLikeAClick)
{
    // Mode's default is 1, so a reset would show up as 1 instead of 4. The second click writes the
    // 4 that is already there and adds no undo step.
    mouse.doubleClick(*radio.buttons[4], centreOf(*radio.buttons[4]));
    EXPECT_FLOAT_EQ(host.plain("Mode"), 4.0f);
    EXPECT_EQ(radio.getLitPosition(), 4);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
}

TEST(RadioContainer, NormalisedButtonsWriteTheirShareOfTheRange)
{
    FakeHostProcessor host;
    Parameter level(0, "Level", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f);
    TestFrame frame;
    RadioContainer radio(&level, "", {"a", "b", "c"});
    radio.isNormalized = true;
    frame.hold(radio, {0, 0, 60, 120});
    frame.enableMouse();
    radio.attach(host.state);
    Mouse mouse(frame);
    // Button i of three writes i / 2 as the plain value: the last one gives 1.0, not the 10.0 at
    // the top of Level's range. Going from the last button to the first makes each click change
    // the value.
    const std::pair<int, float> clicks[] = {{2, 1.0f}, {1, 0.5f}, {0, 0.0f}};
    for (const auto& [button, written] : clicks)
    {
        mouse.click(*radio.buttons[static_cast<std::size_t>(button)], {5, 5});
        EXPECT_FLOAT_EQ(host.plain("Level"), written) << button;
    }
}

// Another thread changes the parameter: the buttons change on the next tick only, and to the
// last value written.
TEST(RadioContainer, FollowsChangesFromAnotherThread)
{
    FakeHostProcessor host;
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    RadioContainer radio(&mode, "mode", {"A", "B", "C", "D", "E"});
    radio.attach(host.state);
    radio.update();
    // The loop's last value is 199 % 5 = 4, so the closing 3 differs from it and a tick that
    // showed an older value would be noticed.
    std::thread automation([&host] {
        auto& p = host.parameter("Mode");
        for (int i = 0; i < 200; ++i)
            p.setValueNotifyingHost(p.convertTo0to1(static_cast<float>(i % 5)));
        p.setValueNotifyingHost(p.convertTo0to1(3.0f));
    });
    automation.join();
    // The thread has finished, yet the buttons still show the choice from the first tick, since
    // nothing but update applies stored values.
    EXPECT_EQ(radio.getLitPosition(), 1);
    radio.update();
    EXPECT_EQ(radio.getLitPosition(), 3);
}

TEST(RadioContainer, LayoutInUnitsOfTheEditor)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    struct Case
    {
        bool horizontal;
        bool forceAdapt;
        bool title;
    };
    // Column, row, column with adapted width, and a row without a title. The adapted width is
    // tried on a column alone, as the expected row bounds below do not use it.
    const Case layouts[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, false, false}};
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
        for (const auto& c : layouts)
        {
            SCOPED_TRACE(::testing::Message() << height << " horizontal " << c.horizontal << " adapt " << c.forceAdapt);
            TestFrame frame(height);
            // Sizes are given in units of an editor 360 high. For a height of 720 the factor is 2
            // and the control measures 80 by 160 pixels.
            const float a = height / 360.0f;
            const int W = static_cast<int>(40 * a), H = static_cast<int>(80 * a);
            RadioContainer radio(&mode, "wave", {"sin", "tri", "saw"});
            radio.setDisplayTitle(c.title);
            radio.setIsHorizontal(c.horizontal);
            radio.setForceAdapt(c.forceAdapt);
            frame.hold(radio, {0, 0, W, H});
            const auto& m = frame.metrics;
            const float L = m.getRectLineWidth(), hm = m.getHorizontalMargin(), vm = m.getVerticalMargin();
            // The title takes 1.2 times the value font's height off the top; a hidden title takes
            // no room.
            const float t = c.title ? 1.2f * m.getValueFontHeight() : 0.0f;
            EXPECT_NEAR(radio.titleHeight, t, 1e-4f);
            for (int i = 0; i < 3; ++i)
            {
                // Kept as floats until the comparison, so that rounding errors do not add up from
                // button to button.
                float x, y, w, h;
                if (c.horizontal)
                {
                    // Three buttons share what is left after both margins and the two gaps, each
                    // one line width wide.
                    w = (W - 2 * hm - 2 * L) / 3;
                    h = H - t - 2 * vm;
                    x = hm + i * (w + L);
                    y = vm + t;
                }
                else
                {
                    w = W - 2 * hm;
                    // Adapting keeps a button from being wider than the height below the title;
                    // the narrower column is then centred through (W - w) / 2. Without it that
                    // expression is simply the margin.
                    if (c.forceAdapt)
                        w = std::min(w, H - t);
                    h = (H - t - 2 * vm - 2 * L) / 3;
                    x = (W - w) / 2;
                    y = vm + t + i * (h + L);
                }
                // The bounds are truncated to whole pixels, not rounded, so 10.9 becomes 10.
                EXPECT_EQ(radio.buttons[static_cast<std::size_t>(i)]->getBounds(),
                          juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                               static_cast<int>(h)))
                    << i;
            }
        }
}

// The lit button is filled with the main colour, the others only framed; grey at 0.4.
TEST(RadioContainer, PaintsTheLitButtonInItsColour)
{
    Parameter mode(0, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f);
    for (const float height : {minimumEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        const float a = height / 360.0f;
        RadioContainer radio(&mode, "mode", {"A", "B", "C"});
        radio.setMainColor(Varnik::orange);
        frame.hold(radio, {0, 0, static_cast<int>(40 * a), static_cast<int>(70 * a)});
        // No host is attached, so the value is stored by hand and the tick lights the middle
        // button.
        radio.parameterChanged("Mode", 1.0f);
        radio.update();

        // A strip along each button's left side, clear of its centred text and frame.
        const auto strip = [&radio](int i) {
            // reduced(3) steps inside the frame and withWidth keeps the left edge, leaving a sixth
            // of the button's width. The lower limit of 1 keeps the strip from being empty on
            // narrow buttons.
            auto b = radio.buttons[static_cast<std::size_t>(i)]->getBounds();
            return b.reduced(3).withWidth(std::max(1, b.getWidth() / 6));
        };
        auto image = paint(radio);
        EXPECT_GT(shareOf(image, strip(1), Varnik::orange), 0.95f);
        EXPECT_LT(coverage(image, strip(0)), 0.05f);
        EXPECT_LT(coverage(image, strip(2)), 0.05f);
        // The frame of an unlit button lies on its edge.
        const auto unlit = radio.buttons[0]->getBounds();
        // A quarter of the way along the top edge keeps clear of the corner. The pixel may be
        // partly transparent, so its colour is compared with the alpha set to full.
        const auto edge = image.getPixelAt(unlit.getX() + unlit.getWidth() / 4, unlit.getY());
        EXPECT_GT(edge.getAlpha(), 0);
        EXPECT_TRUE(near(edge.withAlpha(1.0f), Varnik::orange, 8)) << edge.toDisplayString(true);

        radio.setIsGrey(true);
        // An image is a snapshot of the control at that moment, so it has to be painted again
        // after a change of colour or state.
        image = paint(radio);
        EXPECT_GT(shareOf(image, strip(1), Varnik::orange.withAlpha(0.4f), 4), 0.95f);

        radio.setIsGrey(false);
        // The colours go to the buttons in order, which gives the lit middle one red.
        radio.setColors({Varnik::green, Varnik::red, Varnik::mauve});
        image = paint(radio);
        EXPECT_GT(shareOf(image, strip(1), Varnik::red), 0.95f);
        // A later main colour leaves the buttons' own colours alone; grey dims them too.
        radio.setMainColor(Varnik::blue);
        image = paint(radio);
        EXPECT_GT(shareOf(image, strip(1), Varnik::red), 0.95f);
        radio.setIsGrey(true);
        image = paint(radio);
        EXPECT_GT(shareOf(image, strip(1), Varnik::red.withAlpha(0.4f), 4), 0.95f);
    }
}

namespace
{
// The constant exists for its initialiser, which registers the entry during static initialisation.
// The lambda builds the control later, when it is given a fixture.
const bool radioSheet = ControlsSheet::add({"radio column", 40.0f, 70.0f, [](ProductFixture& fixture) {
    auto radio = std::make_unique<RadioContainer>(fixture.parameter("ArpeggiatorSyncMode"), "Sync",
                                                  std::vector<std::string>{"Free", "Sync", "Beat"});
    radio->setMainColor(Varnik::orange);
    radio->attach(fixture.state());
    // Applies the value that attach has stored, so the current choice is already lit when the
    // control is handed over.
    radio->update();
    // Converting here gives the lambda the base class pointer as its return type.
    return std::unique_ptr<juce::Component>(std::move(radio));
}});

// Six texts make six buttons, placed side by side, which is why this entry is wider than it is
// high.
const bool waveformSheet = ControlsSheet::add({"radio row glyphs", 110.0f, 40.0f, [](ProductFixture& fixture) {
    auto radio = std::make_unique<RadioContainer>(
        fixture.parameter("LfoWaveform"), "Waveform",
        std::vector<std::string>{"sin", "tri", "saw", "isaw", "sqr", "rand"});
    radio->setIsHorizontal(true);
    radio->setIsWaveform(true);
    radio->setMainColor(Varnik::mauve);
    radio->attach(fixture.state());
    radio->update();
    return std::unique_ptr<juce::Component>(std::move(radio));
}});
} // namespace
