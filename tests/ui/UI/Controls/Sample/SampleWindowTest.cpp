#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Sample/SampleWindow.h"

using namespace quarzel::ui_test;

namespace
{
struct Lanes
{
    Lanes()
    {
        frame.hold(window, {0, 0, 400, 200});
        for (auto& channel : data)
            channel.assign(1000, 0.25f);
        for (std::size_t i = 0; i < 3; ++i)
            channels[i] = data[i].data();
    }

    TestFrame frame;
    SampleWindow window{nullptr};
    std::vector<float> data[3];
    float* channels[3]{};
};
} // namespace

// Lanes by channel count, applied at the next update: mono fills the window, stereo splits it,
// further channels are ignored and no channels show no lane.
TEST(SampleWindow, OneLanePerChannelAtTheNextUpdate)
{
    struct Case
    {
        std::uint64_t channels;
        std::uint64_t shown;
    };
    for (const auto& c : {Case{2, 2}, Case{1, 1}, Case{3, 2}, Case{0, 0}, Case{2, 2}})
    {
        SCOPED_TRACE(c.channels);
        static Lanes lanes;
        lanes.window.updateSampleBuf(lanes.channels, c.channels, 1000);
        EXPECT_EQ(lanes.window.getVisibleChannels(), c.shown);
        EXPECT_EQ(lanes.window.getReadHeadsView().lanesCount, c.shown);
        lanes.window.update();
        for (std::size_t i = 0; i < SampleWindow::waveformCount; ++i)
            EXPECT_EQ(lanes.window.getWaveform(i).isVisible(), i < c.shown) << i;
        if (c.shown == 1)
            EXPECT_EQ(lanes.window.getWaveform(0).getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
        if (c.shown == 2)
        {
            EXPECT_EQ(lanes.window.getWaveform(0).getBounds(), juce::Rectangle<int>(0, 0, 400, 100));
            EXPECT_EQ(lanes.window.getWaveform(1).getBounds(), juce::Rectangle<int>(0, 100, 400, 100));
        }
        EXPECT_EQ(lanes.window.getReadHeadsView().getBounds(), lanes.window.getLocalBounds());
        EXPECT_EQ(lanes.window.getControlView().getBounds(), lanes.window.getLocalBounds());
        EXPECT_FALSE(paint(lanes.window).isNull());
    }
}

// Three lanes in 200 pixels: tops in floating point, heights truncated.
TEST(SampleWindow, LaneTopsAreComputedInFloatingPoint)
{
    Lanes lanes;
    lanes.window.setSize(400, 201);
    lanes.window.updateSampleBuf(lanes.channels, 2, 1000);
    lanes.window.update();
    EXPECT_EQ(lanes.window.getWaveform(1).getBounds(), juce::Rectangle<int>(0, 100, 400, 100));
}

// Reverse and level reach both lanes, a hidden one included; the markers reach the lanes and
// the marker layer, the loop settings the marker layer only.
TEST(SampleWindow, ForwardsSettingsToEveryLane)
{
    Lanes lanes;
    auto& w = lanes.window;
    w.updateSampleBuf(lanes.channels, 1, 1000);
    w.update();
    ASSERT_FALSE(w.getWaveform(1).isVisible());
    w.setReverse(true);
    w.setAmplitudeFactor(0.5f);
    w.setStart(0.2f);
    w.setEnd(0.7f);
    w.setLoopStart(0.3f);
    w.setIsLooping(true);
    w.setCrossfade(0.25f);
    w.setIsInteracting(true);
    w.updateWindow(0.1f, 0.6f, 0.35f);
    for (std::size_t i = 0; i < 2; ++i)
    {
        auto& lane = w.getWaveform(i);
        EXPECT_TRUE(lane.getReverse());
        EXPECT_FLOAT_EQ(lane.getAmplitudeFactor(), 0.5f);
        EXPECT_FLOAT_EQ(lane.getStart(), 0.2f);
        EXPECT_FLOAT_EQ(lane.getEnd(), 0.7f);
        EXPECT_FLOAT_EQ(lane.getWindowStart(), 0.1f);
        EXPECT_FLOAT_EQ(lane.getWindowEnd(), 0.6f);
    }
    auto& markers = w.getControlView();
    EXPECT_FLOAT_EQ(markers.getCursor(0).value, 0.2f);
    EXPECT_FLOAT_EQ(markers.getCursor(1).value, 0.7f);
    EXPECT_FLOAT_EQ(markers.getCursor(2).value, 0.3f);
    EXPECT_TRUE(markers.getIsLooping());
    EXPECT_FLOAT_EQ(markers.getCrossfade(), 0.25f);
    EXPECT_TRUE(markers.getIsInteracting());
    EXPECT_FLOAT_EQ(markers.getTouchPosition(), 0.35f);
}

// Marker bounds: side-0 markers start at their position, the end marker (side 1) ends there.
TEST(SampleControlView, MarkersSitAtTheirPositions)
{
    TestFrame frame;
    SampleControlView view(nullptr);
    frame.hold(view, {0, 0, 400, 100});
    view.setStart(0.25f);
    view.setEnd(0.5f);
    view.setLoopStart(0.375f);
    const int cw = static_cast<int>(7.0f * frame.metrics.getLineWidth());
    EXPECT_EQ(view.getCursor(0).getBounds(), juce::Rectangle<int>(100, 0, cw, 100));
    EXPECT_EQ(view.getCursor(1).getBounds(), juce::Rectangle<int>(static_cast<int>(200.0f - 7.0f * frame.metrics.getLineWidth()), 0, cw, 100));
    EXPECT_EQ(view.getCursor(2).getBounds(), juce::Rectangle<int>(150, 0, cw, 100));
    EXPECT_FALSE(view.getCursor(2).isVisible());
    // The start marker lies on top of the others.
    EXPECT_EQ(view.getIndexOfChildComponent(&view.getCursor(0)), 2);
    EXPECT_EQ(view.getCursor(0).mainColor, Varnik::red);
    EXPECT_EQ(view.getCursor(1).mainColor, Varnik::yellow);
    EXPECT_EQ(view.getCursor(2).mainColor, Varnik::orange);
}

namespace
{
// Colour of the loop region's fill over nothing.
const juce::Colour loopFill = juce::Colours::transparentBlack.overlaidWith(Varnik::blue.withAlpha(0.2f));

juce::Image paintLoop(float crossfade)
{
    TestFrame frame;
    SampleControlView view(nullptr);
    frame.hold(view, {0, 0, 400, 100});
    view.setLoopStart(0.25f);
    view.setEnd(0.75f);
    view.setIsLooping(true);
    view.setCrossfade(crossfade);
    // Only the region: the markers are painted by their own tests.
    for (int i = 0; i < 3; ++i)
        view.getCursor(i).setVisible(false);
    return paint(view);
}
} // namespace

// The loop region: a rectangle without crossfade, a triangle with its tip mid-loop at 100 %.
TEST(SampleControlView, LoopRegionNarrowsWithTheCrossfade)
{
    const auto plain = paintLoop(0.0f);
    EXPECT_GT(shareOf(plain, {105, 2, 190, 96}, loopFill, 3), 0.98f);
    EXPECT_EQ(coverage(plain, {0, 0, 95, 100}), 0.0f);
    EXPECT_EQ(coverage(plain, {305, 0, 95, 100}), 0.0f);

    const auto triangle = paintLoop(1.0f);
    EXPECT_GT(shareOf(triangle, {105, 95, 190, 4}, loopFill, 3), 0.98f); // bottom: the whole loop
    EXPECT_GT(coverage(triangle, {195, 10, 10, 3}), 0.95f); // the tip in the middle
    EXPECT_GT(coverage(triangle, {198, 0, 4, 2}), 0.0f);
    EXPECT_EQ(coverage(triangle, {105, 0, 60, 20}), 0.0f);                // top corners empty
    EXPECT_EQ(coverage(triangle, {235, 0, 60, 20}), 0.0f);
}

TEST(SampleControlView, TouchLineWhileInteracting)
{
    TestFrame frame;
    SampleControlView view(nullptr);
    frame.hold(view, {0, 0, 400, 100});
    for (int i = 0; i < 3; ++i)
        view.getCursor(i).setVisible(false);
    view.setTouchPosition(0.5f);
    EXPECT_EQ(coverage(paint(view), view.getLocalBounds()), 0.0f);
    view.setIsInteracting(true);
    const auto image = paint(view);
    for (int y : {0, 50, 99})
    {
        const auto pixel = image.getPixelAt(200, y);
        EXPECT_GT(pixel.getAlpha(), 100) << y;
        EXPECT_TRUE(near(pixel.withAlpha(1.0f), Varnik::orange, 6)) << y;
    }
    EXPECT_EQ(coverage(image, {0, 0, 190, 100}), 0.0f);
}

// A marker is a bracket in its colour whose fill fades away from the marker line; white while
// dragged.
TEST(SampleCursor, PaintsABracketThatTurnsWhileDragged)
{
    TestFrame frame;
    SampleCursor cursor(nullptr, 0);
    cursor.mainColor = Varnik::red;
    frame.hold(cursor, {0, 0, 20, 100});
    auto image = paint(cursor);
    EXPECT_TRUE(near(image.getPixelAt(0, 50), Varnik::red, 10));
    EXPECT_GT(image.getPixelAt(5, 50).getAlpha(), image.getPixelAt(15, 50).getAlpha());
    EXPECT_TRUE(near(image.getPixelAt(10, 0), Varnik::red, 10));
    cursor.dragging = true;
    image = paint(cursor);
    EXPECT_TRUE(near(image.getPixelAt(0, 50), Varnik::white, 10));
    cursor.side = 1;
    image = paint(cursor);
    EXPECT_TRUE(near(image.getPixelAt(19, 50), Varnik::white, 10));
    EXPECT_GT(image.getPixelAt(15, 50).getAlpha(), image.getPixelAt(5, 50).getAlpha());
    cursor.side = 2;
    EXPECT_EQ(coverage(paint(cursor), cursor.getLocalBounds()), 0.0f);
}

// Read positions as white lines, grains as dots in their channel's row; invisible at level 0;
// positions that are not numbers are skipped.
TEST(SampleReadHeadsView, DrawsReadPositionsAndGrains)
{
    TestFrame frame;
    SampleReadHeadsView view;
    frame.hold(view, {0, 0, 400, 200});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    view.updateReadHeads({{0.5f, 1.0f}, {0.9f, 0.0f}, {nan, 1.0f}},
                         {{1, 0.25f, 0.0f, 1.0f}, {0, 0.75f, 1.0f, 1.0f}, {0, nan, 0.0f, 1.0f}, {0, 0.1f, 0.0f, 0.0f}});
    auto image = paint(view);
    EXPECT_GT(shareOf(image, {200, 0, 1, 200}, juce::Colours::white, 3), 0.95f);
    EXPECT_EQ(coverage(image, {350, 0, 20, 40}), 0.0f); // level 0
    EXPECT_TRUE(near(image.getPixelAt(100, 150), juce::Colours::white));
    EXPECT_TRUE(near(image.getPixelAt(300, 90), juce::Colours::white)); // offset 1: 0.4 of a row down
    EXPECT_EQ(coverage(image, {290, 20, 20, 40}), 0.0f);
    EXPECT_EQ(coverage(image, {30, 40, 20, 20}), 0.0f);

    // Grains of lane 1 in a mono sample lie below the visible row; no lanes, no dots.
    view.lanesCount = 1;
    image = paint(view);
    EXPECT_EQ(coverage(image, {90, 140, 20, 20}), 0.0f);
    view.lanesCount = 0;
    image = paint(view);
    EXPECT_EQ(coverage(image, {290, 40, 20, 60}), 0.0f);
    EXPECT_GT(shareOf(image, {200, 0, 1, 200}, juce::Colours::white, 3), 0.95f);
    view.updateReadHeads({}, {});
    EXPECT_TRUE(view.getReadPositions().empty());
    EXPECT_EQ(coverage(paint(view), view.getLocalBounds()), 0.0f);
}
