/*
 * Checks a slider with two thumbs that edits a low and a high frequency parameter on one
 * logarithmic scale. The scale itself is tested through static functions, without a view. The
 * fixture attaches a real control to a parameter host, so that simulated mouse input can be
 * followed into thumb locations, plain parameter values, host gestures and undo steps, and host
 * changes can be followed back to the thumbs. A last test runs the control with no host at all,
 * and a static initialiser registers a ready-made example with the controls sheet.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../Compressor/DynamicsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Processors/HostParameter.h"
#include "UI/Controls/Slider/DoubleSliderContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Position of a frequency on a 20 Hz to 20 kHz scale: three decades.
float positionOf(float frequency)
{
    return std::log10(frequency / 20.0f) / 3.0f;
}

// Position 0 gives 20 Hz and 1 gives 20 kHz; 0.5 gives 20 * sqrt(1000), about 632.46 Hz. The drag
// tests take their expected values from this curve.
float frequencyAt(float position)
{
    return 20.0f * std::pow(1000.0f, position);
}
} // namespace

TEST(DoubleSliderView, MusicalScaleBetweenMinimumAndMaximum)
{
    Parameter band{0, "Band", 20.0f, 20000.0f, 200.0f, UnitHertz, {}, 1.0f};
    const DoubleSliderView::ParameterSettings settings(band);
    EXPECT_EQ(settings.name, "Band");
    // 632.5 Hz is the geometric middle of the range, 20 * sqrt(1000); a linear scale would put it
    // near 0.03.
    EXPECT_NEAR(DoubleSliderView::updateLocation(632.5f, &settings), 0.5f, 1e-4f);
    EXPECT_NEAR(DoubleSliderView::updateLocation(20.0f, &settings), 0.0f, 1e-6f);
    EXPECT_NEAR(DoubleSliderView::updateLocation(20000.0f, &settings), 1.0f, 1e-5f);
    // No frequency: note -1500, far left.
    EXPECT_LT(DoubleSliderView::updateLocation(0.0f, &settings), -10.0f);
    // A range of one note has no positions.
    Parameter flat{1, "Flat", 100.0f, 100.0f, 100.0f, UnitHertz, {}, 1.0f};
    const DoubleSliderView::ParameterSettings one(flat);
    // With equal ends the width of the range is zero, so dividing by it would give NaN here; the
    // expected result is a plain 0.
    EXPECT_EQ(DoubleSliderView::updateLocation(100.0f, &one), 0.0f);
    EXPECT_NEAR(DoubleSliderView::frequencyOf(DoubleSliderView::noteOf(440.0f)), 440.0f, 0.01f);
}

// Members are destroyed in reverse order, so the host and the frame must stay declared before the
// control: it takes the host's parameters in its constructor and is held by the frame.
class DoubleSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.delegate = &delegate;
        frame.hold(control, {0, 0, 160, 80});
        control.attach(host.state());
        frame.enableMouse();
    }

    DoubleSliderView& view() { return *control.view; }
    // Moves the thumbs only. The parameters keep their values of 200 Hz and 2 kHz until a mouse
    // edit writes them, so thumbs and parameters may disagree after this call.
    void place(float low, float high)
    {
        view().lowLocation.store(low);
        view().highLocation.store(high);
    }
    // A point at pixel x of the view, halfway down. Only x varies between the presses in these
    // tests.
    juce::Point<float> at(float x) { return {x, 0.5f * static_cast<float>(view().getHeight())}; }

    DynamicsTestHost host;
    TestFrame frame;
    DoubleSliderContainer control{host.parameter("BandLow"), host.parameter("BandHigh"), "band",
                                  {Varnik::orange, Varnik::mauve, Varnik::yellow}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// Right after attach the thumbs stand at the current values: 200 Hz and 2 kHz are a third and
// two thirds of the way.
TEST_F(DoubleSliderTest, AttachPlacesTheThumbs)
{
    EXPECT_NEAR(view().lowLocation.load(), 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(view().highLocation.load(), 2.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(control.alwaysUpdate);
    EXPECT_EQ(view().colours, (std::vector<juce::Colour>{Varnik::orange, Varnik::mauve, Varnik::yellow}));
    const auto& m = frame.metrics;
    const float hm = m.getHorizontalMargin(), vm = m.getVerticalMargin(), title = control.titleHeight;
    // Position and size are truncated to whole pixels one by one, so the expected rectangle has to
    // cast each term separately too.
    EXPECT_EQ(view().getBounds(),
              juce::Rectangle<int>(static_cast<int>(hm), static_cast<int>(vm + title),
                                   static_cast<int>(160.0f - 2.0f * hm), static_cast<int>(80.0f - title - 2.0f * vm)));
}

// One press with the thumbs at low and high, and the drag mode it must start.
struct PressCase
{
    const char* name;
    float low, high;
    int x; // of 128 pixels
    int mode;
};

// Between the thumbs and away from both: both; otherwise the nearer thumb jumps to the press,
// and a tie takes the high one.
TEST_F(DoubleSliderTest, PressPicksTheThumbs)
{
    const std::vector<PressCase> cases{
        {"between", 0.25f, 0.75f, 64, DoubleSliderView::DragBoth},
        {"near low", 0.25f, 0.75f, 36, DoubleSliderView::DragLow},
        {"near high", 0.25f, 0.75f, 92, DoubleSliderView::DragHigh},
        {"tie", 0.5f, 0.5625f, 68, DoubleSliderView::DragHigh},
        {"left of both", 0.25f, 0.75f, 13, DoubleSliderView::DragLow},
        {"right of both", 0.25f, 0.75f, 115, DoubleSliderView::DragHigh},
    };
    // With 128 pixels the tie is exact in binary: pixel 68 is 0.53125, which lies 0.03125 from
    // both 0.5 and 0.5625. A width of 100 could let rounding decide the case.
    view().setSize(128, 30);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case sets both thumbs again, because the press before it may have moved one.
        place(c.low, c.high);
        const float p = static_cast<float>(c.x) / 128.0f;
        mouse.press(view(), at(static_cast<float>(c.x)));
        EXPECT_EQ(view().dragMode, c.mode);
        // The tolerance is relative, 0.1 %, because the expected values spread over three decades.
        if (c.mode == DoubleSliderView::DragLow)
            EXPECT_NEAR(host.plain("BandLow"), frequencyAt(p), frequencyAt(p) * 1e-3f);
        if (c.mode == DoubleSliderView::DragHigh)
            EXPECT_NEAR(host.plain("BandHigh"), frequencyAt(p), frequencyAt(p) * 1e-3f);
        mouse.release(view(), at(static_cast<float>(c.x)));
        EXPECT_EQ(view().dragMode, DoubleSliderView::DragNone);
    }
}

// From (0.2, 0.8), right by 0.3: (0.5, 1); further, the high thumb stays at 1 and the low one
// follows up to 1. One undo step, one gesture per parameter.
TEST_F(DoubleSliderTest, TwoThumbDragKeepsTheDistanceUntilAnEnd)
{
    // One pixel is 0.01 of the scale. The press at 50 lies 0.3 from each thumb, far enough to take
    // both.
    view().setSize(100, 30);
    place(0.2f, 0.8f);
    // The recorders have to exist before the press, or they would miss the start of the gestures.
    GestureRecorder low(host.host("BandLow")), high(host.host("BandHigh"));
    mouse.press(view(), at(50.0f));
    mouse.drag(view(), at(80.0f));
    // Moving by 0.3 would put the high thumb at 1.1; it stops at 1 while the low one still makes
    // the full move from 0.2 to 0.5.
    EXPECT_NEAR(view().lowLocation.load(), 0.5f, 1e-6f);
    EXPECT_NEAR(view().highLocation.load(), 1.0f, 1e-6f);
    EXPECT_NEAR(host.plain("BandLow"), 632.46f, 0.1f);
    EXPECT_NEAR(host.plain("BandHigh"), 20000.0f, 1.0f);
    mouse.drag(view(), at(110.0f));
    EXPECT_NEAR(view().lowLocation.load(), 0.8f, 1e-6f);
    mouse.drag(view(), at(150.0f));
    mouse.release(view(), at(150.0f));
    // The pointer is now 1.0 right of the press, which would put the low thumb at 1.2, so it ends
    // at 1 as well.
    EXPECT_NEAR(host.plain("BandLow"), 20000.0f, 1.0f);
    for (const auto* r : {&low, &high})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(host.undoManager()), 1);
    host.undoManager().undo();
    // Undo returns to the parameter values from before the press, not to the 0.2 and 0.8 that were
    // set on the thumbs alone.
    EXPECT_FLOAT_EQ(host.plain("BandLow"), 200.0f);
    EXPECT_FLOAT_EQ(host.plain("BandHigh"), 2000.0f);
}

// A single thumb is not kept in order: the low one passes the high one.
TEST_F(DoubleSliderTest, LowThumbMayPassTheHighOne)
{
    view().setSize(100, 30);
    place(0.2f, 0.5f);
    // 0.22 is 0.02 from the low thumb and 0.28 from the high one, so the low one is taken; it ends
    // at 0.7, about 2518 Hz, beyond the high thumb at 0.5.
    mouse.press(view(), at(22.0f));
    mouse.drag(view(), at(70.0f));
    mouse.release(view(), at(70.0f));
    EXPECT_NEAR(host.plain("BandLow"), frequencyAt(0.7f), 1.0f);
    EXPECT_NEAR(view().lowLocation.load(), 0.7f, 1e-3f);
}

// 440.5 is exact in a float and tells the rounding rules apart: half to even would show 440 Hz.
TEST_F(DoubleSliderTest, ValueTextsRoundHalvesAway)
{
    auto& low = dynamic_cast<HostParameter&>(host.host("BandLow"));
    auto& high = dynamic_cast<HostParameter&>(host.host("BandHigh"));
    for (const auto& [value, text] : std::vector<std::pair<float, const char*>>{{440.4f, "440 Hz"}, {440.5f, "441 Hz"}})
    {
        low.setPlainValueNotifyingHost(value);
        high.setPlainValueNotifyingHost(12000.0f);
        control.update();
        paint(control);
        EXPECT_EQ(view().lowLabel.getText(), text);
        EXPECT_EQ(view().highLabel.getText(), "12000 Hz");
    }
}

// Parts fade one by one; a grey view fades the middle part only.
TEST_F(DoubleSliderTest, PaintsThreePartsAndFades)
{
    // The thumbs at one and two thirds fall on pixels 30 and 60, so 15, 45 and 75 are the centres
    // of the three parts.
    view().setSize(90, 30);
    place(1.0f / 3.0f, 2.0f / 3.0f);
    auto colourAt = [&](const juce::Image& image, int x) { return image.getPixelAt(x, 2); };
    auto image = paint(view());
    EXPECT_TRUE(near(colourAt(image, 15), Varnik::orange));
    EXPECT_TRUE(near(colourAt(image, 45), Varnik::mauve));
    EXPECT_TRUE(near(colourAt(image, 75), Varnik::yellow));

    control.setIsGrey(std::vector<bool>{true, false, false});
    EXPECT_TRUE(view().needsRepaint.load());
    image = paint(view());
    EXPECT_TRUE(near(colourAt(image, 15), Varnik::orange.withAlpha(0.3f), 4));
    EXPECT_TRUE(near(colourAt(image, 45), Varnik::mauve));

    // Clears the fades of the single parts first, so that the faded middle below can only come
    // from the grey state of the whole view.
    control.setIsGrey(std::vector<bool>{false, false, false});
    control.setIsGrey(true);
    image = paint(view());
    EXPECT_TRUE(near(colourAt(image, 15), Varnik::orange));
    EXPECT_TRUE(near(colourAt(image, 45), Varnik::mauve.withAlpha(0.3f), 4));
    EXPECT_TRUE(near(colourAt(image, 75), Varnik::yellow));
    // The thumbs in white at the boundaries.
    EXPECT_TRUE(near(image.getPixelAt(30, 15), juce::Colours::white, 30));
}

// A change from another thread only stores the thumb and a mark; the tick repaints.
TEST_F(DoubleSliderTest, HostChangesWaitForTheTick)
{
    // Clears the repaint mark left by the setup, so that the mark seen later must come from the
    // thread.
    control.update();
    ASSERT_FALSE(view().needsRepaint.load());
    auto& high = host.host("BandHigh");
    // Joining at once makes the thread's writes visible to the checks below, and no tick has run
    // in between.
    std::thread([&] { high.setValueNotifyingHost(high.convertTo0to1(632.5f)); }).join();
    EXPECT_NEAR(view().highLocation.load(), 0.5f, 1e-3f);
    EXPECT_TRUE(view().needsRepaint.load());
    control.update();
    EXPECT_FALSE(view().needsRepaint.load());
}

// Both parameters, low first, once; nothing moves.
TEST_F(DoubleSliderTest, RightClickReportsBothParameters)
{
    mouse.press(view(), at(10.0f), true);
    // Dragging on after the right press must neither move a thumb nor add a second report.
    mouse.drag(view(), at(100.0f));
    mouse.release(view(), at(100.0f));
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 2u);
    EXPECT_EQ(delegate.reports[0][0].name, "BAND LOW");
    EXPECT_EQ(delegate.reports[0][0].parameter, host.parameter("BandLow"));
    EXPECT_EQ(delegate.reports[0][1].name, "BAND HIGH");
    EXPECT_FLOAT_EQ(host.plain("BandLow"), 200.0f);
    EXPECT_FALSE(host.undoManager().canUndo());
}

// A list of fewer than three colours keeps the view's own for the rest; an unattached view
// neither edits nor writes texts.
TEST(DoubleSliderContainer, ShortColourListAndNoHost)
{
    Parameter low{0, "BandLow", 20.0f, 20000.0f, 200.0f, UnitHertz, {}, 1.0f};
    TestFrame frame;
    // Neither a high parameter nor a host is given: construction, painting and a click all have to
    // cope with that.
    DoubleSliderContainer control(&low, nullptr, "band", {Varnik::yellow});
    frame.hold(control, {0, 0, 120, 60});
    EXPECT_EQ(control.view->colours, (std::vector<juce::Colour>{Varnik::yellow, Varnik::blue, Varnik::red}));
    paint(control);
    EXPECT_TRUE(control.view->lowLabel.getText().isEmpty());
    frame.enableMouse();
    Mouse mouse(frame);
    mouse.click(*control.view, {10.0f, 5.0f});
    EXPECT_EQ(control.view->dragMode, DoubleSliderView::DragNone);
}

// Registration runs during static initialisation; the control is built only when the stored
// function is called.
static const bool doubleSliderSheet = ControlsSheet::add(
    {"double slider", 100.0f, 40.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         auto host = std::make_unique<DynamicsTestHost>(false);
         auto control = std::make_unique<DoubleSliderContainer>(
             host->parameter("BandLow"), host->parameter("BandHigh"), "Band",
             std::vector<juce::Colour>{Varnik::green, Varnik::blue, Varnik::red});
         control->attach(host->state());
         control->setIsGrey(std::vector<bool>{false, false, true});
         control->update();
         // The host is handed over together with the control, which still refers to its
         // parameters; left in the local variable, it would be destroyed on return.
         return std::make_unique<HostedControl>(std::move(host), std::move(control));
     },
     "library-controls"});
