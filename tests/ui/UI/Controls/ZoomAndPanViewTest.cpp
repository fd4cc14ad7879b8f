#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "UI/Controls/ZoomAndPanView.h"

using namespace quarzel::ui_test;

namespace
{
// Records what the view asks of the system pointer instead of reaching a window system.
struct RecordingPointer : PointerControl
{
    void setCursor(juce::Component&, juce::MouseCursor::StandardCursorType type) override { cursors.push_back(type); }
    void moveTo(juce::Point<float> screenPosition) override { moves.push_back(screenPosition); }

    std::vector<juce::MouseCursor::StandardCursorType> cursors;
    std::vector<juce::Point<float>> moves;
};

struct Window
{
    float start, end, anchor;
};

struct RecordingView : ZoomAndPanView
{
    void onInteractionStarted() override { ++started; }
    void onInteractionEnded() override { ++ended; }
    void onZoomAndPanChanged(float s, float e, float a) override { windows.push_back({s, e, a}); }

    int started = 0, ended = 0;
    std::vector<Window> windows;
};

// A 400 x 100 view over a plain content component.
class ZoomAndPanViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.pointer = &pointer;
        // Presses pass through the content to the view, as they do through the sample window.
        content.setInterceptsMouseClicks(false, false);
        view.initContentView(&content);
        frame.hold(view, {0, 0, 400, 100});
        frame.enableMouse();
        view.windows.clear();
    }

    // The content position (fraction of its width) under a view x in pixels.
    float contentAt(float x) const
    {
        const auto b = view.getContentBounds();
        return (x / 400.0f - b.getX()) / b.getWidth();
    }

    void expectInvariants() const
    {
        const auto b = view.getContentBounds();
        EXPECT_GE(b.getWidth(), 1.0f);
        EXPECT_LE(b.getWidth(), std::max(1.0f, view.maxZoom) + 1e-5f);
        EXPECT_LE(b.getX(), 0.0f);
        EXPECT_GE(b.getX(), 1.0f - b.getWidth() - 1e-5f);
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(static_cast<int>(b.getX() * 400.0f), 0,
                                                             static_cast<int>(b.getWidth() * 400.0f), 100));
    }

    RecordingPointer pointer;
    RecordingView view;
    juce::Component content;
    TestFrame frame;
    Mouse mouse{frame};
};
} // namespace

TEST_F(ZoomAndPanViewTest, StartsFullyZoomedOutWithTheDraggingHand)
{
    EXPECT_EQ(view.getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 400, 100));
    EXPECT_TRUE(content.isVisible());
    EXPECT_EQ(content.getParentComponent(), &view);
    ASSERT_FALSE(pointer.cursors.empty());
    EXPECT_EQ(pointer.cursors.back(), juce::MouseCursor::DraggingHandCursor);
}

// Down zooms in around the grabbed point, which stays under the pointer; the width stops at
// maxZoom. The press reports the visible part and the anchor without changing anything.
TEST_F(ZoomAndPanViewTest, DraggingDownZoomsInAroundTheGrabbedPoint)
{
    mouse.press(view, {100.0f, 20.0f});
    EXPECT_EQ(view.started, 1);
    ASSERT_EQ(view.windows.size(), 1u);
    EXPECT_FLOAT_EQ(view.windows[0].start, 0.0f);
    EXPECT_FLOAT_EQ(view.windows[0].end, 1.0f);
    EXPECT_FLOAT_EQ(view.windows[0].anchor, 0.25f);
    EXPECT_EQ(pointer.cursors.back(), juce::MouseCursor::NoCursor);

    // 0.2 of the height down: d = -0.2 * 1 * 3, width 1.6, x = 0.25 * -0.6.
    mouse.drag(view, {100.0f, 40.0f});
    EXPECT_NEAR(view.getContentBounds().getWidth(), 1.6f, 1e-5f);
    EXPECT_NEAR(view.getContentBounds().getX(), -0.15f, 1e-5f);
    EXPECT_NEAR(contentAt(100.0f), 0.25f, 1e-5f);
    expectInvariants();
    const auto& last = view.windows.back();
    EXPECT_NEAR(last.start, 0.15f / 1.6f, 1e-5f);
    EXPECT_NEAR(last.end, 1.15f / 1.6f, 1e-5f);
    EXPECT_NEAR(last.anchor, 0.25f, 1e-5f);

    for (float y = 50.0f; y <= 200.0f; y += 10.0f)
    {
        mouse.drag(view, {100.0f, y});
        EXPECT_NEAR(contentAt(100.0f), 0.25f, 1e-4f) << y;
        expectInvariants();
    }
    EXPECT_FLOAT_EQ(view.getContentBounds().getWidth(), 10.0f);
    mouse.release(view, {100.0f, 200.0f});
    EXPECT_EQ(view.ended, 1);
}

TEST_F(ZoomAndPanViewTest, DraggingUpAtFullZoomOutChangesNothing)
{
    mouse.press(view, {200.0f, 90.0f});
    for (float y : {60.0f, 10.0f, -200.0f})
    {
        mouse.drag(view, {200.0f, y});
        EXPECT_EQ(view.getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    }
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 400, 100));
}

// Sideways pans; the content never leaves a gap at either end.
TEST_F(ZoomAndPanViewTest, PanningStopsAtBothEnds)
{
    mouse.press(view, {200.0f, 0.0f});
    mouse.drag(view, {200.0f, 20.0f}); // width 1.6
    ASSERT_NEAR(view.getContentBounds().getWidth(), 1.6f, 1e-5f);
    mouse.drag(view, {390.0f, 20.0f});
    EXPECT_FLOAT_EQ(view.getContentBounds().getX(), 0.0f);
    expectInvariants();
    mouse.drag(view, {-300.0f, 20.0f});
    EXPECT_NEAR(view.getContentBounds().getX(), -0.6f, 1e-5f);
    expectInvariants();
    // Moving back pans right again by the pointer's travel.
    mouse.drag(view, {-260.0f, 20.0f});
    EXPECT_NEAR(view.getContentBounds().getX(), -0.5f, 1e-5f);
    mouse.release(view, {-260.0f, 20.0f});
}

TEST_F(ZoomAndPanViewTest, BelowOneTheContentStaysAsWideAsTheView)
{
    for (float zoom : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(zoom);
        view.maxZoom = zoom;
        view.resetBounds();
        mouse.press(view, {100.0f, 0.0f});
        mouse.drag(view, {300.0f, 100.0f});
        mouse.drag(view, {50.0f, 50.0f});
        EXPECT_EQ(view.getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 400, 100));
        mouse.release(view, {50.0f, 50.0f});
    }
}

// The pointer is hidden from press to release and comes back at the press height, wherever
// the drag took it vertically; the hand cursor returns.
TEST_F(ZoomAndPanViewTest, ReleasePutsThePointerBackAtThePressHeight)
{
    mouse.press(view, {120.0f, 30.0f});
    mouse.drag(view, {150.0f, 70.0f});
    mouse.drag(view, {180.0f, 90.0f});
    EXPECT_TRUE(pointer.moves.empty());
    mouse.release(view, {180.0f, 90.0f});
    ASSERT_EQ(pointer.moves.size(), 1u);
    const auto pressOnScreen = view.localPointToGlobal(juce::Point<float>(120.0f, 30.0f));
    const auto releaseOnScreen = view.localPointToGlobal(juce::Point<float>(180.0f, 90.0f));
    EXPECT_FLOAT_EQ(pointer.moves[0].x, releaseOnScreen.x);
    EXPECT_FLOAT_EQ(pointer.moves[0].y, pressOnScreen.y);
    ASSERT_GE(pointer.cursors.size(), 3u);
    EXPECT_EQ(pointer.cursors[pointer.cursors.size() - 2], juce::MouseCursor::NoCursor);
    EXPECT_EQ(pointer.cursors.back(), juce::MouseCursor::DraggingHandCursor);
}

TEST_F(ZoomAndPanViewTest, OtherButtonsDoNothing)
{
    const auto cursorsBefore = pointer.cursors.size();
    mouse.press(view, {100.0f, 10.0f}, true);
    mouse.drag(view, {100.0f, 90.0f});
    mouse.release(view, {100.0f, 90.0f});
    EXPECT_EQ(view.started, 0);
    EXPECT_EQ(view.ended, 0);
    EXPECT_TRUE(view.windows.empty());
    EXPECT_TRUE(pointer.moves.empty());
    EXPECT_EQ(pointer.cursors.size(), cursorsBefore);
    EXPECT_EQ(view.getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
}

// A press reads the content's actual bounds, so a layout made elsewhere is where the next drag
// starts; resetBounds returns to the whole content.
TEST_F(ZoomAndPanViewTest, PressTakesTheContentBoundsAndResetReturnsToTheWhole)
{
    mouse.press(view, {200.0f, 0.0f});
    mouse.drag(view, {200.0f, 30.0f}); // width 1.9
    mouse.release(view, {200.0f, 30.0f});
    content.setBounds(-400, 0, 1200, 100);
    mouse.press(view, {0.0f, 50.0f});
    EXPECT_NEAR(view.getContentBounds().getX(), -1.0f, 1e-5f);
    EXPECT_NEAR(view.getContentBounds().getWidth(), 3.0f, 1e-5f);
    EXPECT_NEAR(view.windows.back().anchor, 1.0f / 3.0f, 1e-5f);
    mouse.release(view, {0.0f, 50.0f});
    view.resetBounds();
    EXPECT_EQ(view.getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 400, 100));
    EXPECT_FLOAT_EQ(view.windows.back().start, 0.0f);
    EXPECT_FLOAT_EQ(view.windows.back().end, 1.0f);
}
