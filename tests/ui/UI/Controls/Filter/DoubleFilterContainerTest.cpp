/*
 * Exercises the double filter control from both ends: parameter writes from the host must reach
 * the view, and mouse gestures on the view must come back as parameter values and undo steps. The
 * fixture wires parameters, host, window frame and control together once per test; the two plain
 * TESTs build their own because they need values set before attach or smaller parameter groups. A
 * write marks the view dirty and control.update() takes the change over, so tests call update()
 * before they read handle positions or paint. Curves are checked by turning path points back into
 * dB. A sample for the controls sheet is registered at the end.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../PadsTestHost.h"
#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/Filter/DoubleFilterContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Two filters' parameters: cutoffs 20..20000 Hz, resonances ±24 dB, gains ±12 dB, switches.
struct FilterParameters
{
    // The third number is the starting value. Several tests rely on these: the cutoffs differ
    // (1000 and 200 Hz), so the handles lie apart, and both resonances are 0 dB, so both handles
    // start at half height.
    Parameter cutoff1{0, "Cutoff1", 20.0f, 20000.0f, 1000.0f, UnitHertz, {}, 1.0f};
    Parameter res1{1, "Res1", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f};
    Parameter gain1{2, "Gain1", -12.0f, 12.0f, 0.0f, UnitDecibels, {}, 1.0f};
    Parameter switch1{3, "Switch1", 0.0f, 1.0f, 1.0f, UnitOnOff, {FlagStepped}, 1.0f};
    Parameter cutoff2{4, "Cutoff2", 20.0f, 20000.0f, 200.0f, UnitHertz, {}, 1.0f};
    Parameter res2{5, "Res2", -24.0f, 24.0f, 0.0f, UnitDecibels, {}, 1.0f};
    Parameter gain2{6, "Gain2", -12.0f, 12.0f, 0.0f, UnitDecibels, {}, 1.0f};
    Parameter switch2{7, "Switch2", 0.0f, 1.0f, 1.0f, UnitOnOff, {FlagStepped}, 1.0f};

    // Hands out addresses inside this object, so it has to outlive the host and the control and
    // must stay where it is. The order is the order of the view's eight parameter slots.
    std::vector<const Parameter*> all() const
    {
        return {&cutoff1, &res1, &gain1, &switch1, &cutoff2, &res2, &gain2, &switch2};
    }
    // A group's order is cutoff, resonance, gain, switch. A missing parameter in the middle has to
    // be given as nullptr to keep the switch in its place.
    FilterParameterGroup first() { return {&cutoff1, &res1, &gain1, &switch1}; }
    FilterParameterGroup second() { return {&cutoff2, &res2, &gain2, &switch2}; }
};

std::vector<juce::Point<float>> doubleViewPoints(const juce::Path& path)
{
    // closePath carries no coordinates and is skipped. For a curve segment x1 and y1 would be a
    // control point, so the helper suits paths made of moves and straight lines.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i(path); i.next();)
        if (i.elementType != juce::Path::Iterator::closePath)
            points.emplace_back(i.x1, i.y1);
    return points;
}

// The level in dB a curve point stands for.
float doubleViewLevelAt(const DoubleFilterView& view, juce::Point<float> point)
{
    // The view's height spans 48 dB with y growing downwards, so y = 0 is +24 dB and y = h is -24
    // dB. With h = 192 a dB takes 4 pixels, and y = 48 gives 144 / 4 - 24 = 12 dB.
    const float h = static_cast<float>(view.getHeight());
    return (h - point.y) / (h / 48.0f) - 24.0f;
}

class DoubleFilterTest : public ::testing::Test
{
protected:
    // The control gets its size first, then its parameters, and update() takes the attached values
    // over, so each test starts with a laid-out view that matches the host.
    void SetUp() override
    {
        frame.hold(control, {0, 0, 300, 200});
        control.attach(host.state);
        control.delegate = &delegate;
        control.update();
        frame.enableMouse();
    }

    DoubleFilterView& view() { return *control.view; }

    // Members are built in this order and destroyed in reverse: host and control keep addresses
    // from p, and the control is attached to the host's state, so both p and host have to be
    // declared before the control.
    FilterParameters p;
    ParameterHost host{p.all()};
    TestFrame frame;
    DoubleFilterContainer control{p.first(), p.second(), "Filters"};
    RecordingDelegate delegate;
    Mouse mouse{frame};
};
} // namespace

TEST_F(DoubleFilterTest, AttachBindsBothFiltersListensToEveryParameterAndReadsTheSwitches)
{
    // Listed in slot order, four per filter, because the loop below compares slot i with ids[i].
    const char* ids[] = {"Cutoff1", "Res1", "Gain1", "Switch1", "Cutoff2", "Res2", "Gain2", "Switch2"};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(view().hostParameters[i], &host.parameter(ids[i])) << ids[i];
    ASSERT_NE(view().button1, nullptr);
    ASSERT_NE(view().button2, nullptr);
    EXPECT_EQ(view().button1->buttonLook.onText, "LP");
    EXPECT_EQ(view().button1->buttonLook.offText, "LP");
    EXPECT_EQ(view().button2->buttonLook.onText, "HP");
    EXPECT_FALSE(view().button1->displayTitle);
    EXPECT_TRUE(view().isOn(0));
    EXPECT_TRUE(view().isOn(1));
    EXPECT_EQ(view().getType(0), BiquadFilterType::lowPass);
    EXPECT_EQ(view().getType(1), BiquadFilterType::highPass);
    // No kernel behind this host: no live values.
    for (const auto* source : view().liveSources)
        EXPECT_EQ(source, nullptr);

    // Every parameter reaches the view from any thread; it only marks the view.
    for (const char* id : ids)
    {
        // Clears the mark left by the previous parameter; otherwise one working listener would
        // make the check pass for all that follow.
        control.update();
        ASSERT_FALSE(view().isDirty.load());
        auto& parameter = host.parameter(id);
        // The value is normalised, 0 to 1. Joining first makes sure the write has finished before
        // the flag is read.
        std::thread([&] { parameter.setValueNotifyingHost(0.3f); }).join();
        EXPECT_TRUE(view().isDirty.load()) << id;
    }
    control.update();
    EXPECT_FALSE(view().isDirty.load());
    // A switch at 0.3 counts as on once attached (any value but 0).
    EXPECT_TRUE(view().isOn(0));
    // The switch state is read back with no update() in between.
    host.set("Switch2", 0.0f);
    EXPECT_FALSE(view().isOn(1));
}

// At attach time a switch counts as on from 0.5.
TEST(DoubleFilterContainer, SwitchesAtAttachCountFromOneHalf)
{
    FilterParameters p;
    ParameterHost host(p.all());
    // Both values are in place before attach and sit on either side of the limit. 0.49 arriving
    // after attach would count as on, as 0.3 does in the test above.
    host.set("Switch1", 0.5f);
    host.set("Switch2", 0.49f);
    DoubleFilterContainer control(p.first(), p.second(), "f");
    control.attach(host.state);
    EXPECT_TRUE(control.view->isOn(0));
    EXPECT_FALSE(control.view->isOn(1));
}

// Frequencies and resonances only: four listeners, no switches, no gains; the right click still
// reports both frequencies, the second filter's first. Destroying an unattached control is safe.
TEST(DoubleFilterContainer, FrequencyAndResonanceOnly)
{
    FilterParameters p;
    ParameterHost host(p.all());
    {
        DoubleFilterContainer unattached({&p.cutoff1, &p.res1}, {&p.cutoff2, &p.res2}, "f");
    }
    TestFrame frame;
    // The groups end after the resonance, so the gain and switch slots stay null and no buttons
    // are created.
    DoubleFilterContainer control({&p.cutoff1, &p.res1}, {&p.cutoff2, &p.res2}, "f");
    frame.hold(control, {0, 0, 300, 200});
    control.attach(host.state);
    RecordingDelegate delegate;
    control.delegate = &delegate;
    EXPECT_EQ(control.view->button1, nullptr);
    EXPECT_EQ(control.view->button2, nullptr);
    for (auto slot : {DoubleFilterView::gain1, DoubleFilterView::state1, DoubleFilterView::gain2,
                      DoubleFilterView::state2})
        EXPECT_EQ(control.view->hostParameters[static_cast<std::size_t>(slot)], nullptr);
    // The host still holds all eight parameters, so these are real value changes; an unmarked view
    // shows that nothing listens to them.
    for (const char* id : {"Gain1", "Switch1", "Gain2", "Switch2"})
    {
        control.update();
        host.set(id, 0.7f);
        EXPECT_FALSE(control.view->isDirty.load()) << id;
    }
    for (const char* id : {"Cutoff1", "Res1", "Cutoff2", "Res2"})
    {
        control.update();
        // 5.0 is below the cutoffs' minimum of 20 Hz, but the exact result does not matter here:
        // the value just has to move away from 1000, 200 or 0.
        host.set(id, 5.0f);
        EXPECT_TRUE(control.view->isDirty.load()) << id;
    }
    // Without switches both filters stay as the owner sets them.
    EXPECT_FALSE(control.view->isOn(0));
    control.setCurrentState(0, true);
    EXPECT_TRUE(control.view->isOn(0));
    EXPECT_FALSE(control.view->isOn(1));

    frame.enableMouse();
    Mouse mouse(frame);
    // The last argument makes it a right click. Title and view each send one report, and both
    // reports have the same content.
    mouse.click(control.titleLabel, {3.0f, 3.0f}, true);
    mouse.click(*control.view, {150.0f, 80.0f}, true);
    ASSERT_EQ(delegate.reports.size(), 2u);
    for (const auto& report : delegate.reports)
    {
        ASSERT_EQ(report.size(), 2u);
        EXPECT_EQ(report[0].name, "CUTOFF2");
        EXPECT_EQ(report[0].parameter, &p.cutoff2);
        EXPECT_EQ(report[1].name, "CUTOFF1");
        EXPECT_EQ(report[1].parameter, &p.cutoff1);
    }
    // Neither the host's writes nor the right clicks may leave an undo step.
    EXPECT_FALSE(host.undoManager.canUndo());
}

// Both filters off: a flat line at 0 dB. Two identical filters draw twice the level of one (the
// magnitudes multiply), levels below -24 dB lie on the bottom edge, and a filter's type only
// changes its own share.
TEST_F(DoubleFilterTest, ResponseOfTheFiltersInSeries)
{
    auto& v = view();
    const float h = static_cast<float>(v.getHeight());
    // States and type stay in the view between calls, so each call sets them afresh. The first
    // filter keeps the low-pass type from attach. Cutoff, resonance and gain are passed in
    // directly, which makes the curve independent of the host's values.
    const auto curve = [&](bool first, bool second, BiquadFilterType type2) {
        v.setCurrentState(0, first);
        v.setCurrentState(1, second);
        v.setType(1, type2);
        return doubleViewPoints(v.drawFilterPath(2000.0f, 6.0f, 0.0f, 2000.0f, 6.0f, 0.0f,
                                                 DoubleFilterView::frequencyScale, DoubleFilterView::highestEvaluated,
                                                 DoubleFilterView::highestFrequency));
    };
    const auto flat = curve(false, false, BiquadFilterType::lowPass);
    // The path has two points more than the view has pixels across. The loop leaves out the first
    // and the last one.
    ASSERT_EQ(flat.size(), static_cast<std::size_t>(v.getWidth()) + 2);
    for (std::size_t i = 1; i + 1 < flat.size(); ++i)
    {
        EXPECT_NEAR(doubleViewLevelAt(v, flat[i]), 0.0f, 1e-3f) << i;
    }

    const auto one = curve(true, false, BiquadFilterType::lowPass);
    const auto two = curve(true, true, BiquadFilterType::lowPass);
    ASSERT_EQ(one.size(), two.size());
    int compared = 0, clampedAtBottom = 0;
    for (std::size_t i = 1; i + 2 < one.size(); ++i)
    {
        const float single = doubleViewLevelAt(v, one[i]);
        // Doubling has to stay inside the ±24 dB scale to be measurable: -10 dB becomes -20 dB,
        // but -13 dB would become -26 dB and be held at the edge.
        if (std::abs(single) < 11.0f)
        {
            EXPECT_NEAR(doubleViewLevelAt(v, two[i]), 2.0f * single, 0.05f) << i;
            ++compared;
        }
        EXPECT_LE(two[i].y, h + 1e-3f);
        // Exact comparison is intended, as a clamped point lies on h itself.
        clampedAtBottom += two[i].y == h ? 1 : 0;
    }
    // The two counts keep the loop from passing without having compared or clamped anything.
    EXPECT_GT(compared, 50);
    EXPECT_GT(clampedAtBottom, 5);

    // The second filter as a high-pass at the same cutoff: the low end drops, the first filter's
    // share stays a low-pass.
    const auto mixed = curve(true, true, BiquadFilterType::highPass);
    // Index 2 is near the left edge, the low end. As the scale stops at -24 dB, a drop of more
    // than 20 dB can show only while the single low-pass is above -4 dB there.
    EXPECT_LT(doubleViewLevelAt(v, mixed[2]), doubleViewLevelAt(v, one[2]) - 20.0f);
    EXPECT_EQ(v.getType(0), BiquadFilterType::lowPass);
}

TEST_F(DoubleFilterTest, DragNearAHandleMovesThatFilterInOneUndoStep)
{
    auto& v = view();
    GestureRecorder cutoff(host.parameter("Cutoff1")), res(host.parameter("Res1"));
    // The press lands about a pixel from the first handle while the second is far off at 200 Hz,
    // so the first filter is picked.
    const auto handle1 = v.getHandlePosition(0).toFloat();
    mouse.press(v, handle1 + juce::Point<float>(1.0f, 1.0f));
    ASSERT_TRUE(v.isDragging);
    EXPECT_TRUE(v.dragsFirst);
    const int px = v.getWidth() / 2, py = v.getHeight() / 4;
    mouse.drag(v, {static_cast<float>(px), static_cast<float>(py)});
    mouse.release(v, {static_cast<float>(px), static_cast<float>(py)});
    // The expected values use the same whole pixels as the drag, so rounding of px and py cancels
    // out. A quarter of the height from the top gives ny = 0.75 and -24 + 36 = 12 dB.
    const float nx = static_cast<float>(px) / static_cast<float>(v.getWidth());
    const float ny = 1.0f - static_cast<float>(py) / static_cast<float>(v.getHeight());
    // The horizontal axis is linear in notes, not in Hz: the middle of 20 to 20000 Hz is about 632
    // Hz.
    const float low = noteFromFrequency(20.0f), high = noteFromFrequency(20000.0f);
    EXPECT_NEAR(host.plain("Cutoff1"), frequencyFromNote(low + nx * (high - low)), 0.5f);
    EXPECT_NEAR(host.plain("Res1"), -24.0f + ny * 48.0f, 1e-3f);
    EXPECT_FLOAT_EQ(host.plain("Cutoff2"), 200.0f);
    EXPECT_FLOAT_EQ(host.plain("Res2"), 0.0f);
    for (const auto* r : {&cutoff, &res})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    // One gesture writes two parameters but counts as one step, so a single undo has to bring both
    // back.
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Cutoff1"), 1000.0f);
    EXPECT_FLOAT_EQ(host.plain("Res1"), 0.0f);
}

// Equal distances go to the second filter; with both filters off nothing is dragged.
TEST_F(DoubleFilterTest, TiesDragTheSecondFilterAndSwitchedOffFiltersStay)
{
    auto& v = view();
    // With equal cutoffs and both resonances at 0 dB the handles coincide, so any press is equally
    // far from both.
    host.set("Cutoff2", 1000.0f);
    control.update();
    ASSERT_EQ(v.getHandlePosition(0), v.getHandlePosition(1));
    mouse.press(v, v.getHandlePosition(0).toFloat() + juce::Point<float>(3.0f, -2.0f));
    EXPECT_FALSE(v.dragsFirst);
    mouse.release(v, v.getHandlePosition(0).toFloat());
    EXPECT_FLOAT_EQ(host.plain("Cutoff1"), 1000.0f);
    // No drag comes between press and release, yet the cutoff has changed.
    EXPECT_NE(host.plain("Cutoff2"), 1000.0f);

    // Drops the step left by the gesture above, so that canUndo() at the end speaks for the second
    // gesture alone.
    host.undoManager.clearUndoHistory();
    host.set("Switch1", 0.0f);
    host.set("Switch2", 0.0f);
    // The first half moved Cutoff2 to a value that depends on the layout, so the comparison needs
    // the current values.
    const float before[2] = {host.plain("Cutoff1"), host.plain("Cutoff2")};
    mouse.press(v, {10.0f, 10.0f});
    EXPECT_FALSE(v.isDragging);
    mouse.drag(v, {100.0f, 50.0f});
    mouse.release(v, {100.0f, 50.0f});
    EXPECT_FLOAT_EQ(host.plain("Cutoff1"), before[0]);
    EXPECT_FLOAT_EQ(host.plain("Cutoff2"), before[1]);
    EXPECT_FALSE(host.undoManager.canUndo());
}

// A peak filter's handle sits at its gain, and a vertical drag writes the gain over the
// resonance's range (±24 here, the gain's own being ±12).
TEST_F(DoubleFilterTest, PeakFilterDragsItsGainOverTheResonanceRange)
{
    auto& v = view();
    control.setType(0, BiquadFilterType::peak);
    // With the second filter off the press can pick only the first, and the second has no handle
    // to draw.
    host.set("Switch2", 0.0f);
    control.update();
    // Gives ny = 0.625 and so -24 + 30 = 6 dB. Over the gain's own range the same spot would be 3
    // dB, so the two scalings can be told apart, and 6 dB is still within ±12.
    const int py = static_cast<int>(std::lround(0.375 * v.getHeight()));
    mouse.press(v, v.getHandlePosition(0).toFloat());
    mouse.drag(v, {100.0f, static_cast<float>(py)});
    mouse.release(v, {100.0f, static_cast<float>(py)});
    const float ny = 1.0f - static_cast<float>(py) / static_cast<float>(v.getHeight());
    EXPECT_NEAR(host.plain("Gain1"), -24.0f + ny * 48.0f, 1e-3f);
    EXPECT_FLOAT_EQ(host.plain("Res1"), 0.0f);

    // The handle is drawn at the gain.
    control.update();
    (void)paint(control);
    // The handle paths are read after paint(), which is called here for that and not for its
    // image.
    const auto bounds = v.handlePath1.getBounds();
    EXPECT_NEAR(bounds.getCentreY(), v.locationForDBValue(host.plain("Gain1")), 0.5f);
    EXPECT_TRUE(v.handlePath2.isEmpty());
}

// Handles in their colours at their places, white outlines and the labels' texts; switched off,
// no handles and grey labels.
TEST_F(DoubleFilterTest, PaintsHandlesLabelsAndTheFaintFillWhenOff)
{
    auto& v = view();
    control.setMainColor(Varnik::blue);
    control.update();
    auto image = paint(control);
    EXPECT_EQ(v.label1.getText(), "1000 Hz\n0.0 dB");
    EXPECT_EQ(v.label2.getText(), "200 Hz\n0.0 dB");
    EXPECT_EQ(v.label1.findColour(juce::Label::textColourId), juce::Colours::white);
    // The paths are in the view's coordinates, the image in the control's, so pixel lookups need
    // the view's position added.
    const auto offset = v.getPosition().toFloat();
    for (int filter = 0; filter < 2; ++filter)
    {
        const auto& path = filter == 0 ? v.handlePath1 : v.handlePath2;
        ASSERT_FALSE(path.isEmpty());
        const auto centre = path.getBounds().getCentre() + offset;
        const auto colour = filter == 0 ? Varnik::blue.brighter(0.2f) : Varnik::blue.darker(0.2f);
        EXPECT_TRUE(near(image.getPixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y)), colour, 8))
            << filter;
        EXPECT_NEAR(centre.x - offset.x, v.locationForFrequencyValue(filter == 0 ? 1000.0f : 200.0f), 0.5f);
        EXPECT_NEAR(centre.y - offset.y, 0.5f * static_cast<float>(v.getHeight()), 0.5f);
    }

    host.set("Switch1", 0.0f);
    host.set("Switch2", 0.0f);
    control.update();
    image = paint(control);
    EXPECT_TRUE(v.handlePath1.isEmpty());
    EXPECT_TRUE(v.handlePath2.isEmpty());
    EXPECT_EQ(v.label1.findColour(juce::Label::textColourId), juce::Colours::grey);
    EXPECT_EQ(v.label2.findColour(juce::Label::textColourId), juce::Colours::grey);
    // Below the flat 0 dB line: the fill fades from alpha 0.4 to 0.1 of the main colour.
    const int x = v.getX() + v.getWidth() / 2;
    // Halfway between the line at half height and the bottom edge, where a fade from 0.4 to 0.1
    // has reached 0.25.
    const int y = v.getY() + v.getHeight() * 3 / 4;
    const auto fill = image.getPixelAt(x, y);
    EXPECT_NEAR(fill.getFloatAlpha(), 0.25f, 0.05f);
}

TEST_F(DoubleFilterTest, ButtonsAndLabelsInTheTopCorners)
{
    auto& v = view();
    const auto& m = frame.metrics;
    const float fh = m.getValueFontHeight(), hm = 2.0f * m.getHorizontalMargin(), vm = m.getVerticalMargin();
    const float w = static_cast<float>(v.getWidth());
    // Each value is cut to whole pixels on its own, as in the expected layout: a width of 33.75
    // becomes 33.
    const auto box = [](float x, float y, float width, float height) {
        return juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                    static_cast<int>(height));
    };
    EXPECT_EQ(v.button2->getBounds(), box(hm, vm, 2.5f * fh, fh));
    EXPECT_EQ(v.label2.getBounds(), box(hm, vm + fh, 5.0f * fh, 2.0f * fh));
    // The first filter sits on the right. With w = 300, fh = 10 and hm = 8 the button starts at
    // 267 and the label at 242, and both end at 292.
    EXPECT_EQ(v.button1->getBounds(), box(w - 2.5f * fh - hm, vm, 2.5f * fh, fh));
    EXPECT_EQ(v.label1.getBounds(), box(w - 5.0f * fh - hm, vm + fh, 5.0f * fh, 2.0f * fh));
    EXPECT_EQ(v.label1.getJustificationType(), juce::Justification::right);
    EXPECT_EQ(v.label2.getJustificationType(), juce::Justification::left);

    // A click on a filter's button switches it through its own parameter.
    mouse.click(*v.button1->button, v.button1->button->getLocalBounds().getCentre().toFloat());
    // The switch starts at 1, so one click turns it off, and the view follows without an update().
    EXPECT_FLOAT_EQ(host.plain("Switch1"), 0.0f);
    EXPECT_FALSE(v.isOn(0));
}

// The variable exists so that add() runs during static initialisation, before any test starts.
static const bool doubleFilterSheet = ControlsSheet::add(
    {"double filter", 120.0f, 70.0f,
     [](ProductFixture&) -> std::unique_ptr<juce::Component> {
         std::vector<std::unique_ptr<Parameter>> owned;
         owned.push_back(std::make_unique<Parameter>(0, "Cutoff1", 20.0f, 20000.0f, 4000.0f, UnitHertz,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(1, "Res1", -24.0f, 24.0f, 9.0f, UnitDecibels,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(2, "Switch1", 0.0f, 1.0f, 1.0f, UnitOnOff,
                                                     std::vector<ParameterFlags>{FlagStepped}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(3, "Cutoff2", 20.0f, 20000.0f, 150.0f, UnitHertz,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(4, "Res2", -24.0f, 24.0f, 3.0f, UnitDecibels,
                                                     std::vector<ParameterFlags>{}, 1.0f));
         owned.push_back(std::make_unique<Parameter>(5, "Switch2", 0.0f, 1.0f, 1.0f, UnitOnOff,
                                                     std::vector<ParameterFlags>{FlagStepped}, 1.0f));
         // The holder takes over the parameters, so they live as long as the component that points
         // to them. get() below is called with their positions in the vector: 2 and 5 are the
         // switches.
         auto holder = std::make_unique<PadsSheetHolder<DoubleFilterContainer>>(std::move(owned));
         auto* h = holder.get();
         holder->setControl(std::make_unique<DoubleFilterContainer>(
             FilterParameterGroup{h->get(0), h->get(1), nullptr, h->get(2)},
             FilterParameterGroup{h->get(3), h->get(4), nullptr, h->get(5)}, "Double filter"));
         h->control->attach(h->host->state);
         h->control->setMainColor(Varnik::orange);
         h->control->update();
         return holder;
     },
     "library-controls"});
