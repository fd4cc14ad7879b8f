/*
 * Drives a two-parameter pad with simulated mouse input and host changes, and checks what arrives
 * in the host's parameters, the undo history, the delegate and the painted image. The fixture
 * tests work on one attached pad, where a press turns a pixel into two normalised values and the
 * host shows them as plain ones. The layout and paint tests build their own frame and pad, because
 * they repeat at several editor heights. The last statement adds a pad to the controls sheet.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/XY/XYControlContainer.h"

using namespace quarzel::ui_test;

namespace
{
using Pad = XYControlContainer<XYControlView>;

// A pad over the fake host's float "Level" (horizontal) and integer "Mode" (vertical).
class XYPadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(pad, {0, 0, 120, 140});
        pad.attach(host.state);
        pad.delegate = &delegate;
        frame.enableMouse();
    }

    // Takes a normalised position with y counted upwards and flips it, since component pixels
    // count y downwards: in a view 100 pixels high, y = 0.75 lands 25 pixels below the top.
    juce::Point<float> at(float x, float y) const
    {
        return {x * static_cast<float>(view().getWidth()), (1.0f - y) * static_cast<float>(view().getHeight())};
    }
    XYControlView& view() const { return *pad.view; }

    // Order matters: the pad points at level and mode and attaches to the host's state, so it is
    // declared after them and destroyed before them. The mouse is built from the frame and follows
    // it.
    FakeHostProcessor host;
    Parameter level{0, "Level", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f};
    Parameter mode{1, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f};
    TestFrame frame;
    Pad pad{&level, &mode, "pad"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};
} // namespace

TEST_F(XYPadTest, AttachTakesTheCurrentValues)
{
    EXPECT_EQ(view().xHostParameter, &host.parameter("Level"));
    EXPECT_EQ(view().yHostParameter, &host.parameter("Mode"));
    // Normalised defaults: 2 of 0..10 is 0.2, and 1 of 0..4 is 0.25.
    EXPECT_FLOAT_EQ(view().xValue.load(), 0.2f);
    EXPECT_FLOAT_EQ(view().yValue.load(), 0.25f);
    EXPECT_TRUE(pad.alwaysUpdate);
}

// Press at the top left: x at its minimum, y at its maximum; the release sends both home. The
// whole press is one undo step and one gesture per parameter.
TEST_F(XYPadTest, ADragIsOneStepAndReturnsHome)
{
    GestureRecorder x(host.parameter("Level")), y(host.parameter("Mode"));
    auto& v = view();
    mouse.press(v, at(0.0f, 1.0f));
    EXPECT_TRUE(v.isDragging);
    EXPECT_FLOAT_EQ(host.plain("Level"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 4.0f);
    mouse.drag(v, at(0.5f, 0.5f));
    EXPECT_NEAR(host.plain("Level"), 5.0f, 0.1f); // the pointer position is a whole pixel
    EXPECT_FLOAT_EQ(host.plain("Mode"), 2.0f);
    // Outside the pad: clamped to its edges.
    mouse.drag(v, {-40.0f, 500.0f});
    EXPECT_FLOAT_EQ(v.xValue.load(), 0.0f);
    EXPECT_FLOAT_EQ(v.yValue.load(), 0.0f);
    // Away from the edges again, so the zeros after the release can come from the return home and
    // not from the clamped drag.
    mouse.drag(v, at(0.75f, 0.75f));
    mouse.release(v, at(0.75f, 0.75f));
    EXPECT_FALSE(v.isDragging);
    EXPECT_FLOAT_EQ(host.plain("Level"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 0.0f);
    for (const auto* r : {&x, &y})
    {
        // The return home has to fall inside the gesture the press opened; a second begin or a
        // value sent after the end would show here.
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
}

TEST_F(XYPadTest, HoldKeepsTheDragsValuesUntilReleased)
{
    auto& v = view();
    v.setHold(true);
    mouse.press(v, at(0.3f, 0.5f));
    mouse.drag(v, at(0.8f, 0.75f));
    mouse.release(v, at(0.8f, 0.75f));
    EXPECT_NEAR(host.plain("Level"), 8.0f, 0.1f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 3.0f);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    // Created after the drag, so it counts the gesture of the return home alone.
    GestureRecorder x(host.parameter("Level"));
    // Letting go of hold with no button down sends the pad home at once, without a tick, as a
    // gesture and undo step of its own.
    v.setHold(false);
    EXPECT_FLOAT_EQ(host.plain("Level"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 0.0f);
    EXPECT_EQ(x.begins, 1);
    EXPECT_EQ(x.ends, 1);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
}

// A right click reports both parameters, horizontal first, once, and moves nothing.
TEST_F(XYPadTest, RightClickReportsBothParameters)
{
    auto& v = view();
    mouse.press(v, at(0.9f, 0.9f), true);
    // With the right button down, movement neither sets values nor adds a report: the two reports
    // counted below are the press on the view and the click on the title.
    mouse.drag(v, at(0.1f, 0.1f));
    mouse.release(v, at(0.1f, 0.1f));
    mouse.click(pad.titleLabel, {4.0f, 4.0f}, true);
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    EXPECT_FALSE(host.undoManager.canUndo());
    ASSERT_EQ(delegate.reports.size(), 2u);
    for (const auto& report : delegate.reports)
    {
        ASSERT_EQ(report.size(), 2u);
        EXPECT_EQ(report[0].name, "LEVEL");
        EXPECT_EQ(report[0].parameter, &level);
        EXPECT_EQ(report[1].name, "MODE");
        EXPECT_EQ(report[1].parameter, &mode);
    }
}

// A change from another thread only stores the cursor and a mark; the tick repaints.
TEST_F(XYPadTest, HostChangesFromAnotherThreadWaitForTheTick)
{
    auto& v = view();
    pad.update();
    ASSERT_FALSE(v.isDirty.load());
    auto& modeParameter = host.parameter("Mode");
    // Joined at once, so the checks run after the change and no tick can have come between. The
    // argument is normalised: 1.0 is Mode 4.
    std::thread([&] { modeParameter.setValueNotifyingHost(1.0f); }).join();
    EXPECT_FLOAT_EQ(v.yValue.load(), 1.0f);
    EXPECT_TRUE(v.isDirty.load());
    pad.update();
    EXPECT_FALSE(v.isDirty.load());
    // Ids of other parameters are ignored.
    v.parameterChanged("Switch", 1.0f);
    EXPECT_FLOAT_EQ(v.xValue.load(), 0.2f);
    EXPECT_FLOAT_EQ(v.yValue.load(), 1.0f);
}

TEST(XYControlContainer, ViewLayoutInUnitsOfTheEditorHeight)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        // The unit scales with the editor: at a height of 360 it is 1, the pad is 80 by 90 and the
        // expected margin is 2.2 * 250 / 360, about 1.53.
        const float a = height / 360.0f;
        TestFrame frame(height);
        Parameter x{0, "Level", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f};
        Pad pad(&x, &x, "pad");
        const int w = static_cast<int>(80.0f * a), h = static_cast<int>(90.0f * a);
        frame.hold(pad, {0, 0, w, h});
        const auto& m = frame.metrics;
        EXPECT_NEAR(m.getHorizontalMargin(), 2.2f * a * 250.0f / 360.0f, 1e-4f);
        const float title = 1.2f * m.getValueFontHeight();
        const float hm = m.getHorizontalMargin(), vm = m.getVerticalMargin();
        // Sums are cut to whole pixels once, at the end. With a margin of 1.6 and a title of 12.7
        // the view starts at 14; cutting the parts first would give 13.
        EXPECT_EQ(pad.view->getBounds(),
                  juce::Rectangle<int>(static_cast<int>(hm), static_cast<int>(vm + title),
                                       static_cast<int>(static_cast<float>(w) - 2.0f * hm),
                                       static_cast<int>(static_cast<float>(h) - 2.0f * vm - title)));
        pad.setDisplayTitle(false);
        EXPECT_EQ(pad.view->getY(), static_cast<int>(vm));
    }
}

// Before a drag only the frame; while dragging the two washes and the cursor, at two sizes.
TEST(XYControlContainer, PaintsWashesAndCursorWhileDragging)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight})
    {
        SCOPED_TRACE(height);
        FakeHostProcessor host;
        Parameter level{0, "Level", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f};
        TestFrame frame(height);
        Pad pad(&level, &level, "pad");
        const int size = static_cast<int>(height / 360.0f * 80.0f);
        frame.hold(pad, {0, 0, size, size});
        pad.attach(host.state);
        pad.setMainColor(Varnik::blue);
        auto& v = *pad.view;
        // Keeps the frame at the view's border out of the sampled areas.
        const auto inner = v.getBounds().reduced(4);
        auto image = paint(pad);
        EXPECT_EQ(coverage(image, {inner.getX(), inner.getY(), inner.getWidth() / 3, inner.getHeight() / 3}), 0.0f);

        frame.enableMouse();
        Mouse mouse(frame);
        mouse.press(v, {0.5f * static_cast<float>(v.getWidth()), 0.5f * static_cast<float>(v.getHeight())});
        image = paint(pad);
        // Wash: the main colour at 0.35, then white at 0.35, over nothing.
        const auto wash = juce::Colours::transparentBlack.overlaidWith(Varnik::blue.withAlpha(0.35f))
                              .overlaidWith(juce::Colours::white.withAlpha(0.35f));
        // Far enough from the centre, where the press put the cursor, to hold nothing but the
        // washes.
        const juce::Rectangle<int> corner(inner.getX(), inner.getY(), inner.getWidth() / 5, inner.getHeight() / 5);
        EXPECT_GT(shareOf(image, corner, wash, 6), 0.9f);
        // The cursor: a main-colour disc at the centre of the view.
        const auto centre = v.getBounds().getCentre();
        EXPECT_GT(shareOf(image, juce::Rectangle<int>(centre.x - 1, centre.y - 1, 2, 2), Varnik::blue, 6), 0.9f);
        mouse.release(v, {0.5f * static_cast<float>(v.getWidth()), 0.5f * static_cast<float>(v.getHeight())});
    }
}

// Runs during static initialisation, so the entry is registered without a test asking for it.
static const bool xySheet = ControlsSheet::add(
    {"xy pad", 60.0f, 60.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<Pad>(fixture.parameter("LfoAmount1"), fixture.parameter("LfoAmount2"), "XY");
         control->attach(fixture.state());
         control->setMainColor(Varnik::mauve);
         // Shown as during a drag at (0.6, 0.4).
         control->view->isDragging = true;
         // Stored in the view after attach, which loads the parameters' own values; the parameters
         // themselves stay as they are.
         control->view->xValue.store(0.6f);
         control->view->yValue.store(0.4f);
         return control;
     }});
