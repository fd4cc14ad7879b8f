/*
 * Tests a two-axis pad that also works as a momentary trigger, by sending it mouse events, calling
 * its setters and reading pixels of the painted result. A left press goes through the view to the
 * host's parameters: the position sets speed and time while the button state sets the trigger.
 * Painting turns the same state back into a central square, a time label, a spiral and a pulsing
 * wash, so the tests repaint after a change before they sample the image. Speed and holding reach
 * the pad through its own setters, apart from the parameters. The last block builds one posed
 * instance for the controls sheet.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PadsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/XY/TimeStopXYControlContainer.h"

using namespace quarzel::ui_test;

namespace
{
// GoogleTest builds a new fixture for each test, so parameter values, undo history and pulse count
// never carry over from one test to the next.
class TimeStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(pad, {0, 0, 200, 160});
        pad.attach(host.state);
        pad.setMainColor(Varnik::blue);
        pad.update();
        frame.enableMouse();
    }

    TimeStopXYControlView& view() { return *pad.view; }
    // Turns pad units into view pixels, with py counted upwards while screen y grows downwards.
    // For example, at(0.25, 0.8) lies a quarter of the width from the left and a fifth of the
    // height from the top.
    juce::Point<float> at(float px, float py)
    {
        return {px * static_cast<float>(view().getWidth()), (1.0f - py) * static_cast<float>(view().getHeight())};
    }
    // Share of the view's central square area painted white.
    float squareShare(const juce::Image& image, float side)
    {
        const auto& v = view();
        const int s = static_cast<int>(side);
        // The bounds are relative to the view's parent, which matches an image of the whole pad;
        // local bounds would lose the view's offset.
        const auto centre = v.getBounds().getCentre();
        return shareOf(image, {centre.x - s / 2, centre.y - s / 2, s, s}, juce::Colours::white, 10);
    }

    // Declaration order matters from here on: host and pad take the addresses of the three
    // parameters, and mouse refers to frame. Members are destroyed in reverse, so the pad goes
    // before everything it points to.
    Parameter speed{0, "Speed", 0.0f, 100.0f, 50.0f, UnitPercent, {}, 1.0f};
    Parameter time{1, "Time", 0.0f, 1.0f, 0.5f, UnitPlain, {}, 1.0f};
    Parameter trigger{2, "Stop", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
    ParameterHost host{{&speed, &time, &trigger}};
    TestFrame frame;
    TimeStopXYControlContainer pad{&speed, &time, &trigger, "Stop"};
    Mouse mouse{frame};
};
} // namespace

TEST(TimeStopXYControlView, DefaultsAndCurveExponents)
{
    TimeStopXYControlView view;
    EXPECT_FALSE(view.showCursor);
    EXPECT_TRUE(view.drawOnlyWhileDragging);
    EXPECT_TRUE(view.isFilled);
    EXPECT_FALSE(view.hold);
    EXPECT_FLOAT_EQ(view.speed, -1.0f);
    EXPECT_TRUE(view.holdingLabel.getText().isEmpty());
    // The expected exponents fit 5 - 8x up to the middle and 1 / (1 + 2.4 (x - 0.5)) above it. At
    // x = 0.25 that gives 3, at 0.75 it gives 1 / 1.6, and both halves meet at 1, a straight line.
    const std::pair<float, float> cases[] = {{1.0f, 1.0f / 2.2f}, {0.0f, 5.0f}, {0.5f, 1.0f},
                                             {0.75f, 1.0f / 1.6f}, {0.25f, 3.0f}};
    for (const auto& [x, e] : cases)
        EXPECT_FLOAT_EQ(TimeStopXYControlView::curveExponent(x), e) << x;
}

// A press switches the trigger on and enlarges the square; the release switches it off, shrinks
// the square and puts the pad in its corner without writing the axes. One undo step.
TEST_F(TimeStopTest, PressTriggersReleaseStops)
{
    auto& v = view();
    GestureRecorder stop(host.parameter("Stop"));
    const float h = static_cast<float>(v.getHeight());
    auto image = paint(pad);
    EXPECT_GT(squareShare(image, h / 3.6f - 2.0f), 0.9f);
    // The idle side is h / 3.6 and the pressed side h / 3.4. An idle square fills at most (3.4 /
    // 3.6)^2, about 0.89, of the larger sample, so a share below 0.93 tells it from the pressed
    // one.
    EXPECT_LT(squareShare(image, h / 3.4f + 1.0f), 0.93f);

    mouse.press(v, at(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(host.plain("Stop"), 1.0f);
    // Speed runs from 0 to 100 and Time from 0 to 1, so both tolerances are one percent of the
    // range.
    EXPECT_NEAR(host.plain("Speed"), 25.0f, 1.0f);
    EXPECT_NEAR(host.plain("Time"), 0.5f, 0.01f);
    image = paint(pad);
    EXPECT_GT(squareShare(image, h / 3.4f - 2.0f), 0.9f);
    // The expected text comes from the view's own y value instead of 0.5, because a pixel rounding
    // could otherwise change the truncated milliseconds.
    EXPECT_EQ(v.curveLabel.getText(), juce::String(static_cast<int>(v.yValue.load() * 1950.0f + 50.0f)) + "ms");

    mouse.drag(v, at(0.6f, 0.8f));
    mouse.release(v, at(0.6f, 0.8f));
    EXPECT_FLOAT_EQ(host.plain("Stop"), 0.0f);
    // The axes must keep the last dragged values although the view's own position is back at zero;
    // a reset that wrote through would leave both at 0.
    EXPECT_NEAR(host.plain("Speed"), 60.0f, 1.0f);
    EXPECT_NEAR(host.plain("Time"), 0.8f, 0.01f);
    EXPECT_FLOAT_EQ(v.xValue.load(), 0.0f);
    EXPECT_FLOAT_EQ(v.yValue.load(), 0.0f);
    EXPECT_FALSE(v.isDragging);
    image = paint(pad);
    EXPECT_TRUE(v.curveLabel.getText().isEmpty());
    EXPECT_LT(squareShare(image, h / 3.4f + 1.0f), 0.93f);
    EXPECT_EQ(stop.begins, 1);
    EXPECT_EQ(stop.ends, 1);
    EXPECT_EQ(stop.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
}

TEST_F(TimeStopTest, TimeLabelFromTheVerticalPosition)
{
    auto& v = view();
    // No press is made: the trigger parameter alone is enough for the label to appear.
    host.set("Stop", 1.0f);
    const std::pair<float, const char*> cases[] = {{0.5f, "1025ms"}, {1.0f, "2000ms"}, {0.0f, "50ms"}};
    for (const auto& [y, text] : cases)
    {
        // Only a paint runs between this store and the check, so painting itself has to refresh
        // the text. The value maps to 50 + 1950 y, so 0.5 gives 1025.
        v.yValue.store(y);
        (void)paint(pad);
        EXPECT_EQ(v.curveLabel.getText(), text) << y;
    }
}

// The right button neither starts a drag nor touches the trigger; its release ends a left drag
// but leaves the trigger on until the left release.
TEST_F(TimeStopTest, RightReleaseEndsTheDragWithoutTheTrigger)
{
    auto& v = view();
    mouse.click(v, at(0.5f, 0.5f), true);
    EXPECT_FLOAT_EQ(host.plain("Stop"), 0.0f);
    EXPECT_FALSE(host.undoManager.canUndo());

    mouse.press(v, at(0.5f, 0.5f));
    ASSERT_FLOAT_EQ(host.plain("Stop"), 1.0f);
    // Built by hand and passed straight to the view, so that a right release arrives while the
    // left press is still open.
    juce::MouseEvent right(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                           juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           &v, &v, juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 1,
                           false);
    v.mouseUp(right);
    EXPECT_FALSE(v.isDragging);
    EXPECT_FLOAT_EQ(host.plain("Stop"), 1.0f);
    // The drag flag is already false here, so switching the trigger off must not depend on it.
    mouse.release(v, at(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(host.plain("Stop"), 0.0f);
}

// "HOLDING..." and a pulse between alpha 0.2 and 0.6 repainted on every tick while holding.
TEST_F(TimeStopTest, HoldingPulsesEveryTick)
{
    auto& v = view();
    pad.setSpeed(0.0f);
    pad.setIsTriggerHolding(true);
    EXPECT_EQ(v.holdingLabel.getText(), "HOLDING...");
    EXPECT_EQ(v.holdingTick, 0);
    for (int i = 0; i < 3; ++i)
        pad.update();
    EXPECT_EQ(v.holdingTick, 3);
    // A corner away from square, spiral and texts.
    const juce::Rectangle<int> corner(v.getRight() - 12, v.getY() + 4, 6, 6);
    for (const int tick : {0, 8})
    {
        // Setting the tick directly, with no update before the paint, fixes the phase. Tick 0
        // gives alpha 0.6; tick 8 gives cos(3.2), close to -1, and so about 0.2.
        v.holdingTick = tick;
        const float alpha = 0.2f + 0.2f * (std::cos(0.4f * static_cast<float>(tick)) + 1.0f);
        const auto image = paint(pad);
        EXPECT_GT(shareOf(image, corner, juce::Colours::white.withAlpha(alpha), 4), 0.9f) << tick;
    }
    pad.setIsTriggerHolding(false);
    EXPECT_TRUE(v.holdingLabel.getText().isEmpty());
    pad.update();
    // Read after one update without holding, so the next update must leave the count unchanged.
    const int ticks = v.holdingTick;
    pad.update();
    EXPECT_EQ(v.holdingTick, ticks);
    EXPECT_EQ(coverage(paint(pad), corner), 0.0f);
}

// The spiral in the main colour, revealed clockwise from 12 o'clock by the speed.
TEST_F(TimeStopTest, SpeedRevealsTheSpiral)
{
    auto& v = view();
    // Returns the share of the spiral's pixels on one side that show the main colour. The icon is
    // scaled and centred as the view is expected to draw it, then each pixel centre inside it is
    // compared with the image.
    const auto spiralShare = [&](const juce::Image& image, bool rightHalf) {
        auto icon = TimeStopXYControlView::spiralIcon();
        const float h = static_cast<float>(v.getHeight()), w = static_cast<float>(v.getWidth());
        icon.applyTransform(juce::AffineTransform::scale(h / 100.0f)
                                .translated((w - h) / 2.0f + static_cast<float>(v.getX()),
                                            static_cast<float>(v.getY())));
        // Only the ring's outer band, clear of the central square.
        const float cx = static_cast<float>(v.getX()) + w / 2.0f;
        juce::Path half;
        // Leaves out two pixels on either side of the vertical axis, where the edge of the
        // revealed part falls at 0 and at one half.
        half.addRectangle(rightHalf ? cx + 2.0f : 0.0f, 0.0f, rightHalf ? w : cx - 2.0f, 1000.0f);
        int inside = 0, hits = 0;
        const auto area = icon.getBounds().getSmallestIntegerContainer();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Point<float> c(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                if (!icon.contains(c) || !half.contains(c))
                    continue;
                ++inside;
                hits += near(image.getPixelAt(x, y), Varnik::blue, 40) ? 1 : 0;
            }
        return inside == 0 ? 0.0f : static_cast<float>(hits) / static_cast<float>(inside);
    };
    const struct
    {
        // Speed 0.5 uncovers half a turn, which is the right side only; -1 and 1.5 both show the
        // whole spiral. A positive share is a lower bound, and 0 means less than 0.02.
        float speed;
        float left, right;
    } cases[] = {{-1.0f, 0.6f, 0.6f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.6f}, {1.5f, 0.6f, 0.6f}};
    for (const auto& c : cases)
    {
        pad.setSpeed(c.speed);
        const auto image = paint(pad);
        const float left = spiralShare(image, false), right = spiralShare(image, true);
        if (c.left > 0.0f)
            EXPECT_GT(left, c.left) << c.speed;
        else
            EXPECT_LT(left, 0.02f) << c.speed;
        if (c.right > 0.0f)
            EXPECT_GT(right, c.right) << c.speed;
        else
            EXPECT_LT(right, 0.02f) << c.speed;
    }
}

static const bool timeStopSheet = ControlsSheet::add(
    {"time-stop pad", 60.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         std::vector<std::unique_ptr<Parameter>> owned;
         owned.push_back(std::make_unique<Parameter>(0, "Speed", 0.0f, 100.0f, 50.0f, UnitPercent,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(1, "Time", 0.0f, 1.0f, 0.5f, UnitPlain,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         // The default is 1 here, so the pad appears triggered without a press.
         owned.push_back(std::make_unique<Parameter>(2, "Stop", 0.0f, 1.0f, 1.0f, UnitOnOff,
                                                     std::vector<ParameterFlags>{FlagStepped}, 1.0f));
         auto holder = std::make_unique<PadsSheetHolder<TimeStopXYControlContainer>>(std::move(owned));
         auto* h = holder.get();
         h->setControl(std::make_unique<TimeStopXYControlContainer>(h->get(0), h->get(1), h->get(2), "Time stop"));
         h->control->attach(h->host->state);
         h->control->setMainColor(Varnik::red);
         // Triggered, dragged to (0.7, 0.6), three quarters of the spiral shown, holding.
         auto& v = *h->control->view;
         // The view draws only while dragging by default, so the flag is set by hand to stand in
         // for a mouse drag.
         v.isDragging = true;
         v.xValue.store(0.7f);
         v.yValue.store(0.6f);
         h->control->setSpeed(0.75f);
         h->control->setIsTriggerHolding(true);
         // Advances the pulse to tick 1, where alpha is about 0.58, near its brightest.
         h->control->update();
         return holder;
     },
     "library-controls"});
