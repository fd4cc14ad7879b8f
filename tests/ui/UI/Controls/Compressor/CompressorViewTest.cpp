#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DynamicsTestHost.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Compressor/CompressorViewContainer.h"
#include "UI/Controls/Compressor/DoubleCompressorViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// The end points of a path's segments, in order (control points left out).
std::vector<juce::Point<float>> endPoints(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i(path); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::quadraticTo)
            points.emplace_back(i.x2, i.y2);
        else if (i.elementType != juce::Path::Iterator::closePath)
            points.emplace_back(i.x1, i.y1);
    }
    return points;
}

void expectPoints(const std::vector<juce::Point<float>>& actual, const std::vector<juce::Point<float>>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3f) << "point " << i;
    }
}

juce::Colour pixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Compressor curve

struct CurveCase
{
    float threshold, knee, slope, gain;
    std::vector<juce::Point<float>> points; // start, knee start, knee end, right end
    juce::Point<float> control;
};

TEST(CompressorWindow, CurveFollowsThresholdKneeSlopeAndGain)
{
    const std::vector<CurveCase> cases{
        // A hard knee at -20 dB with ratio 2.
        {-20.0f, 0.0f, 0.5f, 0.0f, {{0, 120}, {80, 40}, {80, 40}, {120, 20}}, {80, 40}},
        // The same 6 dB higher: every point 12 pixels up.
        {-20.0f, 0.0f, 0.5f, 6.0f, {{0, 108}, {80, 28}, {80, 28}, {120, 8}}, {80, 28}},
        // A 6 dB knee around -30 dB: from -36 to -24 dB input, control point on the unity line.
        {-30.0f, 6.0f, 0.5f, 0.0f, {{0, 120}, {48, 72}, {72, 54}, {120, 30}}, {60, 60}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.threshold + c.gain);
        CompressorWindow window;
        window.setSize(120, 120);
        window.threshold = c.threshold;
        window.knee = c.knee;
        window.slope = c.slope;
        window.gain = c.gain;
        const auto curve = window.makeCurve();
        expectPoints(endPoints(curve), c.points);
        juce::Path::Iterator i(curve);
        while (i.next() && i.elementType != juce::Path::Iterator::quadraticTo) {}
        EXPECT_NEAR(i.x1, c.control.x, 1e-3f);
        EXPECT_NEAR(i.y1, c.control.y, 1e-3f);
    }
}

TEST(CompressorWindow, LevelFillWidth)
{
    const std::vector<std::pair<float, double>> cases{
        {100.0f, 1.0}, {140.0f, 1.0}, {73.333333f, 0.5}, {47.2f, 0.01}, {20.0f, 0.0}, {-10.0f, 0.0}};
    for (const auto& [level, share] : cases)
        EXPECT_NEAR(CompressorWindow::levelFill(level), share, 1e-5) << level;
}

// The fill lies under the curve only, left of the level's share of the width.
TEST(CompressorWindow, PaintsTheLevelFillUnderTheCurve)
{
    TestFrame frame;
    CompressorWindow window;
    frame.hold(window, {0, 0, 120, 120});
    window.mainColor = Varnik::orange;
    window.threshold = 0.0f; // the curve is the unity diagonal
    window.slope = 1.0f;
    window.level = 73.333333f;
    const auto image = paint(window);
    const auto fill = over(juce::Colours::transparentBlack, Varnik::orange, 0.2f);
    EXPECT_TRUE(near(pixelAt(image, 40, 110), fill, 4)) << pixelAt(image, 40, 110).toString();
    EXPECT_EQ(pixelAt(image, 80, 110).getAlpha(), 0) << "right of the fill";
    EXPECT_EQ(pixelAt(image, 20, 40).getAlpha(), 0) << "above the curve";
    // The curve itself in the main colour, the frame in white.
    EXPECT_GT(shareOf(image, {58, 58, 4, 4}, Varnik::orange, 40), 0.2f);
    EXPECT_TRUE(near(pixelAt(image, 60, 0), juce::Colours::white, 60));
}

// A drag straight up by a tenth of the diagonal raises the threshold by 0.07071 of its range
// and lowers the ratio by twice that; a press-to-release is one undo step and one gesture each.
TEST(CompressorViewContainer, DragAlongAndAcrossTheDiagonal)
{
    DynamicsTestHost host;
    TestFrame frame;
    CompressorViewContainer control(host.display("CompressorDisplay"), host.parameter("Threshold"),
                                    host.parameter("Ratio"), "comp");
    frame.hold(control, {0, 0, 300, 400});
    control.attach(host.state());
    frame.enableMouse();
    auto& window = *control.window;
    window.setSize(300, 400); // diagonal 500
    GestureRecorder threshold(host.host("Threshold")), ratio(host.host("Ratio"));
    const float t0 = host.host("Threshold").getValue(), r0 = host.host("Ratio").getValue();
    Mouse mouse(frame);
    mouse.press(window, {150.0f, 200.0f});
    mouse.drag(window, {150.0f, 175.0f});
    mouse.drag(window, {150.0f, 150.0f});
    mouse.release(window, {150.0f, 150.0f});
    EXPECT_NEAR(host.host("Threshold").getValue(), t0 + 0.07071f, 1e-4f);
    EXPECT_NEAR(host.host("Ratio").getValue(), r0 - 0.14142f, 1e-4f);
    for (const auto* r : {&threshold, &ratio})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(host.undoManager()), 1);
    host.undoManager().undo();
    EXPECT_FLOAT_EQ(host.plain("Threshold"), -20.0f);
    EXPECT_FLOAT_EQ(host.plain("Ratio"), 4.0f);

    // Right and down far beyond the window: both at the ends of their ranges.
    mouse.press(window, {150.0f, 200.0f});
    mouse.drag(window, {1500.0f, 210.0f});
    mouse.release(window, {1500.0f, 210.0f});
    EXPECT_FLOAT_EQ(host.plain("Threshold"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Ratio"), 20.0f);

    // The right button moves nothing.
    host.undoManager().clearUndoHistory();
    mouse.press(window, {150.0f, 200.0f}, true);
    mouse.drag(window, {10.0f, 390.0f});
    mouse.release(window, {10.0f, 390.0f});
    EXPECT_FLOAT_EQ(host.plain("Threshold"), 0.0f);
    EXPECT_FALSE(host.undoManager().canUndo());
}

// Attached to a display parameter with five or more feedback values, the tick draws what the
// engine publishes; with fewer the window stays unfed.
TEST(CompressorViewContainer, TickReadsTheFiveFeedbackValues)
{
    DynamicsTestHost host;
    CompressorViewContainer control(host.display("CompressorDisplay"), host.parameter("Threshold"),
                                    host.parameter("Ratio"), "comp");
    control.attach(host.state());
    EXPECT_TRUE(control.alwaysUpdate);
    const float published[] = {-24.0f, 0.25f, 3.0f, 80.0f, 2.0f};
    for (int slot = 0; slot < 5; ++slot)
        host.publish("CompressorDisplay", slot, published[slot]);
    control.update();
    const auto& w = *control.window;
    EXPECT_EQ(w.threshold, -24.0f);
    EXPECT_EQ(w.slope, 0.25f);
    EXPECT_EQ(w.knee, 3.0f);
    EXPECT_EQ(w.level, 80.0f);
    EXPECT_EQ(w.gain, 2.0f);
    // A NaN counts as a change and is taken.
    host.publish("CompressorDisplay", 2, std::nanf(""));
    control.update();
    EXPECT_TRUE(std::isnan(w.knee));
    control.setSize(120, 140);
    paint(control);

    CompressorViewContainer unfed(host.display("ShortDisplay"), host.parameter("Threshold"), host.parameter("Ratio"),
                                  "comp");
    unfed.attach(host.state());
    host.publish("ShortDisplay", 0, -30.0f);
    unfed.update();
    EXPECT_EQ(unfed.window->sources[0], nullptr);
    EXPECT_EQ(unfed.window->threshold, 0.0f);
}

TEST(CompressorViewContainer, LayoutColourAndGrey)
{
    TestFrame frame;
    CompressorViewContainer control(nullptr, nullptr, nullptr, "comp");
    frame.hold(control, {0, 0, 150, 180});
    const auto& m = frame.metrics;
    const float hm = m.getHorizontalMargin(), vm = m.getVerticalMargin(), title = control.titleHeight;
    EXPECT_EQ(control.window->getBounds(),
              juce::Rectangle<int>(static_cast<int>(hm), static_cast<int>(vm + title),
                                   static_cast<int>(150.0f - 2.0f * hm), static_cast<int>(180.0f - title - 2.0f * vm)));
    control.setMainColor(Varnik::green);
    EXPECT_EQ(control.window->mainColor, Varnik::green);
    // Only the title dims.
    control.setIsGrey(true);
    EXPECT_FALSE(control.window->isGrey);
    // Without a host nothing moves and nothing breaks.
    control.update();
    frame.enableMouse();
    Mouse mouse(frame);
    mouse.press(*control.window, {10.0f, 10.0f});
    mouse.drag(*control.window, {40.0f, 40.0f});
    mouse.release(*control.window, {40.0f, 40.0f});
}

// ---------------------------------------------------------------------------------------------
// Above/below compressor curve

TEST(DoubleCompressorWindow, CurvePoints)
{
    bool peakShown = true;
    DoubleCompressorWindow window(&peakShown);
    window.setSize(120, 120);
    // Upper -10 dB ratio 2, lower -30 dB ratio 0.5, knee 6 dB.
    window.aboveThreshold = -10.0f;
    window.belowThreshold = -30.0f;
    window.aboveSlope = 0.5f;
    window.belowSlope = 2.0f;
    window.knee = 6.0f;
    auto px = [](float a, float b) { return juce::Point<float>(a * 120.0f, (1.0f - b) * 120.0f); };
    expectPoints(endPoints(window.makeCurve()),
                 {px(0.0f, -0.5f), px(0.4f, 0.3f), px(0.6f, 0.6f), px(50.0f / 60.0f - 0.1f, 50.0f / 60.0f - 0.1f),
                  px(50.0f / 60.0f + 0.1f, 50.0f / 60.0f + 0.05f), px(1.0f, 50.0f / 60.0f + 0.5f / 6.0f)});

    // Overlapping knees: the unity segment shrinks to one point at -22 dB.
    window.aboveThreshold = -20.0f;
    window.belowThreshold = -24.0f;
    window.knee = 4.0f;
    const auto overlap = endPoints(window.makeCurve());
    ASSERT_EQ(overlap.size(), 6u);
    EXPECT_NEAR(overlap[2].x, 38.0f / 60.0f * 120.0f, 1e-3f);
    EXPECT_NEAR(overlap[2].y, 120.0f - 38.0f / 60.0f * 120.0f, 1e-3f);
    EXPECT_EQ(overlap[2], overlap[3]);

    // The lower part hidden: unity from the bottom left corner up to the upper knee, whatever
    // the lower threshold and ratio.
    window.belowVisible = false;
    window.belowThreshold = -50.0f;
    window.belowSlope = 4.0f;
    const auto hidden = endPoints(window.makeCurve());
    ASSERT_EQ(hidden.size(), 6u);
    EXPECT_EQ(hidden[0], juce::Point<float>(0.0f, 120.0f));
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NEAR(hidden[i].x, 120.0f - hidden[i].y, 1e-3f) << i;
}

TEST(DoubleCompressorWindow, PeakFillWidth)
{
    const std::vector<std::pair<float, double>> cases{
        {-30.0f, 0.5}, {0.0f, 1.0}, {12.0f, 1.0}, {-59.4f, 0.01}, {-60.0f, 0.0}, {-80.0f, 0.0}};
    for (const auto& [peak, share] : cases)
        EXPECT_NEAR(DoubleCompressorWindow::peakFill(peak), share, 1e-5) << peak;
}

class DoubleCompressorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 160, 200});
        control.attach(host.state());
        control.delegate = &delegate;
        frame.enableMouse();
    }

    juce::Point<float> atLevel(float level) const
    {
        const auto& w = *control.window;
        return {0.5f * static_cast<float>(w.getWidth()), (1.0f - level) * static_cast<float>(w.getHeight())};
    }

    DynamicsTestHost host;
    TestFrame frame;
    DoubleCompressorViewContainer control{host.display("CompressorDisplay"), host.parameter("AboveThreshold"),
                                          host.parameter("BelowThreshold"), "gate"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// Thresholds -10 and -30 dB: up by 30% of the height gives 0 (limited) and -12; down by half
// gives -40 and -60 (limited). Each press is one undo step.
TEST_F(DoubleCompressorTest, VerticalDragMovesBothThresholds)
{
    auto& w = *control.window;
    w.setSize(160, 100);
    GestureRecorder above(host.host("AboveThreshold")), below(host.host("BelowThreshold"));
    mouse.press(w, atLevel(0.5f));
    mouse.drag(w, atLevel(0.8f));
    EXPECT_NEAR(host.plain("AboveThreshold"), 0.0f, 1e-4f);
    EXPECT_NEAR(host.plain("BelowThreshold"), -12.0f, 1e-3f);
    mouse.release(w, atLevel(0.8f));
    EXPECT_TRUE(w.draggedParameters.empty());
    for (const auto* r : {&above, &below})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(host.undoManager()), 1);
    host.undoManager().undo();
    EXPECT_FLOAT_EQ(host.plain("AboveThreshold"), -10.0f);
    EXPECT_FLOAT_EQ(host.plain("BelowThreshold"), -30.0f);

    mouse.press(w, atLevel(0.7f));
    mouse.drag(w, atLevel(0.2f));
    mouse.release(w, atLevel(0.2f));
    EXPECT_NEAR(host.plain("AboveThreshold"), -40.0f, 1e-3f);
    EXPECT_NEAR(host.plain("BelowThreshold"), -60.0f, 1e-4f);
}

// Out-of-order thresholds set by the host come back in order with the first drag.
TEST_F(DoubleCompressorTest, LowerThresholdNeverEndsAboveTheUpper)
{
    auto& w = *control.window;
    w.setSize(160, 100);
    host.setPlain("AboveThreshold", -30.0f);
    host.setPlain("BelowThreshold", -10.0f);
    mouse.press(w, atLevel(0.5f));
    mouse.drag(w, atLevel(0.49f));
    mouse.release(w, atLevel(0.49f));
    EXPECT_LE(host.plain("BelowThreshold"), host.plain("AboveThreshold"));
    EXPECT_NEAR(host.plain("AboveThreshold"), -10.6f, 1e-3f);
}

TEST_F(DoubleCompressorTest, TickTakesThresholdsSettingsAndPeak)
{
    auto& w = *control.window;
    EXPECT_TRUE(control.alwaysUpdate);
    host.publish("CompressorDisplay", 0, -18.0f);
    control.setAboveRatio(4.0f);
    control.setBelowRatio(0.25f);
    control.setKneeValue(2.0f);
    EXPECT_EQ(w.aboveSlope, 0.5f) << "set on the tick";
    control.update();
    EXPECT_TRUE(w.changed);
    EXPECT_EQ(w.aboveThreshold, -10.0f);
    EXPECT_EQ(w.belowThreshold, -30.0f);
    EXPECT_EQ(w.aboveSlope, 0.25f);
    EXPECT_EQ(w.belowSlope, 4.0f);
    EXPECT_EQ(w.knee, 2.0f);
    EXPECT_EQ(w.peak, -18.0f);
    control.update();
    EXPECT_FALSE(w.changed);
    // Visibility is applied at once.
    control.setBelowCompressorVisibility(false);
    EXPECT_FALSE(w.belowVisible);
    // An owner-fed peak replaces the engine's.
    std::atomic<float> own{-3.0f};
    control.setPeakBuffer(&own);
    control.update();
    EXPECT_EQ(w.peak, -3.0f);
}

// Off greys the control and hides the peak; on again while muted keeps the peak hidden.
TEST_F(DoubleCompressorTest, OnAndMuteState)
{
    control.setCompressorViewState(false);
    EXPECT_TRUE(control.isGrey);
    EXPECT_TRUE(control.window->isGrey);
    EXPECT_FALSE(control.peakViewState);
    control.setCompressorViewMute(true);
    control.setCompressorViewState(true);
    EXPECT_FALSE(control.isGrey);
    EXPECT_FALSE(control.peakViewState);
    control.setCompressorViewMute(false);
    EXPECT_TRUE(control.computePeakViewState());
}

// Peak -30 dB fills half the width under the curve; grey dims lines and curve but not the fill;
// no fill while the peak is hidden.
TEST_F(DoubleCompressorTest, PaintsPeakFillAndGrey)
{
    auto& w = *control.window;
    w.setSize(120, 120);
    control.setMainColor(Varnik::blue);
    host.setPlain("AboveThreshold", 0.0f);
    control.setBelowCompressorVisibility(false); // the curve is the unity diagonal
    host.publish("CompressorDisplay", 0, -30.0f);
    control.update();
    const auto fill = over(juce::Colours::transparentBlack, Varnik::blue, 0.2f);
    auto image = paint(w);
    EXPECT_TRUE(near(pixelAt(image, 40, 110), fill, 4));
    EXPECT_EQ(pixelAt(image, 80, 110).getAlpha(), 0);
    EXPECT_GT(shareOf(image, {58, 58, 4, 4}, Varnik::blue, 40), 0.2f);

    control.setCompressorViewState(false);
    image = paint(w);
    EXPECT_EQ(pixelAt(image, 40, 110).getAlpha(), 0) << "no fill while off";
    EXPECT_LT(shareOf(image, {58, 58, 4, 4}, Varnik::blue, 40), 0.05f) << "the curve is dimmed";
    EXPECT_GT(shareOf(image, {58, 58, 4, 4}, Varnik::blue.withAlpha(0.5f), 40), 0.0f);
}

// A right click on the title reports both thresholds, above first, once; a left press there
// changes nothing.
TEST_F(DoubleCompressorTest, RightClickReportsBothThresholds)
{
    mouse.click(control.titleLabel, {4.0f, 4.0f}, true);
    mouse.click(control.titleLabel, {4.0f, 4.0f});
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 2u);
    EXPECT_EQ(delegate.reports[0][0].name, "ABOVE THRESHOLD");
    EXPECT_EQ(delegate.reports[0][0].parameter, host.parameter("AboveThreshold"));
    EXPECT_EQ(delegate.reports[0][1].name, "BELOW THRESHOLD");
    EXPECT_FALSE(host.undoManager().canUndo());
    EXPECT_FLOAT_EQ(host.plain("AboveThreshold"), -10.0f);
}

static const bool compressorSheet = ControlsSheet::add(
    {"compressor curve", 60.0f, 70.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto host = std::make_unique<DynamicsTestHost>(false);
         auto control = std::make_unique<CompressorViewContainer>(host->display("CompressorDisplay"),
                                                                  host->parameter("Threshold"),
                                                                  host->parameter("Ratio"), "Compressor");
         control->attach(host->state());
         control->setMainColor(Varnik::orange);
         const float published[] = {-30.0f, 0.25f, 6.0f, 80.0f, 3.0f};
         for (int slot = 0; slot < 5; ++slot)
             host->publish("CompressorDisplay", slot, published[slot]);
         control->update();
         return std::make_unique<HostedControl>(std::move(host), std::move(control));
     },
     "library-controls"});

static const bool doubleCompressorSheet = ControlsSheet::add(
    {"compressor above below", 60.0f, 70.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto host = std::make_unique<DynamicsTestHost>(false);
         auto control = std::make_unique<DoubleCompressorViewContainer>(host->display("CompressorDisplay"),
                                                                        host->parameter("AboveThreshold"),
                                                                        host->parameter("BelowThreshold"),
                                                                        "Expander");
         control->attach(host->state());
         control->setMainColor(Varnik::green);
         host->publish("CompressorDisplay", 0, -20.0f);
         control->setAboveRatio(3.0f);
         control->setBelowRatio(0.5f);
         control->update();
         return std::make_unique<HostedControl>(std::move(host), std::move(control));
     },
     "library-controls"});
