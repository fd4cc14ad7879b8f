#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LibraryTestHost.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Curve/SimpleCurveContainer.h"

using namespace quarzel::ui_test;

TEST(SimpleCurveView, CurveFunctions)
{
    struct Case
    {
        float x, k, y;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.5f},  {0.5f, 0.5f, 0.25f}, {0.5f, -0.5f, 0.75f}, {1.0f, 0.8f, 1.0f},
        {0.0f, 0.8f, 0.0f},  {-1.0f, -0.6f, -1.0f}, {-0.5f, 0.5f, -0.25f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(SimpleCurveView::sigmoid(c.x, c.k), c.y, 1e-6f) << c.x << " " << c.k;
        EXPECT_NEAR(SimpleCurveView::invertSigmoid(c.y, c.k), c.x, 1e-6f) << c.x << " " << c.k;
    }
    EXPECT_FLOAT_EQ(SimpleCurveView::invertSigmoid(0.5f, 0.5f), 0.75f);
}

namespace
{
// A 100 x 100 view over the host's "Curve" (-0.9..0.9, default 0.2), with live cells.
class SimpleCurveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(view, {0, 0, 100, 100});
        view.bind(host.state, "Curve", &modulated, dots.data(), dots.size());
        frame.enableMouse();
    }

    juce::Image paintAt(float amount)
    {
        host.setPlain("Curve", amount);
        return paint(view);
    }

    LibraryTestHost host;
    TestFrame frame;
    SimpleCurveView view;
    std::atomic<float> modulated{0.0f};
    std::array<std::atomic<float>, 4> dots{};
    Mouse mouse{frame};
};

// Centre (alpha-weighted, in pixel centres) of what a column shows between two rows.
float rowOfLine(const juce::Image& image, int x, int from, int to)
{
    float sum = 0.0f, weighted = 0.0f;
    for (int y = from; y < to; ++y)
    {
        const float a = image.getPixelAt(x, y).getFloatAlpha();
        sum += a;
        weighted += a * (static_cast<float>(y) + 0.5f);
    }
    return sum > 0.0f ? weighted / sum : -1.0f;
}
} // namespace

TEST_F(SimpleCurveViewTest, BindTakesTheDefaultAndTheSources)
{
    EXPECT_EQ(view.parameter, &host.parameter("Curve"));
    EXPECT_EQ(view.treeState, &host.state);
    EXPECT_FLOAT_EQ(view.defaultValue, 0.2f);
    EXPECT_EQ(view.dotSourceCount, 4u);
    EXPECT_EQ(view.feedbackValuesCount, 1u);
    // A published 0 is the parameter's minimum, from the start.
    EXPECT_FLOAT_EQ(view.modulatedValue, -0.9f);
    view.setFeedbackValuesCount(40);
    EXPECT_EQ(view.feedbackValuesCount, 16u);
}

// The main curve passes (0.5 w, h (1 - sigmoid(0.5, k))); in negative mode k = 0 runs through
// the centre.
TEST_F(SimpleCurveViewTest, MainCurveShape)
{
    struct Case
    {
        float k;
        bool negative;
        float t;
        float height; // share of the view's height above the bottom
    };
    const Case cases[] = {
        {0.0f, false, 0.5f, 0.5f},    {0.5f, false, 0.5f, 0.25f}, {-0.5f, false, 0.5f, 0.75f},
        {0.0f, false, 0.2f, 0.2f},    {0.0f, true, 0.5f, 0.5f},   {0.5f, true, 0.75f, 0.5f + 0.5f * 0.25f},
        {-0.5f, true, 0.25f, 0.5f - 0.5f * 0.75f},
    };
    // The main curve alone.
    view.modulatedSource = nullptr;
    view.dotSource = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.k << " " << c.negative << " " << c.t);
        view.setUseNegativeCurve(c.negative);
        const auto image = paintAt(c.k);
        const int x = static_cast<int>(c.t * 100.0f);
        const float expected = (1.0f - c.height) * 100.0f;
        EXPECT_NEAR(rowOfLine(image, x, 3, 97), expected, 1.5f);
        const auto onLine = image.getPixelAt(x, static_cast<int>(expected));
        EXPECT_TRUE(near(onLine.withAlpha(1.0f), Varnik::blue, 10));
        EXPECT_NEAR(onLine.getFloatAlpha(), 0.5f, 0.06f);
    }
}

// Dots sit on the main curve at the height of their values; equal values give one dot, values
// outside -1..1 and NaN none.
TEST_F(SimpleCurveViewTest, DotsOnTheCurve)
{
    juce::Point<float> centre;
    host.setPlain("Curve", 0.5f);
    ASSERT_TRUE(view.dotCentre(0.5f, 0.5f, 100.0f, 100.0f, centre));
    EXPECT_NEAR(centre.x, 75.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-4f);
    view.setUseNegativeCurve(true);
    ASSERT_TRUE(view.dotCentre(0.0f, 0.5f, 100.0f, 100.0f, centre));
    EXPECT_EQ(centre, juce::Point<float>(50.0f, 50.0f));
    for (const float v : {1.5f, -1.01f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(view.dotCentre(v, 0.5f, 100.0f, 100.0f, centre)) << v;
    view.setUseNegativeCurve(false);

    dots[0] = 0.5f;
    dots[1] = 0.5f;
    dots[2] = 1.5f;
    view.setFeedbackValuesCount(3);
    view.update();
    auto image = paint(view);
    // A solid dot at (75, 50): fully opaque, while the curve is drawn at half alpha.
    EXPECT_TRUE(near(image.getPixelAt(75, 50), Varnik::blue, 8));
    // Only the first value is read with the default count of one.
    view.setFeedbackValuesCount(1);
    dots[0] = 0.9f;
    view.update();
    image = paint(view);
    EXPECT_LT(image.getPixelAt(75, 50).getAlpha(), 200);
}

// Live values change what the tick repaints: dots, the modulated value (converted into the
// parameter's range), NaN dots every time; nothing new, no repaint.
TEST_F(SimpleCurveViewTest, TickTakesChangedLiveValues)
{
    auto& counter = RepaintCounter::install(view);
    view.update();
    EXPECT_EQ(counter.count, 1); // marked at bind
    view.update();
    EXPECT_EQ(counter.count, 1);

    std::thread([this] { modulated.store(0.75f); }).join();
    view.update();
    EXPECT_EQ(counter.count, 2);
    EXPECT_FLOAT_EQ(view.modulatedNormalised, 0.75f);
    EXPECT_NEAR(view.modulatedValue, -0.9f + 0.75f * 1.8f, 1e-5f);

    dots[0] = 0.3f;
    view.update();
    EXPECT_EQ(counter.count, 3);
    EXPECT_FLOAT_EQ(view.dots[0], 0.3f);
    dots[1] = 0.6f; // beyond the count read
    view.update();
    EXPECT_EQ(counter.count, 3);
    dots[0] = std::numeric_limits<float>::quiet_NaN();
    view.update();
    view.update();
    EXPECT_EQ(counter.count, 5);

    // A parameter change or a hover marks for the next tick only.
    dots[0] = 0.0f;
    view.update();
    const int before = counter.count;
    std::thread([this] { view.setValue(0.1f); }).join();
    EXPECT_EQ(counter.count, before);
    view.update();
    EXPECT_EQ(counter.count, before + 1);
    view.setCachedComponentImage(nullptr);
}

// The modulated twin only while it differs from the parameter.
TEST_F(SimpleCurveViewTest, ModulatedCurveOnlyWhenDifferent)
{
    host.setPlain("Curve", 0.0f);
    modulated = host.parameter("Curve").convertTo0to1(0.0f);
    view.update();
    const auto single = paint(view);
    modulated = host.parameter("Curve").convertTo0to1(0.8f);
    view.update();
    const auto both = paint(view);
    // Where the bent twin lies below the diagonal at t = 0.5: sigmoid(0.5, 0.8) = 0.1 / 1 = 0.1.
    EXPECT_EQ(single.getPixelAt(50, 90).getAlpha(), 0);
    EXPECT_GT(both.getPixelAt(50, 90).getAlpha(), 0);
}

// A drag of 10 px right and 10 px down adds 0.2; the whole drag is one undo step; a double
// click sets the default; the right button changes nothing.
TEST_F(SimpleCurveViewTest, DraggingAndDoubleClick)
{
    host.setPlain("Curve", 0.1f);
    host.state.copyState();
    host.undoManager.clearUndoHistory();
    GestureRecorder gestures(host.parameter("Curve"));
    mouse.press(view, {30.0f, 30.0f});
    mouse.drag(view, {35.0f, 35.0f});
    mouse.drag(view, {40.0f, 40.0f});
    mouse.release(view, {40.0f, 40.0f});
    EXPECT_NEAR(host.plain("Curve"), 0.3f, 1e-4f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(undoSteps(host.undoManager), 1);

    // Along the rising diagonal nothing changes; far away the range limits it.
    mouse.press(view, {30.0f, 30.0f});
    mouse.drag(view, {40.0f, 20.0f});
    EXPECT_NEAR(host.plain("Curve"), 0.3f, 1e-4f);
    mouse.drag(view, {99.0f, 99.0f});
    mouse.release(view, {99.0f, 99.0f});
    EXPECT_FLOAT_EQ(host.plain("Curve"), 0.9f);

    mouse.press(view, {20.0f, 20.0f}, true);
    mouse.drag(view, {0.0f, 0.0f});
    mouse.release(view, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(host.plain("Curve"), 0.9f);

    mouse.doubleClick(view, {50.0f, 50.0f});
    EXPECT_FLOAT_EQ(host.plain("Curve"), 0.2f);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Curve"), 0.9f);
}

TEST_F(SimpleCurveViewTest, HoverWidensTheMainCurve)
{
    host.setPlain("Curve", 0.0f);
    const auto before = paint(view);
    mouse.move(view, {10.0f, 80.0f});
    EXPECT_TRUE(view.isMouseOver);
    EXPECT_TRUE(view.needsRepaint.load());
    const auto over = paint(view);
    float a = 0.0f, b = 0.0f;
    for (int y = 40; y < 60; ++y)
    {
        a += before.getPixelAt(50, y).getFloatAlpha();
        b += over.getPixelAt(50, y).getFloatAlpha();
    }
    EXPECT_NEAR(b / a, 2.2f / 1.8f, 0.12f);
    mouse.move(frame, {150.0f, 150.0f});
    EXPECT_FALSE(view.isMouseOver);
}

namespace
{
class SimpleCurveContainerTest : public ::testing::Test
{
protected:
    LibraryTestHost host;
    TestFrame frame;
    ParameterUI dotsParameter{7, "CurveDots", 3};
};
} // namespace

TEST_F(SimpleCurveContainerTest, WithoutLinkedParametersTheViewFillsTheArea)
{
    SimpleCurveContainer control(&host.curve, "Curve", nullptr, nullptr);
    frame.hold(control, {0, 0, 120, 150});
    control.attach(host.state);
    EXPECT_TRUE(control.alwaysUpdate);
    EXPECT_EQ(control.curveTypeRadio, nullptr);
    const float l = control.getLeftMargin(), t = control.getTopMargin();
    EXPECT_EQ(control.view->getBounds(),
              juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(control.titleHeight + t),
                                   static_cast<int>(120.0f - 2.0f * l),
                                   static_cast<int>(150.0f - control.titleHeight - 2.0f * t)));
    EXPECT_EQ(control.view->parameter, &host.parameter("Curve"));
    // This host publishes no live values.
    EXPECT_EQ(control.view->modulatedSource, nullptr);
    EXPECT_EQ(control.view->dotSource, nullptr);
}

// A two-choice curve type at its second choice draws the negative form from the attach on;
// switching it switches the form; once fixed, the curve type no longer changes it.
TEST_F(SimpleCurveContainerTest, CurveTypeSwitchesTheForm)
{
    host.setPlain("CurveType", 1.0f);
    auto control = std::make_unique<SimpleCurveContainer>(&host.curve, "Curve", &dotsParameter, &host.curveType);
    frame.hold(*control, {0, 0, 120, 150});
    ASSERT_NE(control->curveTypeRadio, nullptr);
    EXPECT_FALSE(control->curveTypeRadio->displayTitle);
    EXPECT_EQ(control->curveTypeRadio->buttonsCount(), 2);
    const float x = control->getLeftMargin(), y = control->titleHeight + control->getTopMargin();
    const float w = 120.0f - 2.0f * x, h = 150.0f - control->titleHeight - 2.0f * control->getTopMargin();
    const float a = 0.25f * h * 2.0f;
    EXPECT_EQ(control->curveTypeRadio->getBounds(),
              juce::Rectangle<int>(static_cast<int>(x + w - 0.2f * w), static_cast<int>(y + h - a),
                                   static_cast<int>(0.2f * w), static_cast<int>(a)));

    control->attach(host.state);
    EXPECT_TRUE(control->view->useNegativeCurve.load());
    std::thread([this] { host.setPlain("CurveType", 0.0f); }).join();
    EXPECT_FALSE(control->view->useNegativeCurve.load());
    control->update();
    EXPECT_EQ(control->curveTypeRadio->getLitPosition(), 0);

    control->setUseNegativeCurve(true);
    host.setPlain("CurveType", 0.0f);
    host.setPlain("CurveType", 1.0f);
    host.setPlain("CurveType", 0.0f);
    EXPECT_TRUE(control->view->useNegativeCurve.load());

    // Gone, it no longer listens.
    control.reset();
    host.setPlain("CurveType", 1.0f);
    host.setPlain("Curve", 0.5f);
}

// A selector with four buttons is as tall as the view.
TEST_F(SimpleCurveContainerTest, FourChoicesFillTheHeight)
{
    Parameter fourTypes(4, "CurveType", 0.0f, 3.0f, 0.0f, UnitInteger, {FlagStepped}, 1.0f);
    fourTypes.textFunction = [](int position) -> std::string { return std::to_string(position); };
    SimpleCurveContainer control(&host.curve, "Curve", nullptr, &fourTypes);
    frame.hold(control, {0, 0, 120, 150});
    ASSERT_EQ(control.curveTypeRadio->buttonsCount(), 4);
    EXPECT_EQ(control.curveTypeRadio->getHeight(), control.view->getHeight());
}

// Colour and grey state reach the view and the selector.
TEST_F(SimpleCurveContainerTest, ColourAndGrey)
{
    SimpleCurveContainer control(&host.curve, "Curve", nullptr, &host.curveType);
    frame.hold(control, {0, 0, 120, 150});
    control.attach(host.state);
    control.setMainColor(Varnik::orange);
    EXPECT_EQ(control.view->mainColor, Varnik::orange);
    EXPECT_EQ(control.curveTypeRadio->getMainColor(), Varnik::orange);
    control.setIsGrey(true);
    EXPECT_TRUE(control.view->isGrey);
    EXPECT_TRUE(control.curveTypeRadio->isGrey);
    const auto image = paint(*control.view);
    // The frame at alpha 0.4.
    EXPECT_NEAR(image.getPixelAt(control.view->getWidth() / 2, 0).getFloatAlpha(),
                0.4f * frame.metrics.getRectLineWidth(), 0.05f);
}

// Attached to the product's kernel, the view polls the curve parameter's published value and
// the dots of the display parameter, limited to the values it publishes.
TEST(SimpleCurveContainer, LiveSourcesFromTheKernel)
{
    ProductFixture fixture;
    auto* curve = fixture.parameter("Osc2Waveform");
    ParameterUI* peak = nullptr;
    for (auto* entry : fixture.processor().getParameters()->items)
        if (entry != nullptr && entry->name == "Peak")
            peak = dynamic_cast<ParameterUI*>(entry);
    ASSERT_NE(peak, nullptr);
    SimpleCurveContainer control(curve, "Curve", peak, nullptr);
    control.setSize(100, 100);
    control.setFeedbackValuesCount(8);
    control.attach(fixture.state());
    auto& view = *control.view;
    EXPECT_EQ(view.modulatedSource, FeedbackCells::find(fixture.state(), *curve).valuePointer());
    EXPECT_EQ(view.dotSource, FeedbackCells::find(fixture.state(), *peak).valuePointer());
    EXPECT_EQ(view.dotSourceCount, static_cast<std::size_t>(peak->feedbackCount));
    fixture.processor().kernel->setFeedback(static_cast<unsigned long>(peak->index), 0.4f);
    control.update();
    EXPECT_FLOAT_EQ(view.dots[0], 0.4f);
    EXPECT_FLOAT_EQ(view.dots[1], 0.0f);
}

[[maybe_unused]] static const bool simpleCurveSheet = ControlsSheet::add(
    {"simple curve", 70.0f, 70.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         struct Holder : juce::Component
         {
             Holder() : control(&host.curve, "Curve", &dotsParameter, &host.curveType)
             {
                 addAndMakeVisible(control);
                 control.attach(host.state);
                 host.setPlain("Curve", 0.55f);
                 control.view->dotSource = dots.data();
                 control.view->dotSourceCount = dots.size();
                 control.view->modulatedSource = &modulated;
                 control.setFeedbackValuesCount(2);
                 dots[0] = 0.3f;
                 dots[1] = 0.8f;
                 modulated = host.parameter("Curve").convertTo0to1(0.1f);
                 control.setMainColor(Varnik::green);
             }
             void resized() override
             {
                 control.setBounds(getLocalBounds());
                 control.update();
             }
             LibraryTestHost host;
             ParameterUI dotsParameter{7, "CurveDots", 2};
             std::array<std::atomic<float>, 2> dots{};
             std::atomic<float> modulated{0.0f};
             SimpleCurveContainer control;
         };
         return std::make_unique<Holder>();
     },
     "library-controls"});
