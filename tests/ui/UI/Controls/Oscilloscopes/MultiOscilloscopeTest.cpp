/*
 * Checks the curves display against its formula and then the container that wraps it as a control.
 * The first tests fix the defaults, recompute single points of the traces and try both mouse
 * buttons. The container tests follow a new delay time from its setter to the repaint on the next
 * tick, then check where the curves lie and what is painted. A paused sample for the controls
 * sheet closes the code.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../Curve/LibraryTestHost.h"
#include "../Wavetable/TableDisplayTestSupport.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Oscilloscopes/MultiOscilloscopeContainer.h"

using namespace quarzel::ui_test;

TEST(MultiCurvesComponent, Defaults)
{
    MultiCurvesComponent curves;
    EXPECT_FLOAT_EQ(curves.delayTime, 1.0f);
    EXPECT_FALSE(curves.paused);
    EXPECT_EQ(curves.delayLinesCount, 4);
    // This counts segments, not points: a trace has 71 points on the curve.
    EXPECT_FLOAT_EQ(curves.pointCount, 70.0f);
    EXPECT_FLOAT_EQ(curves.rightDepth, 1.0f);
    EXPECT_FLOAT_EQ(curves.leftDepth, 0.4f);
    EXPECT_FLOAT_EQ(curves.rate, 5.0f);
    EXPECT_FALSE(curves.isOpaque());
    EXPECT_EQ(curves.colours[1].first, Varnik::green);
    EXPECT_EQ(curves.colours[3].second, Varnik::red.darker(0.4f));
}

// Each trace: two sine periods across the width, shifted by channel and line, with the depth of
// its channel; the drift moves them with time unless the rate is 0.
TEST(MultiCurvesComponent, TracesFollowTheirFormula)
{
    MultiCurvesComponent curves;
    // The odd height tests the whole-number half, 61 / 2 = 30, and the width gives a step of 140 /
    // 70 = 2.
    curves.setSize(140, 61);
    EXPECT_FLOAT_EQ(curves.halfHeight, 30.0f);
    EXPECT_FLOAT_EQ(curves.xStep, 2.0f);
    curves.initCurves(3, 0.3f, 0.5f, 0.9f, 0.2f, false, 0.5f, 4.0f);
    EXPECT_EQ(curves.delayLinesCount, 3);
    EXPECT_FLOAT_EQ(curves.offset, 0.3f);
    EXPECT_FLOAT_EQ(curves.width, 0.5f);
    EXPECT_FLOAT_EQ(curves.rightDepth, 0.9f);
    EXPECT_FLOAT_EQ(curves.leftDepth, 0.2f);
    curves.elapsedMs = 1500.0f;
    // With these numbers the drift is 2 / 30 x 1500 x 0.4 = 40 segments.
    const float drift = std::sqrt(4.0f) / 30.0f * 1500.0f * 0.4f;
    EXPECT_FLOAT_EQ(curves.drift(), drift);
    // Two periods, 4 pi, spread over the 70 segments.
    const float step = 4.0f * juce::MathConstants<float>::pi / 70.0f;
    for (const bool equal : {false, true})
    {
        curves.setEqualDepth(equal);
        for (int c = 1; c <= 2; ++c)
            for (int l = 1; l <= 3; ++l)
            {
                SCOPED_TRACE(testing::Message() << "channel " << c << " line " << l << " equal " << equal);
                const auto parts = subPaths(curves.tracePath(c, l));
                ASSERT_EQ(parts.size(), 1u);
                // 71 curve points plus one extra at each end. The extra ones lie on the middle
                // line, at x = 0 and at the full width, so each trace starts and ends there
                // whatever its phase.
                ASSERT_EQ(parts[0].size(), 73u);
                EXPECT_EQ(parts[0].front(), juce::Point<float>(0.0f, 30.0f));
                EXPECT_EQ(parts[0].back(), juce::Point<float>(140.0f, 30.0f));
                // Channel 2 always has the right depth; channel 1 has its own 0.2 unless the
                // depths are equal.
                const float depth = c == 2 || equal ? 0.9f : 0.2f;
                for (const int k : {0, 17, 70})
                {
                    const float phase =
                        (static_cast<float>(k) - drift) * step +
                        juce::MathConstants<float>::twoPi *
                            (-0.5f * 0.5f * static_cast<float>(c - 1) - 0.5f * 0.3f * static_cast<float>(l - 1) / 3.0f);
                    // Index 0 is the extra starting point, so curve point k is found at k + 1.
                    const auto p = parts[0][static_cast<std::size_t>(k + 1)];
                    EXPECT_FLOAT_EQ(p.x, 2.0f * static_cast<float>(k));
                    EXPECT_NEAR(p.y, 30.0f + std::sin(phase) * 30.0f * depth, 1e-3f);
                }
            }
    }
    curves.setRate(0.0f);
    EXPECT_FLOAT_EQ(curves.drift(), 0.0f);
}

// A left click pauses and the next resumes; while paused the time stands; a right click
// leaves it alone.
TEST(MultiCurvesComponent, RightClicksLeaveTheAnimationAsItIs)
{
    TestFrame frame;
    MultiCurvesComponent curves;
    frame.hold(curves, {0, 0, 100, 50});
    frame.enableMouse();
    Mouse mouse(frame);
    mouse.click(curves, {10.0f, 10.0f});
    EXPECT_TRUE(curves.paused);
    // A time other than zero shows that the tick neither advances nor resets the clock during the
    // pause.
    curves.elapsedMs = 250.0f;
    curves.update();
    EXPECT_FLOAT_EQ(curves.elapsedMs, 250.0f);
    mouse.click(curves, {10.0f, 10.0f}, true);
    EXPECT_TRUE(curves.paused);
    mouse.click(curves, {10.0f, 10.0f});
    EXPECT_FALSE(curves.paused);
}

TEST(MultiOscilloscopeContainer, DelayTimeRepaintsOnTheNextTick)
{
    ParameterUI display(0, "Delay", 1);
    TestFrame frame;
    MultiOscilloscopeContainer control(&display, "Delay");
    frame.hold(control, {0, 0, 120, 80});
    EXPECT_TRUE(control.alwaysUpdate);
    // Counts the repaints of the control itself, which tells a change that is merely noted from
    // one that is drawn.
    auto& counter = RepaintCounter::install(control);
    // 1 is already the default, so setting it is no change and must not cost a repaint.
    control.setDelayTime(1.0f);
    EXPECT_FALSE(control.needsRepaint);
    control.update();
    EXPECT_EQ(counter.count, 0);
    // The setter passes the value to the curves at once but only marks the control. The tick
    // repaints and clears the mark, so several changes between two ticks cost one repaint.
    control.setDelayTime(12.0f);
    EXPECT_FLOAT_EQ(control.curves->delayTime, 12.0f);
    EXPECT_TRUE(control.needsRepaint);
    EXPECT_EQ(counter.count, 0);
    control.update();
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(control.needsRepaint);
    control.update();
    EXPECT_EQ(counter.count, 1);
    // Takes the counter off the control before the test ends; `counter` must not be used after
    // this.
    control.setCachedComponentImage(nullptr);
}

// The curves fill the control within its margins, over the title row; no title is shown.
TEST(MultiOscilloscopeContainer, LayoutAndPixels)
{
    ParameterUI display(0, "Delay", 1);
    TestFrame frame;
    MultiOscilloscopeContainer control(&display, "Delay");
    frame.hold(control, {0, 0, 160, 100});
    const float l = control.getLeftMargin(), t = control.getTopMargin();
    // The top edge is the bare margin, with no title height added, and the empty label below
    // confirms that no row is kept for it.
    EXPECT_EQ(control.curves->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(t), static_cast<int>(160.0f - 2.0f * l),
                                   static_cast<int>(100.0f - 2.0f * t)));
    EXPECT_TRUE(control.titleLabel.getBounds().isEmpty());
    const auto image = paint(control);
    // The trace of the first line and channel crosses the middle row in blue somewhere.
    const auto inner = control.curves->getBounds().reduced(3);
    EXPECT_GT(shareOf(image, inner, Varnik::blue, 40), 0.0f);
    // A strip one pixel high along the top edge of the curves, shortened by 3 pixels at each end,
    // must be mostly white: this is the border.
    EXPECT_GT(shareOf(image, {inner.getX(), static_cast<int>(t), inner.getWidth(), 1}, juce::Colours::white, 40),
              0.8f);
}

[[maybe_unused]] static const bool oscilloscopeSheet = ControlsSheet::add(
    {"oscilloscope", 120.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         // Static because the control keeps a pointer to it and outlives this function.
         static ParameterUI display(0, "DelayDisplay", 1);
         auto control = std::make_unique<MultiOscilloscopeContainer>(&display, "Delay");
         control->setDelayTime(10.0f);
         // Paused before the first tick, so the sheet's picture does not depend on how long it has
         // been running.
         control->curves->paused = true;
         return control;
     },
     "library-controls"});
