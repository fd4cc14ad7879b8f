/*
 * Checks the animated curves display on its own: how clicks and the rate govern its clock, how
 * depth sets the height of the traces, and how feedback and the number of delay lines change the
 * painted pixels. Time moves only when a test calls advance(), so traces can be compared before
 * and after as paths. Pixel counts are used where the stroke matters, which the path does not
 * show. A paused sample is registered with the controls sheet at the end.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Oscilloscopes/MultiCurvesComponent.h"

using namespace quarzel::ui_test;

namespace
{
// Pixels of the image that are mostly opaque (the traces; the background tint is nearly clear).
int opaquePixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    return count;
}

// Compares the text form, so two paths are equal when they have the same points in the same order,
// to the precision of that text.
bool samePath(const juce::Path& a, const juce::Path& b)
{
    return a.toString() == b.toString();
}
} // namespace

TEST(MultiCurvesComponent, AClickPausesTheAnimationAndASecondResumesIt)
{
    TestFrame frame;
    MultiCurvesComponent curves;
    frame.hold(curves, {0, 0, 280, 100});
    frame.enableMouse();
    Mouse mouse(frame);
    EXPECT_FALSE(curves.isOpaque());

    curves.advance(100.0f);
    const auto moving = curves.tracePath(1, 1);
    mouse.click(curves, {140.0f, 50.0f});
    EXPECT_TRUE(curves.paused);
    // The 250 ms that pass during the pause are dropped, not saved up: after the resume, 50 ms
    // lead to 150 and not to 400.
    curves.advance(250.0f);
    EXPECT_FLOAT_EQ(curves.elapsedMs, 100.0f);
    EXPECT_TRUE(samePath(curves.tracePath(1, 1), moving)) << "the traces stand still";
    mouse.click(curves, {140.0f, 50.0f});
    EXPECT_FALSE(curves.paused);
    curves.advance(50.0f);
    EXPECT_FLOAT_EQ(curves.elapsedMs, 150.0f) << "resumes from where it stopped";
    EXPECT_FALSE(samePath(curves.tracePath(1, 1), moving));
}

TEST(MultiCurvesComponent, RateZeroFreezesTheMovementWithoutPausing)
{
    MultiCurvesComponent curves;
    curves.setBounds(0, 0, 280, 100);
    curves.setRate(0.0f);
    const auto before = curves.tracePath(2, 3);
    // Time still counts at rate 0, only the drift is zero. That is why the rate of 9 below gives 3
    // / 30 x 500 x 0.4 = 20 at once, without another advance().
    curves.advance(500.0f);
    EXPECT_FALSE(curves.paused);
    EXPECT_FLOAT_EQ(curves.drift(), 0.0f);
    EXPECT_TRUE(samePath(curves.tracePath(2, 3), before));
    // Drift = sqrt(rate) / 30 x elapsed x 0.4.
    curves.setRate(9.0f);
    EXPECT_FLOAT_EQ(curves.drift(), 3.0f / 30.0f * 500.0f * 0.4f);
}

TEST(MultiCurvesComponent, DepthsSetTheAmplitudeOfEachChannel)
{
    MultiCurvesComponent curves;
    curves.setBounds(0, 0, 280, 101);
    EXPECT_FLOAT_EQ(curves.halfHeight, 50.0f) << "integer half of an odd height";
    // The width is divided into 70 segments: 280 / 70 = 4.
    EXPECT_FLOAT_EQ(curves.xStep, 4.0f);
    struct Case
    {
        bool equal;
        int channel;
        float depth;
    };
    // Channel 1 has the left depth, 0.4 by default, and channel 2 the right one, 1.0. Equal depth
    // makes channel 1 use the right depth too, so its height goes from 2 x 50 x 0.4 = 40 to 100.
    for (const auto& c : {Case{false, 1, 0.4f}, Case{false, 2, 1.0f}, Case{true, 1, 1.0f}, Case{true, 2, 1.0f}})
    {
        curves.setEqualDepth(c.equal);
        const auto b = curves.tracePath(c.channel, 2).getBounds();
        // Two periods over 70 segments reach within 1 % of the peaks.
        EXPECT_NEAR(b.getHeight(), 2.0f * 50.0f * c.depth, 1.0f) << c.equal << " " << c.channel;
        EXPECT_NEAR(b.getCentreY(), 50.0f, 1.0f);
        EXPECT_FLOAT_EQ(b.getWidth(), 280.0f);
    }
    // The right depth comes before the left one in the arguments: 0.5 gives channel 2 a height of
    // 50, and 0.25 gives channel 1 a height of 25.
    curves.initCurves(2, 0.1f, 0.2f, 0.5f, 0.25f, false, 0.0f, 1.0f);
    EXPECT_EQ(curves.delayLinesCount, 2);
    EXPECT_FLOAT_EQ(curves.offset, 0.1f);
    EXPECT_FLOAT_EQ(curves.width, 0.2f);
    EXPECT_NEAR(curves.tracePath(1, 1).getBounds().getHeight(), 25.0f, 1.0f);
    EXPECT_NEAR(curves.tracePath(2, 1).getBounds().getHeight(), 50.0f, 1.0f);
}

TEST(MultiCurvesComponent, FeedbackThickensTheTraces)
{
    TestFrame frame;
    MultiCurvesComponent curves;
    frame.hold(curves, {0, 0, 300, 120});
    // A single delay line leaves one trace per channel, so few pixels are lost where traces cross
    // and the count grows nearly with the stroke width.
    curves.setDelayLinesCount(1);
    // Leaves out the border, which is opaque too and would be counted with the traces.
    const auto inside = curves.getLocalBounds().reduced(4);
    curves.setFeedback(0.0f);
    const int thin = opaquePixels(paint(curves), inside);
    curves.setFeedback(1.0f);
    const int thick = opaquePixels(paint(curves), inside);
    ASSERT_GT(thin, 0);
    // Full feedback about doubles the stroke; the wide tolerance leaves room for crossings and
    // soft edges.
    EXPECT_NEAR(static_cast<float>(thick) / static_cast<float>(thin), 2.0f, 0.4f);

    // No delay line: no trace, only the border; more than the four colours draw four traces per
    // channel, spread by the count given.
    curves.setDelayLinesCount(0);
    EXPECT_EQ(opaquePixels(paint(curves), inside), 0);
    curves.setDelayLinesCount(9);
    const auto many = paint(curves);
    EXPECT_GT(opaquePixels(many, inside), thick);
    // Each line has a colour pair, the plain one and a version darkened by 0.4, so that the two
    // channels can be told apart.
    const juce::Colour lineColours[] = {Varnik::blue, Varnik::green, Varnik::orange, Varnik::red};
    for (const auto& colour : lineColours)
    {
        EXPECT_GT(shareOf(many, inside, colour, 8), 0.0f);
        EXPECT_GT(shareOf(many, inside, colour.darker(0.4f), 8), 0.0f);
    }
    // The white border.
    const auto image = paint(curves);
    EXPECT_TRUE(near(image.getPixelAt(150, 0), juce::Colours::white, 3));
}

namespace
{
[[maybe_unused]] const bool multiCurvesEntry = ControlsSheet::add(
    {"Multi curves", 120.0f, 60.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto curves = std::make_unique<MultiCurvesComponent>();
         curves->initCurves(4, 0.4f, 0.6f, 1.0f, 0.4f, false, 0.5f, 5.0f);
         // A fixed time followed by the pause makes the sheet show the same picture on every run.
         curves->advance(400.0f);
         curves->paused = true;
         return curves;
     },
     "library-controls"});
} // namespace
