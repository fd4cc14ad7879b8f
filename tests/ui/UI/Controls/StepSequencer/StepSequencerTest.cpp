/*
 * Drives a step sequencer with simulated mouse input and checks the result on both sides:
 * parameter values, gestures and undo steps in the host, and bounds, colours, flash levels and
 * painted pixels in the control. The fixture binds step i to the host's model i and parameter
 * "Step<i>", so a test can act on a step and read its parameter by the same number. Tests that
 * count undo steps first set a value and settle the host, which leaves only the mouse edits in the
 * history. The end of the code registers a prepared sequencer for the controls sheet.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "SequencerTestHost.h"
#include "UI/Controls/StepSequencer/StepSequencerContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Sixteen steps over the host's "Step0".."Step15" (0..1, default 0.5), in a frame.
class StepSequencerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first parameter is passed on its own and the other fifteen as a list; together they
        // become steps 0 to 15.
        sequencer = std::make_unique<StepSequencerContainer>(host.model(0), host.modelsFrom(1, 15), "Steps");
        sequencer->delegate = &rightClicks;
        sequencer->attach(host.state);
        frame.hold(*sequencer, {0, 0, 400, 160});
        frame.enableMouse();
    }

    StepSequencerStep& step(int i) { return *sequencer->steps[static_cast<std::size_t>(i)]; }
    juce::Point<float> atHeight(int i, float proportion)
    {
        // The proportion counts from the bottom while y grows downwards: 0.8 in a step 100 high
        // gives y = 20. Values outside 0..1 give points above or below the step, which the drag
        // test relies on.
        return {step(i).getWidth() * 0.5f, (1.0f - proportion) * static_cast<float>(step(i).getHeight())};
    }

    // Declared before the sequencer, so it is destroyed after it; the steps point at this host's
    // models.
    SequencerHost host{SequencerHost::steps(16, false)};
    TestFrame frame;
    std::unique_ptr<StepSequencerContainer> sequencer;
    RightClickRecorder rightClicks;
    Mouse mouse{frame};
};
} // namespace

TEST_F(StepSequencerTest, StepsShareTheContentWidthUpToTheSequencerLength)
{
    const float left = sequencer->getLeftMargin();
    const float content = 400.0f - left - sequencer->getRightMargin();
    struct Case
    {
        int length;
        int shown;
    };
    // A length above sixteen shows the sixteen steps there are, and zero or a negative length
    // hides them all.
    for (const auto& c : {Case{16, 16}, Case{8, 8}, Case{1, 1}, Case{20, 16}, Case{0, 0}, Case{-3, 0}})
    {
        SCOPED_TRACE(c.length);
        sequencer->setSequencerLength(c.length);
        int visible = 0;
        for (int i = 0; i < 16; ++i)
            visible += step(i).isVisible() ? 1 : 0;
        EXPECT_EQ(visible, c.shown);
        for (int i = 0; i < c.shown; ++i)
        {
            ASSERT_TRUE(step(i).isVisible()) << i;
            // The width comes from the requested length, not from the number shown: at length 20
            // the sixteen steps fill 16/20 of the content. Lengths of zero and below don't reach
            // this division, because no step is expected.
            const float w = content / static_cast<float>(c.length);
            // Position and width are truncated separately, so errors don't add up along the row.
            // With w = 24.5 and no margin the steps start at 0, 24 and 49, each 24 wide, which
            // leaves a one pixel gap before the third.
            EXPECT_EQ(step(i).getX(), static_cast<int>(static_cast<float>(i) * w + left));
            EXPECT_EQ(step(i).getWidth(), static_cast<int>(w));
            EXPECT_EQ(step(i).getY(), static_cast<int>(sequencer->titleHeight + sequencer->getTopMargin()));
        }
    }
    // Eight steps are twice as wide as sixteen.
    sequencer->setSequencerLength(16);
    const int narrow = step(0).getWidth();
    sequencer->setSequencerLength(8);
    // Truncation can cost the doubled width one pixel: 24.5 becomes 24, but 49 stays 49.
    EXPECT_NEAR(step(0).getWidth(), 2 * narrow, 1);
}

TEST(StepSequencerColours, GroupsAlternateWhiteAndTheMainColour)
{
    struct Case
    {
        float resolution;
        int group;
    };
    // Group sizes are whole numbers from 1 to 16: 2.7 is cut to 2, while zero, negative and NaN
    // resolutions fall back to 16. The size is not the reciprocal of the resolution, as 0.25 gives
    // 1.
    const Case cases[] = {{1.0f, 1},   {0.5f, 2},   {0.25f, 1},  {4.0f, 4},         {0.01f, 16},
                          {2.7f, 2},   {0.0f, 16},  {-1.0f, 16}, {std::nanf(""), 16}};
    SequencerHost host{SequencerHost::steps(16, false)};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(StepSequencerContainer::groupSize(c.resolution), c.group);
        // Built anew for each case, so that the check for the initial blue isn't affected by an
        // earlier resolution.
        StepSequencerContainer sequencer(host.model(0), host.modelsFrom(1, 15), "s");
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(sequencer.steps[static_cast<std::size_t>(i)]->colour, Varnik::blue) << "before any resolution";
        sequencer.setMainColor(Varnik::orange);
        sequencer.setResolution(c.resolution);
        for (int i = 0; i < 16; ++i)
        {
            // Integer division numbers the groups, and even ones are white. With groups of two,
            // steps 0 and 1 are white, 2 and 3 orange; a group of 16 leaves every step white.
            const bool white = (i / c.group) % 2 == 0;
            EXPECT_EQ(sequencer.steps[static_cast<std::size_t>(i)]->colour,
                      white ? juce::Colour(juce::Colours::white) : Varnik::orange)
                << i;
        }
    }
}

TEST_F(StepSequencerTest, AClickTogglesBetweenMinimumAndMaximum)
{
    host.setPlain("Step2", 0.3f);
    host.settle();
    GestureRecorder gestures(host.host("Step2"));
    // The click lands at 0.8 of the height, yet the value goes to 0: a click ignores the pointer
    // height and looks at the current value alone.
    mouse.click(step(2), atHeight(2, 0.8f));
    EXPECT_FLOAT_EQ(host.plain("Step2"), 0.0f) << "a step above its minimum goes to the minimum";
    mouse.click(step(2), atHeight(2, 0.1f));
    EXPECT_FLOAT_EQ(host.plain("Step2"), 1.0f) << "a step at its minimum goes to the maximum";
    EXPECT_EQ(gestures.begins, 2);
    EXPECT_EQ(gestures.ends, 2);
    EXPECT_EQ(gestures.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
    // One undo takes back the second click alone, so the value returns to 0 and not to the initial
    // 0.3.
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Step2"), 0.0f);
}

TEST_F(StepSequencerTest, ADragFollowsThePointerHeightWithinTheRange)
{
    struct Case
    {
        const char* name;
        float to; // proportion of the step height, from the bottom
        float expected;
    };
    // Targets beyond the edges are held at the limits, so 1.4 gives 1 and -0.3 gives 0.
    const Case cases[] = {
        {"to the top edge", 1.0f, 1.0f},      {"above the step", 1.4f, 1.0f}, {"below the step", -0.3f, 0.0f},
        {"to a quarter", 0.25f, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.setPlain("Step5", 0.5f);
        host.settle();
        GestureRecorder gestures(host.host("Step5"));
        mouse.press(step(5), atHeight(5, 0.5f));
        // A stop halfway between the start and the target, for example 0.75 on the way to 1. With
        // two moves in the drag, the counts below show that moves don't open gestures or undo
        // steps of their own.
        mouse.drag(step(5), atHeight(5, 0.5f * (0.5f + c.to)));
        mouse.drag(step(5), atHeight(5, c.to));
        mouse.release(step(5), atHeight(5, c.to));
        EXPECT_NEAR(host.plain("Step5"), c.expected, 0.01f);
        EXPECT_EQ(gestures.begins, 1);
        EXPECT_EQ(gestures.ends, 1);
        EXPECT_EQ(undoSteps(host.undoManager), 1) << "a drag is one undo step";
    }
}

TEST_F(StepSequencerTest, AMoveWithinHalfAPercentOfTheHeightIsAClick)
{
    host.setPlain("Step1", 0.6f);
    const float h = static_cast<float>(step(1).getHeight());
    const auto start = atHeight(1, 0.5f);
    mouse.press(step(1), start);
    // 0.4 % of the height is still under the threshold, so the release toggles the step: 0.6 is
    // above the minimum and goes to 0.
    mouse.drag(step(1), start.translated(0.0f, -0.004f * h));
    mouse.release(step(1), start.translated(0.0f, -0.004f * h));
    EXPECT_FLOAT_EQ(host.plain("Step1"), 0.0f);
    // Just beyond the threshold the value follows the pointer.
    mouse.press(step(1), start);
    mouse.drag(step(1), start.translated(0.0f, -0.01f * h));
    mouse.release(step(1), start.translated(0.0f, -0.01f * h));
    // The value was 0 before this drag, so reaching 0.51 shows that it follows the absolute
    // pointer height, not the distance moved, which would give 0.01.
    EXPECT_NEAR(host.plain("Step1"), 0.51f, 0.01f);
}

TEST_F(StepSequencerTest, ARightClickReportsTheStepAndChangesNothing)
{
    host.setPlain("Step7", 0.3f);
    host.settle();
    mouse.click(step(7), atHeight(7, 0.9f), true);
    ASSERT_EQ(rightClicks.reports.size(), 1u);
    ASSERT_EQ(rightClicks.reports[0].size(), 1u);
    // The report must carry the very model object the step was built with, not an equal one.
    EXPECT_EQ(rightClicks.reports[0][0].parameter, host.model(7));
    EXPECT_FLOAT_EQ(host.plain("Step7"), 0.3f);
    EXPECT_FALSE(host.undoManager.canUndo());
}

TEST_F(StepSequencerTest, AFlashFadesOverElevenTicks)
{
    sequencer->blinkStep(3);
    sequencer->blinkStep(16); // out of range: nothing
    sequencer->blinkStep(-1);
    std::vector<float> alphas;
    // Eleven ticks take the flash from 0.8 down to 0; the twelfth checks that it stays there.
    for (int tick = 0; tick < 12; ++tick)
    {
        sequencer->update();
        alphas.push_back(step(3).blinkAlpha);
        if (tick == 0)
        {
            // A restart request during the flash changes nothing.
            sequencer->blinkStep(3);
            // The value is 0.5, so the bar fills the lower half and the upper third shows the
            // flash alone. Step 4 is the comparison that must stay unlit.
            const auto image = paint(*sequencer);
            const auto area = step(3).getBounds().reduced(4).withHeight(step(3).getHeight() / 3);
            EXPECT_GT(shareOf(image, area, juce::Colours::white.withAlpha(0.8f), 6), 0.9f);
            const auto other = step(4).getBounds().reduced(4).withHeight(step(4).getHeight() / 3);
            EXPECT_EQ(shareOf(image, other, juce::Colours::white.withAlpha(0.8f), 6), 0.0f);
        }
    }
    // The first tick shows the full 0.8 and each later one loses 0.08. Had the second request
    // restarted the flash, the next tick would show 0.8 again instead of 0.72.
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(alphas[static_cast<std::size_t>(k)], 0.8f * (10.0f - static_cast<float>(k)) / 10.0f, 1e-6f) << k;
    EXPECT_FLOAT_EQ(alphas[11], 0.0f);
    EXPECT_FALSE(step(3).blinking);
    for (int i = 0; i < 16; ++i)
    {
        if (i != 3)
        {
            EXPECT_FALSE(step(i).blinking) << i;
        }
    }
}

TEST_F(StepSequencerTest, TheBarRisesToTheValue)
{
    host.setPlain("Step0", 0.5f);
    sequencer->setMainColor(Varnik::green);
    sequencer->setResolution(0.25f); // every other step in the main colour; step 1 green
    host.setPlain("Step1", 0.5f);
    sequencer->update();
    const auto image = paint(*sequencer);
    const auto b = step(1).getBounds();
    const juce::Colour transparent(0x00000000);
    // Both areas stay four pixels away from the outline and from the bar's top edge at half
    // height, so blended edge pixels don't count.
    const auto lower = juce::Rectangle<int>(b.getX() + 4, b.getCentreY() + 4, b.getWidth() - 8, b.getHeight() / 2 - 8);
    const auto upper = juce::Rectangle<int>(b.getX() + 4, b.getY() + 4, b.getWidth() - 8, b.getHeight() / 2 - 8);
    EXPECT_GT(shareOf(image, lower, Varnik::green.withAlpha(0.4f), 4), 0.95f);
    EXPECT_GT(shareOf(image, upper, transparent, 0), 0.95f);
    // The outline in the step's colour.
    EXPECT_GT(shareOf(image, {b.getX() + b.getWidth() / 2, b.getY(), 1, 1}, Varnik::green, 40), 0.0f);
}

TEST(StepSequencerBuilder, TheBuilderMakesItFromTheParameterAndItsLinkedOnes)
{
    SequencerHost host{SequencerHost::steps(16, false)};
    ContainerBuilder builder;
    // The builder takes base class pointers, so the models are added one by one instead of passing
    // the list from modelsFrom().
    std::vector<ParameterBase*> linked;
    for (std::size_t i = 1; i < 16; ++i)
        linked.push_back(host.model(i));
    std::unique_ptr<UIContainer> control(builder.build(host.model(0), "Steps", UIStepSequencer, linked, {}, {}));
    auto* sequencer = dynamic_cast<StepSequencerContainer*>(control.get());
    ASSERT_NE(sequencer, nullptr);
    ASSERT_EQ(sequencer->steps.size(), 16u);
    EXPECT_EQ(sequencer->steps[0]->parameter, host.model(0));
    EXPECT_EQ(sequencer->steps[15]->parameter, host.model(15));
    EXPECT_EQ(sequencer->steps[15]->getTitle(), "STEP15");
    EXPECT_FALSE(sequencer->steps[15]->displayTitle);
    EXPECT_TRUE(sequencer->alwaysUpdate);
    // Both flags start as the opposite of what is expected, so the checks pass only if the call
    // really sets them.
    bool self = true, children = false;
    sequencer->getInterceptsMouseClicks(self, children);
    // The container lets clicks through and leaves them to its steps.
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}

namespace
{
// The variable exists so that the entry is registered during static initialisation; its value
// isn't read.
[[maybe_unused]] const bool stepSequencerEntry = ControlsSheet::add(
    {"Step sequencer", 160.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto hosted = std::make_unique<SequencerHostedControl<StepSequencerContainer>>(SequencerHost::steps(16, false));
         auto& host = hosted->host;
         hosted->hold(std::make_unique<StepSequencerContainer>(host.model(0), host.modelsFrom(1, 15), "Step sequencer"));
         auto& sequencer = *hosted->control;
         sequencer.attach(host.state);
         sequencer.setMainColor(Varnik::mauve);
         // Groups of four: with twelve steps shown, 0 to 3 and 8 to 11 are white and 4 to 7 mauve.
         sequencer.setResolution(4.0f);
         sequencer.setSequencerLength(12);
         // The sine keeps the values between 0.05 and 0.95, clear of both limits. Steps 12 to 15
         // get values too, though the length hides them.
         for (int i = 0; i < 16; ++i)
             host.setPlain("Step" + std::to_string(i), 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.9f));
         sequencer.blinkStep(5);
         // A single tick brings the flash of step 5 to its full strength, so the sheet shows it at
         // its brightest.
         sequencer.update();
         return hosted;
     },
     "library-controls"});
} // namespace
