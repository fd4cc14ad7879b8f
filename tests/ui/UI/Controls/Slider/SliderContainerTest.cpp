#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DSPKernel.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Knob/KnobContainer.h"
#include "UI/Controls/Slider/SliderContainer.h"

namespace juce
{
// The framework's own message dispatch (the tests run no message loop).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace quarzel::ui_test;

namespace
{
// Engine-side twins of the fake host's parameters, for the controls to bind by name.
struct FakeParameters
{
    Parameter level{0, "Level", 0.0f, 10.0f, 2.0f, UnitPlain, {}, 1.0f};
    Parameter mode{1, "Mode", 0.0f, 4.0f, 1.0f, UnitInteger, {FlagStepped}, 1.0f};
    Parameter onOff{2, "Switch", 0.0f, 1.0f, 0.0f, UnitOnOff, {FlagStepped}, 1.0f};
};

void dispatchPendingMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// The unit of an editor of height H, and the share of it left to the pages (keyboard and page
// selector present).
float unitOf(float height) { return height / 360.0f; }
constexpr float pageShare = 250.0f / 360.0f;

void wheel(TestFrame& frame, juce::Component& target, juce::Point<float> at, float deltaY)
{
    static juce::int64 time = 50'000'000;
    time += 1000;
    juce::MouseWheelDetails details{};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    frame.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                      frame.getLocalPoint(&target, at), time, details);
}
} // namespace

// The slider sits under the title inside the margins; knobs ignore the margins. Sizes in units
// of the editor height at the default and both limits.
TEST(SliderContainer, LayoutInUnitsOfTheEditorHeight)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float a = unitOf(height);
        const UIMetrics m = metricsAt(height);
        // The sizes are multiples of the unit; the layout uses them as the metrics compute them.
        ASSERT_NEAR(m.getHorizontalMargin(), std::max(1.0f, 2.2f * a * pageShare), 1e-4f);
        ASSERT_NEAR(m.getValueFontHeight(), 20.0f * a * pageShare, 1e-4f);
        const float hm = m.getHorizontalMargin();
        const float vm = m.getVerticalMargin();
        const float label = 1.2f * m.getValueFontHeight();
        const int w = static_cast<int>(std::round(40.0f * a)), h = static_cast<int>(std::round(80.0f * a));

        struct Case
        {
            const char* name;
            bool knob;
            bool adapt;
            juce::Rectangle<int> expected;
        };
        const int sw = static_cast<int>(static_cast<float>(w) - 2.0f * hm);
        const int adapted = static_cast<int>(static_cast<float>(sw) - label + 6.0f);
        const int ah = static_cast<int>(static_cast<float>(h) - 2.0f * vm);
        const Case cases[] = {
            {"fader", false, false,
             {(w - sw) / 2, static_cast<int>(label + vm), sw, static_cast<int>(static_cast<float>(ah) - label)}},
            {"adapted fader", false, true,
             {(w - adapted) / 2, static_cast<int>(label + vm), adapted,
              static_cast<int>(static_cast<float>(ah) - label)}},
            {"knob", true, false, {0, static_cast<int>(label), w, static_cast<int>(static_cast<float>(h) - label)}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            TestFrame frame(height);
            std::unique_ptr<SliderContainer> control =
                c.knob ? std::make_unique<KnobContainer>("drive") : std::make_unique<SliderContainer>("level");
            control->setForceAdapt(c.adapt);
            frame.hold(*control, {0, 0, w, h});
            EXPECT_EQ(control->getSlider().getBounds(), c.expected);
            EXPECT_EQ(control->titleLabel.getHeight(), static_cast<int>(label));
        }
    }
}

// A fader of 60 x 200 with margins of 1.5 and 3 and a title band of 16.67.
TEST(SliderContainer, WorkedLayoutExample)
{
    TestFrame frame;
    frame.metrics.initialMargin = 1.5f;
    frame.metrics.initialPluginRatio = 1.0f;
    frame.metrics.initialWindowHeight = frame.metrics.currentWindowHeight = 1.0f;
    frame.metrics.initialFontHeight = 16.6667f / 1.2f;
    SliderContainer control("osc");
    frame.hold(control, {0, 0, 60, 200});
    EXPECT_EQ(control.getSlider().getBounds(), juce::Rectangle<int>(1, 19, 57, 177));
}

// Two editors at two sizes lay their controls out by their own metrics.
TEST(SliderContainer, EditorsAtTwoSizesKeepTheirOwnMetrics)
{
    TestFrame small(minimumEditorHeight), large(maximumEditorHeight);
    SliderContainer a("a"), b("b");
    small.hold(a, {0, 0, 60, 200});
    large.hold(b, {0, 0, 60, 200});
    a.resized();
    EXPECT_EQ(b.getSlider().getY(), static_cast<int>(large.metrics.getValueFontHeight() * 1.2f +
                                                      large.metrics.getVerticalMargin()));
    EXPECT_EQ(a.getSlider().getY(), static_cast<int>(small.metrics.getValueFontHeight() * 1.2f +
                                                     small.metrics.getVerticalMargin()));
    EXPECT_LT(a.getSlider().getY(), b.getSlider().getY());
}

TEST(SliderContainer, TitleAndValueTexts)
{
    ProductFixture fixture;
    Parameter* volume = fixture.parameter("Volume");
    ASSERT_NE(volume, nullptr);
    SliderContainer control(volume, "Volume", false, {});
    control.attach(fixture.state());
    EXPECT_EQ(control.titleLabel.getText(), "VOLUME");
    auto& slider = control.getSlider();
    for (const float value : {-6.0f, volume->minimum, volume->maximum})
    {
        slider.setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(control.getLook().textValue(slider), juce::String(volume->stringFromValue(value))) << value;
    }
    control.setValueText("FIXED");
    EXPECT_EQ(control.getLook().textValue(slider), "FIXED");
    control.setValueText("");
    EXPECT_EQ(control.getLook().textValue(slider), juce::String(volume->stringFromValue(volume->maximum)));

    // Titles by the value's integer part; outside the list nothing.
    FakeHostProcessor host;
    FakeParameters p;
    SliderContainer modes(&p.mode, "mode", false, {"A", "B", "C"});
    modes.attach(host.state);
    const std::pair<float, const char*> titled[] = {{0.0f, "A"}, {2.0f, "C"}, {1.0f, "B"}, {4.0f, ""}};
    for (const auto& [value, text] : titled)
    {
        modes.getSlider().setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(modes.getLook().textValue(modes.getSlider()), text) << value;
    }
}

TEST(SliderContainer, ReversedFaderShowsItsMinimumAtTheTop)
{
    FakeHostProcessor host;
    FakeParameters p;
    SliderContainer reversed(&p.level, "level", true, {});
    reversed.attach(host.state);
    auto& slider = reversed.getSlider();
    EXPECT_DOUBLE_EQ(slider.proportionOfLengthToValue(0.0), 10.0);
    EXPECT_DOUBLE_EQ(slider.proportionOfLengthToValue(1.0), 0.0);
    EXPECT_NEAR(slider.valueToProportionOfLength(2.0), 0.8, 1e-6);
}

class SliderMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.hold(control, {0, 0, 60, 200});
        control.attach(host.state);
        control.delegate = &delegate;
        frame.enableMouse();
    }

    FakeHostProcessor host;
    FakeParameters p;
    TestFrame frame;
    SliderContainer control{&p.level, "level", false, {}};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};

// Each user edit is one gesture and one undo step: a drag, a wheel step, a double click.
TEST_F(SliderMouseTest, EveryEditIsOneGestureAndOneUndoStep)
{
    GestureRecorder recorder(host.parameter("Level"));
    auto& slider = control.getSlider();
    const float middle = 0.5f * static_cast<float>(slider.getWidth());

    mouse.press(slider, {middle, 100.0f});
    for (float y = 90.0f; y >= 20.0f; y -= 10.0f)
        mouse.drag(slider, {middle, y});
    mouse.release(slider, {middle, 20.0f});
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_GT(recorder.values.size(), 3u);
    const float dragged = host.plain("Level");
    EXPECT_GT(dragged, 2.0f);

    wheel(frame, slider, {middle, 50.0f}, -0.5f);
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    EXPECT_LT(host.plain("Level"), dragged);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);

    EXPECT_EQ(undoSteps(host.undoManager), 2);
    const float wheeled = host.plain("Level");
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), dragged);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    host.undoManager.redo();
    host.undoManager.redo();
    EXPECT_FLOAT_EQ(host.plain("Level"), wheeled);

    // The first click of a double click sets the value under the pointer, the second returns
    // it to the default; every step inside a gesture.
    GestureRecorder clicks(host.parameter("Level"));
    mouse.doubleClick(slider, {middle, 40.0f});
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    EXPECT_EQ(clicks.valuesOutsideGestures, 0);
    EXPECT_GE(clicks.begins, 2);
    EXPECT_EQ(clicks.begins, clicks.ends);
    host.undoManager.undo();
    EXPECT_GT(host.plain("Level"), 5.0f);
}

// A right click is reported once, on the slider or on the title, and never moves the value, even
// with a drag after an earlier left press.
TEST_F(SliderMouseTest, RightClicksAreReportedOnceAndMoveNothing)
{
    GestureRecorder recorder(host.parameter("Level"));
    auto& slider = control.getSlider();
    mouse.click(slider, {30.0f, 60.0f});
    const float before = host.plain("Level");
    const int gestures = recorder.begins;

    mouse.press(slider, {30.0f, 100.0f}, true);
    mouse.drag(slider, {30.0f, 10.0f});
    mouse.release(slider, {30.0f, 10.0f});
    mouse.click(control.titleLabel, {5.0f, 5.0f}, true);
    mouse.press(slider, {30.0f, 100.0f}, true);
    mouse.release(slider, {30.0f, 100.0f});
    mouse.press(slider, {30.0f, 100.0f}, true);
    mouse.release(slider, {30.0f, 100.0f});

    EXPECT_FLOAT_EQ(host.plain("Level"), before);
    EXPECT_EQ(recorder.begins, gestures);
    EXPECT_EQ(recorder.ends, gestures);
    ASSERT_EQ(delegate.reports.size(), 4u);
    for (const auto& report : delegate.reports)
    {
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0].name, "LEVEL");
        EXPECT_EQ(report[0].parameter, &p.level);
    }
}

// Integer and on/off parameters are written through their own ranges.
TEST(SliderContainer, IntegerAndOnOffParametersKeepTheirKinds)
{
    FakeHostProcessor host;
    FakeParameters p;
    TestFrame frame;
    SliderContainer mode(&p.mode, "mode", false, {}), onOff(&p.onOff, "switch", false, {});
    frame.hold(mode, {0, 0, 60, 200});
    frame.hold(onOff, {60, 0, 60, 200});
    mode.attach(host.state);
    onOff.attach(host.state);
    frame.enableMouse();
    Mouse mouse(frame);
    auto& modeSlider = mode.getSlider();
    mouse.press(modeSlider, {28.0f, 100.0f});
    mouse.drag(modeSlider, {28.0f, 2.0f});
    mouse.release(modeSlider, {28.0f, 2.0f});
    EXPECT_EQ(host.plain("Mode"), 4.0f);
    auto& switchSlider = onOff.getSlider();
    mouse.press(switchSlider, {28.0f, 100.0f});
    mouse.drag(switchSlider, {28.0f, 2.0f});
    mouse.release(switchSlider, {28.0f, 2.0f});
    EXPECT_EQ(host.plain("Switch"), 1.0f);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
}

// A change from another thread reaches the slider on the message thread only.
TEST(SliderContainer, FollowsChangesFromAnotherThread)
{
    FakeHostProcessor host;
    FakeParameters p;
    SliderContainer control(&p.level, "level", false, {});
    control.attach(host.state);
    dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(control.getSlider().getValue(), 2.0);
    auto& level = host.parameter("Level");
    std::thread([&] { level.setValueNotifyingHost(level.convertTo0to1(7.0f)); }).join();
    EXPECT_DOUBLE_EQ(control.getSlider().getValue(), 2.0);
    dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(control.getSlider().getValue(), 7.0);
}

// Live values: polled on the tick, handed to the look only when they change.
TEST(SliderContainer, ShowsTheEnginesModulatedValue)
{
    ProductFixture fixture;
    auto& kernel = *fixture.processor().kernel;
    Parameter* width = fixture.parameter("Osc1PulseWidth");
    Parameter* glide = fixture.parameter("Glide");
    ASSERT_TRUE(width != nullptr && glide != nullptr);

    SliderContainer still(glide, "glide", false, {});
    still.attach(fixture.state());
    EXPECT_FALSE(still.alwaysUpdate);
    still.update();
    EXPECT_FALSE(still.getLook().isModulated);

    TestFrame frame;
    SliderContainer control(width, "width", false, {});
    frame.hold(control, {0, 0, 60, 200});
    control.attach(fixture.state());
    EXPECT_TRUE(control.alwaysUpdate);

    const auto index = static_cast<std::size_t>(width->index);
    kernel.setFeedback(index, 0.8f);
    kernel.modulatedFlags[index]->store(true);
    control.update();
    EXPECT_TRUE(control.getLook().isModulated);
    EXPECT_FLOAT_EQ(control.getLook().modulatedValue, 0.8f);

    // Unchanged value: the look keeps its drawn paths.
    paint(control);
    ASSERT_FALSE(control.getLook().valuePath.isEmpty());
    control.update();
    EXPECT_FALSE(control.getLook().valuePath.isEmpty());
    // A flag change alone waits for the next value.
    kernel.modulatedFlags[index]->store(false);
    control.update();
    EXPECT_TRUE(control.getLook().isModulated);
    kernel.setFeedback(index, 0.7f);
    control.update();
    EXPECT_FALSE(control.getLook().isModulated);
    EXPECT_TRUE(control.getLook().valuePath.isEmpty());
}

// Pixels at two editor sizes: the bar in the main colour, the modulation bar darker, the value
// text in white; grey halves the fill.
TEST(SliderContainer, PaintsBarModulationAndGrey)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float a = unitOf(height);
        FakeHostProcessor host;
        FakeParameters p;
        TestFrame frame(height);
        SliderContainer control(&p.level, "level", false, {});
        const int w = static_cast<int>(40.0f * a), h = static_cast<int>(90.0f * a);
        frame.hold(control, {0, 0, w, h});
        control.attach(host.state);
        control.setMainColor(Varnik::orange);
        control.getSlider().setValue(10.0, juce::sendNotificationSync);
        auto image = paint(control);
        const auto s = control.getSlider().getBounds();
        // Upper half of the bar: solid main colour, away from the text at the top.
        const juce::Rectangle<int> upperLeft(s.getX() + 3, s.getY() + s.getHeight() / 4, s.getWidth() / 5,
                                             s.getHeight() / 10);
        EXPECT_GT(shareOf(image, upperLeft, Varnik::orange, 6), 0.9f);

        control.getSlider().setValue(5.0, juce::sendNotificationSync);
        control.getLook().setModulatedValue(1.0f, true); // modulated up to the maximum
        image = paint(control);
        const juce::Rectangle<int> modulation(s.getCentreX(), s.getY() + s.getHeight() / 8, 1, s.getHeight() / 8);
        EXPECT_GT(shareOf(image, modulation, Varnik::orange.darker(1.0f), 20), 0.5f);

        control.setIsGrey(true);
        control.getSlider().setValue(10.0, juce::sendNotificationSync);
        image = paint(control);
        EXPECT_EQ(shareOf(image, upperLeft, Varnik::orange, 6), 0.0f);
        EXPECT_GT(shareOf(image, upperLeft, Varnik::orange.withAlpha(0.4f), 12), 0.9f);
    }
}

static const bool faderSheet = ControlsSheet::add(
    {"fader", 26.0f, 90.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<SliderContainer>(fixture.parameter("Osc1SquareGain"), "Square", false,
                                                          std::vector<std::string>{});
         control->attach(fixture.state());
         control->setMainColor(Varnik::orange);
         control->getSlider().setValue(-12.0, juce::sendNotificationSync);
         control->getLook().setModulatedValue(0.4f, true);
         return control;
     }});
