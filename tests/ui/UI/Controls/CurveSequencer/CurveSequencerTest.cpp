/*
 * Tests the curve sequencer from the host's parameters down to its pixels. The parameterised
 * fixture builds a host, a frame and a sequencer, then sends mouse input at grid coordinates and
 * reads the result back from the host, so writes are checked apart from what the control shows.
 * Other tests drive a bare grid, step, footer or container without the fixture. Values go from the
 * host to the drawn state through update(), the tick, so tests that check shown state call it
 * after changing a parameter. The last block registers a sample sequencer with the controls sheet.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../StepSequencer/SequencerTestHost.h"
#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/CurveSequencer/CurveSequencerContainer.h"

using namespace quarzel::ui_test;

namespace
{
using Mode = CurveSequencerStepFooter::CurveMode;

// A sequencer over 16 value parameters ("Step0".."Step15", 0..1) and, with modes, 16 curve-mode
// parameters ("Mode0".."Mode15", whole numbers 0..4).
class CurveSequencerTest : public ::testing::TestWithParam<bool>
{
protected:
    // The bool of the parameterised suite decides whether the sequencer gets curve modes, so tests
    // that ask GetParam() know which layout they see.
    void SetUp() override { build(GetParam()); }

    // The host comes first because the container takes pointers to its models. The frame gives the
    // sequencer its size before a test computes points from the grid, and attach() comes before
    // update() so that the first tick shows the host's values.
    void build(bool modes)
    {
        host = std::make_unique<SequencerHost>(SequencerHost::steps(16, modes));
        // With modes the models are 16 values followed by 16 modes, so step i has its value at
        // index i and its mode at 16 + i. The first model is passed on its own, which leaves 31 or
        // 15 linked ones.
        const std::size_t count = modes ? 32 : 16;
        sequencer = std::make_unique<CurveSequencerContainer>(host->model(0), host->modelsFrom(1, count - 1), "Curve");
        sequencer->delegate = &rightClicks;
        frame.hold(*sequencer, {0, 0, 330, 220});
        sequencer->attach(host->state);
        sequencer->update();
        frame.enableMouse();
        host->settle();
    }

    CurveSequencerGrid& grid() { return sequencer->getGrid(); }
    CurveSequencerStep& step(int i) { return sequencer->getStep(i); }
    // With a curveAreaRatio of 0.88 the lower 12% of the grid belongs to the footers; with 1 the
    // whole height is curve area.
    float curveHeight() { return static_cast<float>(grid().getHeight()) * grid().curveAreaRatio; }
    // Grid coordinates of a point over step i at height v of the curve area.
    juce::Point<float> value(int i, float v)
    {
        // The x is the middle of step i with 16 steps shown: in a grid 320 wide, step 1 gives 1.5
        // * 320 / 16 = 30. The y runs downwards, so v = 1 is the top edge and a v above 1 gives a
        // negative y outside the grid.
        return {(static_cast<float>(i) + 0.5f) * static_cast<float>(grid().getWidth()) / 16.0f,
                (1.0f - v) * curveHeight()};
    }
    juce::Point<float> footer(int i)
    {
        // 0.94 is the middle of a footer strip that runs from 0.88 to 1. Without modes the same
        // point lies in the curve area, near its bottom.
        return {(static_cast<float>(i) + 0.5f) * static_cast<float>(grid().getWidth()) / 16.0f,
                0.94f * static_cast<float>(grid().getHeight())};
    }
    // Reads the host's parameter and not the step, so an edit can be checked without a tick.
    float stepValue(int i) { return host->plain("Step" + std::to_string(i)); }
    int stepMode(int i) { return static_cast<int>(host->plain("Mode" + std::to_string(i))); }

    // Declared first and so destroyed last: the steps keep pointers to its models and the
    // sequencer is attached to its state.
    std::unique_ptr<SequencerHost> host;
    TestFrame frame;
    std::unique_ptr<CurveSequencerContainer> sequencer;
    RightClickRecorder rightClicks;
    // Initialised from frame, so it has to stay below it in the class.
    Mouse mouse{frame};
};

// A suite of its own, so that it can be instantiated with true only. Its tests use the mode
// parameters without asking GetParam() first.
class CurveSequencerModes : public CurveSequencerTest
{
};
} // namespace

TEST_P(CurveSequencerTest, FootersExistOnlyWithCurveModeParameters)
{
    const bool modes = GetParam();
    EXPECT_FLOAT_EQ(sequencer->stepHeightRatio, modes ? 0.88f : 1.0f);
    EXPECT_FLOAT_EQ(grid().curveAreaRatio, sequencer->stepHeightRatio);
    // Takes the step's bounds but the grid's own x and width, so only the top and the height are
    // compared: grid and steps must cover the same rows or a press would give another value than
    // the one drawn there.
    EXPECT_EQ(grid().getBounds(), step(0).getBounds().withX(grid().getX()).withWidth(grid().getWidth()));
    const auto& f = step(3).getFooter();
    // One pixel of tolerance, since component bounds are whole numbers while 0.12 of the height
    // usually is not.
    EXPECT_NEAR(f.getHeight(), modes ? 0.12f * static_cast<float>(step(3).getHeight()) : 0.0f, 1.0f);
    EXPECT_NEAR(f.getY(), sequencer->stepHeightRatio * static_cast<float>(step(3).getHeight()), 1.0f);
    EXPECT_EQ(step(3).getCurveParameter(), modes ? host->model(19) : nullptr);
    EXPECT_EQ(step(3).getValueParameter(), host->model(3));
    // The grid lies on top and takes the mouse.
    EXPECT_EQ(sequencer->getChildComponent(sequencer->getNumChildComponents() - 1), &grid());
}

TEST_P(CurveSequencerTest, APressSetsTheValueUnderThePointerAtOnce)
{
    // Listens to Step1 only. The drag goes on over steps 2 and 3, yet the step first pressed must
    // see exactly one gesture.
    GestureRecorder gestures(host->host("Step1"));
    mouse.press(grid(), value(1, 0.75f));
    EXPECT_NEAR(stepValue(1), 0.75f, 0.01f);
    // Drawing across steps: every step under the pointer takes its height.
    mouse.drag(grid(), value(2, 0.25f));
    // Step 3 is first set to 0.5, which is also its starting value; the next move lifts it to 1,
    // so the check below depends on the clamped move.
    mouse.drag(grid(), value(3, 0.5f));
    mouse.drag(grid(), value(3, 1.3f)); // above the area: clamped
    mouse.release(grid(), value(3, 1.3f));
    EXPECT_NEAR(stepValue(2), 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(stepValue(3), 1.0f);
    EXPECT_FLOAT_EQ(stepValue(4), 0.5f) << "untouched";
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(gestures.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host->undoManager), 1) << "press to release is one undo step";
    // One undo has to bring back both the pressed step and those drawn over later, because they
    // share the undo step.
    host->undoManager.undo();
    EXPECT_FLOAT_EQ(stepValue(1), 0.5f);
    EXPECT_FLOAT_EQ(stepValue(3), 0.5f);
}

TEST_P(CurveSequencerTest, TheLowestPixelsAreAFooterOnlyWithCurveModes)
{
    const bool modes = GetParam();
    const float h = static_cast<float>(grid().getHeight());
    // Clicks the last pixel row. With modes that is the footer, so the mode goes from 0 to 1 and
    // the value stays at 0.5. Without modes it lies one pixel above the bottom, about 1 / h, which
    // is within the 0.01 allowed once the grid is at least 100 pixels high.
    mouse.click(grid(), {value(1, 0.0f).x, h - 1.0f});
    if (modes)
    {
        EXPECT_FLOAT_EQ(stepValue(1), 0.5f);
        EXPECT_EQ(stepMode(1), 1);
    }
    else
    {
        EXPECT_NEAR(stepValue(1), 0.0f, 0.01f) << "the whole height is curve area";
        EXPECT_EQ(step(1).getCurveMode(), Mode::Hold);
    }
    // The flag must not outlast the click, or the next press in the curve area could be taken for
    // a footer edit.
    EXPECT_FALSE(grid().touchingFooter);
}

TEST_P(CurveSequencerModes, AFooterClickCyclesTheMode)
{
    // Six clicks on five modes: the fifth goes from 4 back to 0 and the sixth shows that the cycle
    // carries on from there.
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i)
    {
        mouse.click(grid(), footer(1));
        seen.push_back(stepMode(1));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(stepMode(0), 0);
    // Unlike a drag over several steps, separate clicks are separate undo steps.
    EXPECT_EQ(undoSteps(host->undoManager), 6);
    // The footer shows the mode from the tick on.
    sequencer->update();
    EXPECT_EQ(step(1).getFooter().curveMode, 1);
}

TEST_P(CurveSequencerModes, DraggingAlongTheFootersCopiesThePressedMode)
{
    // Starts from mode 3, so a copy cannot be mistaken for a single click's advance, which would
    // leave the neighbours at 0 or 1.
    host->setPlain("Mode0", 3.0f);
    host->settle();
    mouse.press(grid(), footer(0));
    mouse.drag(grid(), footer(1));
    mouse.drag(grid(), footer(2));
    mouse.release(grid(), footer(2));
    // A plain click would have moved step 0 from 3 to 4. Once the pointer has dragged to other
    // footers, the pressed step is the source of the copy and must not advance.
    EXPECT_EQ(stepMode(0), 3) << "the pressed step keeps its mode";
    EXPECT_EQ(stepMode(1), 3);
    EXPECT_EQ(stepMode(2), 3) << "the release there changes nothing more";
    EXPECT_EQ(stepMode(3), 0);
    // A quick drag that jumps over steps still reaches them.
    host->setPlain("Mode5", 4.0f);
    mouse.press(grid(), footer(5));
    // One move from step 5 to step 9 has to fill 6, 7 and 8 as well, although no mouse event falls
    // on them; step 10 must stay at 0.
    mouse.drag(grid(), footer(9));
    mouse.release(grid(), footer(9));
    for (int i = 6; i <= 9; ++i)
        EXPECT_EQ(stepMode(i), 4) << i;
    EXPECT_EQ(stepMode(10), 0);
}

TEST_P(CurveSequencerTest, RightClicksReportTheParameterUnderThePointer)
{
    const bool modes = GetParam();
    const float before = stepValue(4);
    mouse.click(grid(), value(4, 0.3f), true);
    // The point lies at 0.94 of the height. With modes it is the footer of step 6, whose mode is
    // model 16 + 6 = 22; without them it is curve area and reports value model 6.
    mouse.click(grid(), footer(6), true);
    EXPECT_FLOAT_EQ(stepValue(4), before) << "a right click never edits";
    EXPECT_FALSE(host->undoManager.canUndo());
    // Fatal on purpose: the checks below index into the reports and would read past the end if one
    // were missing.
    ASSERT_EQ(rightClicks.reports.size(), 2u);
    ASSERT_EQ(rightClicks.reports[0].size(), 1u);
    EXPECT_EQ(rightClicks.reports[0][0].parameter, host->model(4));
    EXPECT_EQ(rightClicks.reports[0][0].name, "Step4");
    EXPECT_FALSE(rightClicks.reports[0][0].hasCustomRange);
    // Without modes the bottom strip is curve area too.
    EXPECT_EQ(rightClicks.reports[1][0].parameter, host->model(modes ? 22 : 6));
    EXPECT_EQ(rightClicks.reports[1][0].name, modes ? "Mode6" : "Step6");
}

// The fixture's tests run once with false and once with true. The modes suite needs an
// instantiation of its own, since the one for its base class does not cover it.
INSTANTIATE_TEST_SUITE_P(ValuesOnly, CurveSequencerTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithModes, CurveSequencerTest, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(WithModes, CurveSequencerModes, ::testing::Values(true));

// With a reference of 1, a line of value l lies at 1 - (1 - l) / amount. At amount 0.5 the 3/4
// line is at 1 - 0.25 / 0.5 = 0.5 and the 1/2 line at 0, so 0.45 snaps to 0.5 and 0.05 to 0. At an
// amount of 0.01 the lines below 1 fall far under the area, which leaves 1 as the nearest.
TEST(CurveSequencerGrid, SnapsToTheNearestLineWhereTheAmountPutsIt)
{
    struct Case
    {
        const char* name;
        float amount;
        float reference;
        float pressed;
        float expected;
        // Has a default so that rows which keep the standard lines can leave it out.
        bool noLines = false;
    };
    const Case cases[] = {
        {"amount 1: 0.7 to 2/3", 1.0f, 1.0f, 0.7f, 2.0f / 3.0f},
        {"amount 1: 0.1 to 0", 1.0f, 1.0f, 0.1f, 0.0f},
        {"amount 0.5: 0.45 to 3/4 at 0.5", 0.5f, 1.0f, 0.45f, 0.5f},
        {"amount 0.5: 0.05 to 1/2 at 0", 0.5f, 1.0f, 0.05f, 0.0f},
        {"amount 0 counts as 0.01", 0.0f, 1.0f, 0.5f, 1.0f},
        {"no lines: 1", 1.0f, 1.0f, 0.2f, 1.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new grid for each row, so lines cleared by one case do not reach the next.
        CurveSequencerGrid grid;
        grid.setSnap(true);
        grid.setAmount(c.amount);
        grid.setReferenceValue(c.reference);
        if (c.noLines)
            grid.setLines({});
        EXPECT_NEAR(grid.snapped(c.pressed), c.expected, 1e-5f);
        // With snapping off the pressed value must come back unchanged, whatever lines and amount
        // are set.
        grid.setSnap(false);
        EXPECT_FLOAT_EQ(grid.snapped(c.pressed), c.pressed);
    }
}

TEST(CurveSequencerGrid, LinesBelowTheCurveAreaAreNotShown)
{
    TestFrame frame;
    CurveSequencerGrid grid;
    frame.hold(grid, {0, 0, 200, 100});
    // In a grid 100 high the curve area is 88 pixels. At amount 0.5 the 1/2 line lies at value 0,
    // so y = 88, and 1/3, 1/4 and 0 would lie lower, in the footers.
    grid.setCurveAreaRatio(0.88f);
    grid.setAmount(0.5f);
    grid.setReferenceValue(1.0f);
    const auto& labels = grid.getLabels();
    // Fatal, because the loop below dereferences seven labels.
    ASSERT_EQ(labels.size(), 7u);
    const char* texts[] = {"1", "3/4", "2/3", "1/2", "1/3", "1/4", "0"};
    const bool shown[] = {true, true, true, true, false, false, false};
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(labels[i]->getText(), texts[i]);
        EXPECT_EQ(labels[i]->isVisible(), shown[i]) << texts[i];
    }
    // "1/2" lies on the bottom of the curve area; its label sits 1.5 font heights above it.
    const float fontHeight = 0.06f * 100.0f;
    // 0.06 of the height gives a font of 6 pixels, so the label's top is at 88 - 9 = 79.
    EXPECT_EQ(labels[3]->getY(), static_cast<int>(88.0f - 1.5f * fontHeight));
    // Lines replaced: fewer lines leave the extra labels empty and hidden.
    grid.setLines({{0.5f, "half", true, 0.4f}});
    EXPECT_EQ(labels[0]->getText(), "half");
    EXPECT_EQ(labels[0]->getY(), static_cast<int>(88.0f)) << "label below its line at 0";
    EXPECT_EQ(labels[1]->getText(), "");
    EXPECT_FALSE(labels[1]->isVisible());
    EXPECT_TRUE(grid.sameAlpha);
    // The last numbers, 0.4 and 0.9, differ, so sameAlpha has to drop; with a single line it was
    // trivially true.
    grid.setLines({{0.5f, "a", false, 0.4f}, {0.2f, "b", false, 0.9f}});
    EXPECT_FALSE(grid.sameAlpha);
}

TEST(CurveSequencerGrid, TouchIndexIsClampedToTheSteps)
{
    SequencerHost host{SequencerHost::steps(16, false)};
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 15), "c");
    auto& grid = sequencer.getGrid();
    // 160 pixels make the widths easy to follow: 10 per step at length 16, so x = 15 is step 1,
    // and 20 per step at length 8, so x = 25 is step 1 as well.
    grid.setBounds(0, 0, 160, 100);
    struct Case
    {
        int length;
        int x;
        int expected;
    };
    // Points left and right of the grid go to the first and last step. A length of 20 still ends
    // at 15, the last index there is, and a length of 0 has no step to hit and gives -1.
    for (const auto& c : {Case{16, 0, 0}, Case{16, 15, 1}, Case{16, 159, 15}, Case{16, -40, 0}, Case{16, 500, 15},
                          Case{8, 25, 1}, Case{20, 159, 15}, Case{0, 50, -1}})
    {
        grid.setLength(c.length);
        EXPECT_EQ(grid.getTouchIndex({c.x, 10}), c.expected) << c.length << " " << c.x;
    }
}

TEST(CurveSequencerSteps, EachSegmentEndsWhereTheNextStarts)
{
    SequencerHost host{SequencerHost::steps(16, true)};
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 31), "c");
    sequencer.attach(host.state);
    host.setPlain("Step3", 0.2f);
    host.setPlain("Step0", 0.9f);
    sequencer.update();
    // nextValue is where the following segment begins: step 2 has to end at the 0.2 of step 3 to
    // leave no jump between them.
    EXPECT_FLOAT_EQ(sequencer.getStep(2).nextValue, 0.2f);
    EXPECT_FLOAT_EQ(sequencer.getStep(15).nextValue, 0.9f) << "the last wraps to the first";
    // A ramp down starts at the top.
    host.setPlain("Mode3", static_cast<float>(Mode::RampDown));
    sequencer.update();
    EXPECT_FLOAT_EQ(sequencer.getStep(2).nextValue, 1.0f);
    // With eight steps the first chains into the eighth.
    sequencer.setSequencerLength(8);
    // No tick comes between, so setSequencerLength() itself must chain the steps anew: step 7 now
    // wraps to the 0.9 of step 0.
    EXPECT_FLOAT_EQ(sequencer.getStep(7).nextValue, 0.9f);

    struct Case
    {
        int mode;
        float start;
        float end;
    };
    for (const auto& c : {Case{Mode::Hold, 0.3f, 0.3f}, Case{Mode::Linear, 0.3f, 0.8f}, Case{Mode::RampUp, 0.3f, 1.0f},
                          Case{Mode::RampDown, 1.0f, 0.3f}, Case{Mode::Smooth, 0.3f, 0.8f}, Case{7, 0.3f, 0.3f},
                          Case{-1, 0.3f, 0.3f}})
    {
        // The step's own value is 0.3 and the next one's 0.8. Linear and Smooth run from one to
        // the other, RampUp always ends at 1 and RampDown starts there. Modes outside 0 to 4
        // behave like Hold, so a stray number still draws a flat line.
        const auto [start, end] = CurveSequencerStep::segmentEnds(c.mode, 0.3f, 0.8f);
        EXPECT_FLOAT_EQ(start, c.start) << c.mode;
        EXPECT_FLOAT_EQ(end, c.end) << c.mode;
    }
}

TEST(CurveSequencerSteps, LengthColoursAndBlinks)
{
    SequencerHost host{SequencerHost::steps(16, false)};
    TestFrame frame;
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 15), "c");
    frame.hold(sequencer, {0, 0, 330, 200});
    sequencer.setSequencerLength(8);
    // Eight steps share the grid's width. The step width is rounded up, so neighbours may overlap
    // by a part of a pixel but leave no gap.
    const float w = static_cast<float>(sequencer.getGrid().getWidth()) / 8.0f;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(sequencer.getStep(i).isVisible(), i < 8) << i;
        if (i < 8)
        {
            EXPECT_EQ(sequencer.getStep(i).getWidth(), static_cast<int>(std::ceil(w))) << i;
        }
    }
    EXPECT_EQ(sequencer.getGrid().length, 8);

    sequencer.setMainColor(Varnik::orange);
    // The colour changes after each group of steps: at resolution 4, steps 0 to 3 are orange, 4 to
    // 7 darker, 8 to 11 orange again. Hidden steps are coloured too, so a longer length needs no
    // recolouring.
    for (const auto& [resolution, group] : {std::pair{4.0f, 4}, std::pair{0.5f, 2}, std::pair{1.0f, 1}})
    {
        sequencer.setResolution(resolution);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(sequencer.getStep(i).colour, (i / group) % 2 == 0 ? Varnik::orange : Varnik::orange.darker(0.3f))
                << resolution << " " << i;
    }

    // Ticks with a visible flash: 3 at resolution 4, 1 at resolution 24.
    for (const auto& [resolution, ticks] : {std::pair{4.0f, 3}, std::pair{24.0f, 1}, std::pair{0.0f, 1}})
    {
        sequencer.setResolution(resolution);
        sequencer.blinkStep(2);
        // An index beyond the steps must be ignored and must not disturb the blink of step 2.
        sequencer.blinkStep(99);
        int lit = 0;
        // 30 ticks are far more than the longest expected flash of 3, so the blink has ended when
        // isBlinking is checked.
        for (int t = 0; t < 30; ++t)
        {
            sequencer.update();
            lit += sequencer.getStep(2).blinkAlpha > 0.0f ? 1 : 0;
        }
        EXPECT_EQ(lit, ticks) << resolution;
        EXPECT_FALSE(sequencer.getStep(2).isBlinking);
    }
}

TEST(CurveSequencerSteps, ThePlayheadMovesFromStepToStep)
{
    SequencerHost host{SequencerHost::steps(16, false)};
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 15), "c");
    std::atomic<float> source[2];
    source[0] = 3.25f;
    source[1] = 0.6f;
    // The sequencer keeps the pointer and reads it on the tick: writing to source later is enough
    // to move the playhead. The first number is step plus fraction, so 3.25 is a quarter into step
    // 3; the second is the height.
    sequencer.playheadSource = source;
    sequencer.update();
    EXPECT_FLOAT_EQ(sequencer.getStep(3).playheadPosition, 0.25f);
    EXPECT_FLOAT_EQ(sequencer.getStep(3).playheadValue, 0.6f);
    source[0] = 4.5f;
    sequencer.update();
    // A negative position marks a step without the playhead. The step it leaves has to be reset,
    // or two would show it.
    EXPECT_LT(sequencer.getStep(3).playheadPosition, 0.0f);
    EXPECT_FLOAT_EQ(sequencer.getStep(4).playheadPosition, 0.5f);
    // Outside the steps, or not a number: nothing moves.
    for (float outside : {-0.5f, 16.0f, std::nanf("")})
    {
        source[0] = outside;
        sequencer.update();
        EXPECT_FLOAT_EQ(sequencer.getStep(4).playheadPosition, 0.5f) << outside;
    }
}

TEST(CurveSequencerSteps, HostChangesAndRangesReachTheStepOnTheTick)
{
    SequencerHost host{{{"Wide0", -10.0f, 10.0f, 0.0f}, {"Mode0", 0.0f, 4.0f, 2.0f, true}}};
    // Fewer than 16 parameters: the rest of the steps stay unbound.
    CurveSequencerContainer sequencer(host.model(0), {host.model(1)}, "c");
    sequencer.attach(host.state);
    EXPECT_EQ(sequencer.getStep(1).getValueParameter(), host.model(1)) << "two parameters are two value steps";
    EXPECT_EQ(sequencer.getStep(2).getValueParameter(), nullptr);
    sequencer.setStepsRange(-10.0f, 10.0f);
    // The range maps the parameter onto 0 to 1: (0 + 10) / 20 = 0.5, and later 5 gives 0.75.
    // Writing goes the other way, so 0.25 becomes -10 + 0.25 * 20 = -5.
    EXPECT_FLOAT_EQ(sequencer.getStep(0).getValue(), 0.5f);
    sequencer.setStepsRange(-10.0f, 10.0f); // a second call maps the same
    EXPECT_FLOAT_EQ(sequencer.getStep(0).getValue(), 0.5f);
    host.setPlain("Wide0", 5.0f);
    EXPECT_FLOAT_EQ(sequencer.getStep(0).getValue(), 0.75f);
    sequencer.getStep(0).setValue(0.25f);
    EXPECT_FLOAT_EQ(host.plain("Wide0"), -5.0f);
    sequencer.setStepsRange(1.0f, 1.0f); // an empty range divides by nothing
    EXPECT_FLOAT_EQ(sequencer.getStep(0).getValue(), 0.0f);
    sequencer.reset(); // unbound steps are skipped
    sequencer.update();
}

// Automation on another thread only stores; the tick shows the last values.
TEST(CurveSequencerSteps, AutomationFromAnotherThreadShowsOnTheTick)
{
    SequencerHost host{SequencerHost::steps(16, true)};
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 31), "c");
    sequencer.attach(host.state);
    sequencer.update();
    std::thread automation([&host] {
        for (int i = 0; i < 200; ++i)
        {
            host.setPlain("Step2", static_cast<float>(i % 10) / 10.0f);
            host.setPlain("Mode2", static_cast<float>(i % 5));
        }
        // Written after the loop, which leaves Step2 at 0.9, so only a tick that takes the very
        // last value passes.
        host.setPlain("Step2", 0.3f);
        host.setPlain("Mode2", 4.0f);
    });
    // Joined before the first check, so the outcome does not depend on how the threads interleave.
    automation.join();
    EXPECT_EQ(sequencer.getStep(2).getFooter().curveMode, 0) << "the footer changes on the tick";
    sequencer.update();
    EXPECT_FLOAT_EQ(sequencer.getStep(2).getValue(), 0.3f);
    EXPECT_EQ(sequencer.getStep(2).getCurveMode(), 4);
    EXPECT_EQ(sequencer.getStep(2).getFooter().curveMode, 4);
    EXPECT_FLOAT_EQ(sequencer.getStep(1).nextValue, 0.3f);
}

TEST(CurveSequencerFooter, IconSitsInTheMiddleOfTheStrip)
{
    struct Case
    {
        int mode;
        juce::Rectangle<float> bounds;
    };
    // 100 x 20: w = min(50, 15) = 15, from x 42.5 to 57.5, y 5 to 15; radius 3 for the ends.
    const Case cases[] = {
        {Mode::Hold, {42.5f, 5.0f, 15.0f, 10.0f}},   {Mode::Linear, {39.5f, 7.0f, 21.0f, 6.0f}},
        {Mode::RampUp, {42.5f, 5.0f, 15.0f, 10.0f}}, {Mode::RampDown, {42.5f, 5.0f, 15.0f, 10.0f}},
        {Mode::Smooth, {39.5f, 2.0f, 21.0f, 16.0f}},
    };
    // Linear and Smooth carry round ends of radius 3, which widen the box by 3 on each side: 42.5
    // - 3 = 39.5 and 15 + 6 = 21. Smooth also spans the height from 5 to 15, hence 2 to 18, while
    // Linear is level at y 10, hence 7 to 13.
    for (const auto& c : cases)
    {
        const auto b = CurveSequencerStepFooter::iconPath(c.mode, 100.0f, 20.0f).getBounds();
        EXPECT_NEAR(b.getX(), c.bounds.getX(), 0.01f) << c.mode;
        EXPECT_NEAR(b.getY(), c.bounds.getY(), 0.01f) << c.mode;
        EXPECT_NEAR(b.getWidth(), c.bounds.getWidth(), 0.01f) << c.mode;
        EXPECT_NEAR(b.getHeight(), c.bounds.getHeight(), 0.01f) << c.mode;
    }
    // Modes outside the five have no icon; the empty path draws nothing.
    EXPECT_TRUE(CurveSequencerStepFooter::iconPath(5, 100.0f, 20.0f).isEmpty());
    EXPECT_TRUE(CurveSequencerStepFooter::iconPath(-1, 100.0f, 20.0f).isEmpty());

    TestFrame frame;
    CurveSequencerStepFooter footer;
    frame.hold(footer, {0, 0, 100, 20});
    footer.setColor(Varnik::green);
    auto image = paint(footer);
    // Columns 2 to 31 lie left of the icon, which starts at 42.5, so this area shows the
    // background alone.
    EXPECT_GT(shareOf(image, {2, 2, 30, 16}, Varnik::green), 0.99f);
    EXPECT_GT(shareOf(image, {44, 4, 12, 2}, juce::Colours::white, 60), 0.3f) << "the plateau's top";
    footer.setIsGrey(true);
    image = paint(footer);
    EXPECT_GT(shareOf(image, {2, 2, 30, 16}, Varnik::green.withAlpha(0.2f), 3), 0.99f);
}

TEST(CurveSequencerSteps, AStepDrawsItsSegmentOverAGradient)
{
    // All steps start at 0.75, so each segment is level and its line lies a quarter from the top
    // at any x.
    SequencerHost host{SequencerHost::steps(16, false, 0.75f)};
    TestFrame frame;
    CurveSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 15), "c");
    frame.hold(sequencer, {0, 0, 330, 240});
    sequencer.attach(host.state);
    sequencer.setMainColor(Varnik::red);
    sequencer.update();
    const auto image = paint(sequencer);
    auto& step = sequencer.getStep(1);
    const auto b = step.getBounds();
    const int lineY = b.getY() + static_cast<int>(0.25f * static_cast<float>(b.getHeight()));
    const auto colour = step.colour;
    // The segment at a quarter from the top, the fill below it, nothing above it.
    const auto segment = juce::Rectangle<int>(b.getX() + 2, lineY, 3, 1);
    EXPECT_GT(shareOf(image, segment, colour, 30), 0.5f);
    // The area checked ends five pixels above the line, which leaves room for the line's thickness
    // and soft edge.
    EXPECT_EQ(coverage(image, {b.getX() + 3, b.getY() + 3, 2, lineY - b.getY() - 8}), 0.0f);
    const auto fill = image.getPixelAt(b.getX() + 3, b.getBottom() - 3);
    // Near the bottom the fill must be there but faint: 30 to 80 of 255 is far from the opaque
    // line.
    EXPECT_GT(fill.getAlpha(), 30);
    EXPECT_LT(fill.getAlpha(), 80);
}

TEST(CurveSequencerBuilder, TheBuilderMakesItFromTheParameterAndItsLinkedOnes)
{
    SequencerHost host{SequencerHost::steps(16, true)};
    ContainerBuilder builder;
    std::vector<ParameterBase*> linked;
    // The first parameter goes to build() separately, so the linked ones are 15 values followed by
    // 16 modes, the order the container expects.
    for (std::size_t i = 1; i < 32; ++i)
        linked.push_back(host.model(i));
    std::unique_ptr<UIContainer> control(builder.build(host.model(0), "Curve", UICurveSequencer, linked, {}, {}));
    auto* sequencer = dynamic_cast<CurveSequencerContainer*>(control.get());
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(sequencer->getStep(15).getValueParameter(), host.model(15));
    EXPECT_EQ(sequencer->getStep(15).getCurveParameter(), host.model(31));
    EXPECT_TRUE(sequencer->alwaysUpdate);
}

namespace
{
// The variable exists only for its initialiser, which registers the sample at start-up; nothing
// reads it afterwards.
[[maybe_unused]] const bool curveSequencerEntry = ControlsSheet::add(
    {"Curve sequencer", 200.0f, 90.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         // Host and control travel in one object, because the control uses the host's parameters
         // after this function has returned.
         auto hosted = std::make_unique<SequencerHostedControl<CurveSequencerContainer>>(SequencerHost::steps(16, true));
         auto& host = hosted->host;
         hosted->hold(std::make_unique<CurveSequencerContainer>(host.model(0), host.modelsFrom(1, 31), "Curve sequencer"));
         auto& sequencer = *hosted->control;
         sequencer.attach(host.state);
         for (int i = 0; i < 16; ++i)
         {
             // Gives values from about 0.1 to 0.9, so no segment sticks to an edge, and i % 5
             // shows the five modes in turn.
             host.setPlain("Step" + std::to_string(i), 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.7f));
             host.setPlain("Mode" + std::to_string(i), static_cast<float>(i % 5));
         }
         sequencer.setMainColor(Varnik::blue);
         sequencer.setResolution(4.0f);
         sequencer.setReferecenceValues(1.0f, 0.0f);
         sequencer.setRandomness(0.15f);
         static std::atomic<float> playhead[2];
         // Puts the playhead 0.4 into step 6 at height 0.7. The source is cleared before the
         // control is handed out, so later ticks no longer read these numbers.
         playhead[0] = 6.4f;
         playhead[1] = 0.7f;
         sequencer.playheadSource = playhead;
         sequencer.update();
         sequencer.update();
         sequencer.playheadSource = nullptr;
         return hosted;
     },
     "library-controls"});
} // namespace
