/*
 * Tests the rotary knob controls against a real product fixture: the activity dot, mouse drags,
 * and what is painted. For the dot, a value written to a kernel feedback slot is taken by the
 * knob's update(), which sets the activity that the next paint turns into opacity. The other tests
 * set the slider or send mouse events, then read the host parameter, the painted pixels or the
 * look's path. A knob is placed in a frame and attached to the state before it is used. The
 * entries at the end register sample knobs for the controls sheet.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DSPKernel.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Knob/KnobContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Gives null both when no entry has the name and when the first match is not a ParameterUI, so
// callers have to check before use.
ParameterUI* displayOnly(ProductFixture& fixture, const std::string& name)
{
    for (auto* entry : fixture.processor().getParameters()->items)
        if (entry != nullptr && entry->name == name)
            return dynamic_cast<ParameterUI*>(entry);
    return nullptr;
}

// True when a pixel of the column [y - 1, y + 1] at x has the colour's hue (alpha ignored:
// thin strokes are anti-aliased).
bool columnShows(const juce::Image& image, juce::Point<int> at, juce::Colour colour)
{
    // Three rows absorb the rounding of a computed radius to whole pixels.
    for (int dy = -1; dy <= 1; ++dy)
    {
        const auto pixel = image.getPixelAt(at.x, at.y + dy);
        // Fainter pixels are skipped; for the rest the alpha is set to full so that only the
        // colour itself is compared.
        if (pixel.getAlpha() > 100 && near(pixel.withAlpha(1.0f), colour, 12))
            return true;
    }
    return false;
}

// Share of the pixels of `area` drawn in white at some opacity.
float whiteShare(const juce::Image& image, juce::Rectangle<int> area)
{
    // The area must not be empty, because the count is divided by its number of pixels.
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            hits += p.getAlpha() > 60 && p.getRed() > 220 && p.getGreen() > 220 && p.getBlue() > 220 ? 1 : 0;
        }
    return static_cast<float>(hits) / static_cast<float>(area.getWidth() * area.getHeight());
}

// Points of a path, in order.
std::vector<juce::Point<float>> pathPoints(const juce::Path& path)
{
    // Meant for paths made of starts and lines. For a curve, x1 and y1 would be a control point,
    // not a point on the outline.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i(path); i.next();)
        points.emplace_back(i.x1, i.y1);
    return points;
}

// Holds a knob for the LFO rate whose dot listens to the LFO meter. Tests write to slot in place
// of the kernel, then call update() on the knob by hand, so each tick is under their control.
class KnobDotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rate = fixture.parameter("LfoFreeRate");
        meter = displayOnly(fixture, "LfoMeter");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers unchecked.
        ASSERT_TRUE(rate != nullptr && meter != nullptr);
        knob = std::make_unique<KnobContainer>(rate, meter, "rate", false, std::vector<std::string>{});
        frame.hold(*knob, {0, 0, 60, 80});
        knob->attach(fixture.state());
        // The meter's parameter index picks its feedback slot in the kernel.
        slot = fixture.processor().kernel->feedbackSlots[static_cast<std::size_t>(meter->index)];
    }

    // Members are destroyed in reverse order: the knob goes first, while the frame it sits in and
    // the product it is attached to still exist.
    ProductFixture fixture;
    Parameter* rate = nullptr;
    ParameterUI* meter = nullptr;
    TestFrame frame;
    std::unique_ptr<KnobContainer> knob;
    std::atomic<float>* slot = nullptr;
};
} // namespace

// A pulse shows once: the knob takes it and leaves 0; then it fades over six ticks.
TEST_F(KnobDotTest, PulseIsTakenOnceAndFades)
{
    // Knob and kernel must share the same atomic, or the writes below would never reach the knob.
    ASSERT_EQ(knob->activityValue.valuePointer(), slot);
    slot->store(1.0f);
    // The first update shows the pulse at full strength and resets the slot; fading starts with
    // the next one.
    knob->update();
    EXPECT_EQ(knob->activity, 1.0f);
    EXPECT_EQ(slot->load(), 0.0f);
    // Six partly lit levels, then 0 on the seventh update.
    const float fades[] = {0.96f, 0.890f, 0.775f, 0.608f, 0.395f, 0.160f, 0.0f};
    for (const float expected : fades)
    {
        knob->update();
        EXPECT_NEAR(knob->activity, expected, 0.002f);
    }
    // Idle and negative slots change nothing.
    slot->store(-0.3f);
    // Only a positive value is taken: a negative one is neither shown nor reset to 0.
    knob->update();
    EXPECT_EQ(knob->activity, 0.0f);
    EXPECT_EQ(slot->load(), -0.3f);
}

// A pulse of 0.5 lights the dot at opacity 0.7; idle it shows at 0.4.
TEST_F(KnobDotTest, DotOpacityFollowsTheActivity)
{
    knob->setMainColor(Varnik::green);
    const auto dot = knob->getDotBounds();
    // Samples just the 2 by 2 pixels in the middle, away from the anti-aliased rim.
    const juce::Rectangle<int> centre(static_cast<int>(dot.getCentreX()) - 1, static_cast<int>(dot.getCentreY()) - 1, 2, 2);
    ASSERT_GT(dot.getWidth(), 2.0f);
    auto image = paint(*knob);
    EXPECT_GT(shareOf(image, centre, Varnik::green.withAlpha(0.4f), 4), 0.9f);
    slot->store(0.5f);
    // One update only, since a second would already fade the level. The expected opacity is 0.4 +
    // 0.6 x 0.5 = 0.7.
    knob->update();
    image = paint(*knob);
    EXPECT_GT(shareOf(image, centre, Varnik::green.withAlpha(0.7f), 4), 0.9f);
}

TEST(KnobContainer, WithoutActivityParameterThereIsNoDot)
{
    ProductFixture fixture;
    TestFrame frame;
    // This constructor takes no meter, so attaching finds no slot and update() has to cope without
    // one.
    KnobContainer knob(fixture.parameter("LfoFreeRate"), "rate", false, {});
    frame.hold(knob, {0, 0, 60, 80});
    knob.attach(fixture.state());
    EXPECT_FALSE(knob.activityValue.exists());
    knob.update();
    EXPECT_EQ(knob.activity, 0.0f);
    EXPECT_EQ(knob.getSlider().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
}

// Drags turn the knob in one undo step and one gesture; a right click is reported and moves
// nothing.
TEST(KnobContainer, DragsAndRightClicks)
{
    ProductFixture fixture;
    Parameter* drive = fixture.parameter("PreFilterDrive");
    TestFrame frame;
    KnobContainer knob(drive, "drive", false, {});
    frame.hold(knob, {0, 0, 60, 80});
    knob.attach(fixture.state());
    RecordingDelegate delegate;
    knob.delegate = &delegate;
    frame.enableMouse();
    Mouse mouse(frame);
    auto& host = *fixture.state().getParameter("PreFilterDrive");
    GestureRecorder recorder(host);
    const float before = host.getValue();
    auto& slider = knob.getSlider();
    const juce::Point<float> centre(30.0f, 30.0f);
    mouse.press(slider, centre);
    // Eight steps of 5 pixels upwards; y grows downwards, so the distance is subtracted, and
    // dragging up raises the value.
    for (float dy = 5.0f; dy <= 40.0f; dy += 5.0f)
        mouse.drag(slider, centre - juce::Point<float>(0.0f, dy));
    mouse.release(slider, centre - juce::Point<float>(0.0f, 40.0f));
    EXPECT_GT(host.getValue(), before);
    // Eight drag events still have to form one gesture, opened by the press and closed by the
    // release.
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    // Guards the dereference in the next check.
    ASSERT_NE(fixture.state().undoManager, nullptr);
    EXPECT_EQ(undoSteps(*fixture.state().undoManager), 1);

    const float turned = host.getValue();
    mouse.press(slider, centre, true);
    // Moves 30 pixels down, which would lower the value if a right click could turn the knob.
    mouse.drag(slider, centre + juce::Point<float>(0.0f, 30.0f));
    mouse.release(slider, centre + juce::Point<float>(0.0f, 30.0f));
    EXPECT_EQ(host.getValue(), turned);
    // Both sizes are asserted first, since the checks below index into the reports.
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 1u);
    // The knob was given the title "drive"; the report carries it in capitals.
    EXPECT_EQ(delegate.reports[0][0].name, "DRIVE");
    EXPECT_EQ(delegate.reports[0][0].parameter, drive);
}

// Ring in the main colour at two sizes; the modulation arc darker, outside the ring.
TEST(KnobContainer, PaintsRingAndModulationArc)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight})
    {
        SCOPED_TRACE(height);
        ProductFixture fixture;
        TestFrame frame(height);
        KnobContainer knob(fixture.parameter("PreFilterDrive"), "drive", false, {});
        // Scales the knob with the editor: 40 units at a height of 360, so 80 pixels at 720. The
        // label's height is added below, which leaves the square for the dial.
        const int size = static_cast<int>(height / 360.0f * 40.0f);
        frame.hold(knob, {0, 0, size, size + static_cast<int>(knob.getLabelHeight())});
        knob.attach(fixture.state());
        knob.setMainColor(Varnik::mauve);
        auto& slider = knob.getSlider();
        // The synchronous notification updates the knob's listeners before the call returns, so
        // the paint below already sees the minimum.
        slider.setValue(slider.getMinimum(), juce::sendNotificationSync);
        knob.getLook().setModulatedValue(1.0f, true);
        const auto image = paint(knob);
        const auto s = slider.getBounds().toFloat();
        // Half the shorter side, rounded down, is the outer radius from which both strokes are
        // measured inwards.
        const float r0 = std::floor(std::min(s.getWidth(), s.getHeight()) / 2.0f);
        const float vm = frame.metrics.getVerticalMargin();
        // The ring at twelve o'clock, and the modulation arc (value at the minimum, modulated to
        // the maximum: it covers the whole turn) just outside it.
        const auto top = [&](float radius) {
            return juce::Point<int>(static_cast<int>(s.getCentreX()), static_cast<int>(s.getCentreY() - radius));
        };
        // With r0 = 40 and a margin of 5, the ring is probed at radius 35 and the arc at 38.
        const auto ring = top(r0 - vm);
        const auto arc = top(r0 - 0.4f * vm);
        EXPECT_TRUE(columnShows(image, ring, Varnik::mauve));
        EXPECT_TRUE(columnShows(image, arc, Varnik::mauve.darker(1.0f)));
        // The darker arc must not cover the ring.
        EXPECT_FALSE(columnShows(image, ring, Varnik::mauve.darker(1.0f)));
        // The centre shows the value text in white.
        const juce::Rectangle<int> text(static_cast<int>(s.getX() + 0.25f * s.getWidth()),
                                        static_cast<int>(s.getCentreY() - 4.0f), static_cast<int>(0.5f * s.getWidth()), 8);
        // Glyph strokes are thin, so a small share is enough: in an area of 40 by 8, more than 6.4
        // of the 320 pixels.
        EXPECT_GT(whiteShare(image, text), 0.02f);
    }
}

// The waveform knob draws the selected wave instead of the value: a sine at 0, a narrow pulse
// at 1.
TEST(WaveformKnobContainer, DrawsTheSelectedWave)
{
    ProductFixture fixture;
    TestFrame frame;
    WaveformKnobContainer knob(fixture.parameter("Osc2Waveform"), "wave", false, "waveform|sin|tri|saw|sqr|duty");
    frame.hold(knob, {0, 0, 80, 100});
    knob.attach(fixture.state());
    EXPECT_TRUE(knob.getLook().hasImage);
    auto& slider = knob.getSlider();
    const float h = static_cast<float>(slider.getHeight());

    slider.setValue(0.0, juce::sendNotificationSync);
    // Painted for its side effect: the wave's path is read from the look afterwards, so each new
    // value needs a paint before the path is checked.
    paint(knob);
    auto points = pathPoints(knob.getLook().imagePath);
    // 41 points make 40 equal steps, which puts a quarter of the period at point 10.
    ASSERT_EQ(points.size(), 41u);
    EXPECT_NEAR(points[0].y, 0.5f * h, 0.01f);
    EXPECT_NEAR(points[10].y, 0.5f * h - 0.16f * h, 0.01f); // a quarter period up

    slider.setValue(1.0, juce::sendNotificationSync);
    paint(knob);
    points = pathPoints(knob.getLook().imagePath);
    ASSERT_EQ(points.size(), 41u);
    // The pulse falls at 15 % of 40 steps, which is point 6. The checks take the points on either
    // side, 5 and 7, and leave the edge itself alone.
    EXPECT_NEAR(points[5].y, 0.5f * h - 0.16f * h, 0.01f);  // high for the first 15 %
    EXPECT_NEAR(points[7].y, 0.5f * h + 0.16f * h, 0.01f);  // low after
}

// Registered during static initialization; the lambda runs later, when the sheet asks for the
// control and supplies a fixture.
static const bool knobSheet = ControlsSheet::add(
    {"knob", 40.0f, 50.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<KnobContainer>(fixture.parameter("PreFilterDrive"), "Drive", false,
                                                        std::vector<std::string>{});
         control->attach(fixture.state());
         control->setMainColor(Varnik::red);
         // The value at 0.35 of the maximum and the modulated value at 0.6 differ, so the sample
         // has a modulation arc to show.
         control->getSlider().setValue(0.35 * control->getSlider().getMaximum(), juce::sendNotificationSync);
         control->getLook().setModulatedValue(0.6f, true);
         return control;
     }});

static const bool knobDotSheet = ControlsSheet::add(
    {"knob with dot", 40.0f, 50.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         ParameterUI* meter = displayOnly(fixture, "LfoMeter");
         auto control = std::make_unique<KnobContainer>(fixture.parameter("LfoFreeRate"), meter, "Rate", false,
                                                        std::vector<std::string>{});
         control->attach(fixture.state());
         control->setMainColor(Varnik::green);
         // Feeds a full pulse through the kernel, then updates once so that the dot is painted at
         // its brightest.
         fixture.processor().kernel->setFeedback(static_cast<unsigned long>(meter->index), 1.0f);
         control->update();
         return control;
     }});

static const bool waveformKnobSheet = ControlsSheet::add(
    {"waveform knob", 40.0f, 50.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<WaveformKnobContainer>(fixture.parameter("Osc2Waveform"), "Waveform", false,
                                                                "waveform|sin|tri|saw|sqr|duty");
         control->attach(fixture.state());
         control->setMainColor(Varnik::yellow);
         // A value between the two ends that the waveform test checks.
         control->getSlider().setValue(0.3, juce::sendNotificationSync);
         return control;
     }});
