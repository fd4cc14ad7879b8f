/*
 * Checks the envelope editor from its bare outline up to the whole five-column control. The
 * outline is first tested alone, for corner points and painted pixels, then inside a container for
 * layout, following parameter changes, editing and right clicks. The container tests build the
 * same amplitude envelope over a fixture that owns the parameters, place it in a test frame and,
 * where values matter, attach it to the fixture's state before sending input. Changes made on
 * another thread reach the outline only after the message loop has been run by hand. A sheet entry
 * at the end registers the same envelope for drawing.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/ADSR/ADSRContainer.h"

namespace juce
{
// The framework's own step of its message loop (modal loops are off in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace quarzel::ui_test;

namespace
{
// Delivers queued messages until the queue is empty. Passing true makes the call return false
// instead of waiting when nothing is pending, and the cap of 100 keeps messages that post new ones
// from hanging the test.
void runMessageLoop()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Collects the points where sub-paths start and straight lines end. Curves and close elements add
// no point, so closing a path doesn't change the count, while zero-length lines stay in as
// repeated points.
std::vector<juce::Point<float>> corners(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back({it.x1, it.y1});
    return points;
}

// The order fixes the indices used below: attack is slider 0, decay 1, sustain 2, release 3 and
// velocity 4. The container keeps pointers to the fixture's parameters, so the fixture must
// outlive it.
std::unique_ptr<ADSRContainer> ampEnvelope(ProductFixture& fixture)
{
    return std::make_unique<ADSRContainer>(
        fixture.parameter("AmpAttack"),
        std::vector<Parameter*>{fixture.parameter("AmpDecay"), fixture.parameter("AmpSustain"),
                                fixture.parameter("AmpRelease"), fixture.parameter("VelocityAmpLevel")},
        "amplitude");
}
} // namespace

TEST(ADSRShape, OutlineFromProportions)
{
    struct Case
    {
        const char* name;
        float a, d, s, r;
        std::vector<juce::Point<float>> points; // for 400 x 100
    };
    // In the second row, attack 1 and decay 1 each take a quarter of the 400 width, putting the
    // peak at x 100 and the plateau's start at x 200. Sustain 0.5 of height 100 puts the plateau
    // at y 50, as y grows downwards. The plateau is 100 wide in every row.
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0, {{0, 100}, {0, 0}, {0, 100}, {100, 100}, {100, 100}}},
        {"a d r 1, s 0.5", 1, 1, 0.5f, 1, {{0, 100}, {100, 0}, {200, 50}, {300, 50}, {400, 100}}},
        {"a d max, r 0", 1, 1, 0.3f, 0, {{0, 100}, {100, 0}, {200, 70}, {300, 70}, {300, 100}}},
        {"sustain 1 at the top", 0.5f, 0.5f, 1, 0.5f, {{0, 100}, {50, 0}, {100, 0}, {200, 0}, {300, 100}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADSRShape shape;
        shape.attack = c.a;
        shape.decay = c.d;
        shape.sustain = c.s;
        shape.release = c.r;
        const auto points = corners(shape.outline(400.0f, 100.0f));
        // Stops this test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-3f) << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-3f) << i;
        }
    }
}

TEST(ADSRShape, PaintsAPaleFillWithADarkerOutlineAndLetsClicksThrough)
{
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        ADSRShape shape;
        // Both start as true so that a false can only have come from the shape.
        bool self = true, children = true;
        shape.getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_FALSE(children);
        shape.attack = 1.0f;
        shape.decay = 1.0f;
        shape.sustain = 0.5f;
        shape.release = 1.0f;
        // With attack and decay at 1 the plateau runs from 1/2 to 3/4 of the width, so x at 5/8 is
        // its middle. Sustain 0.5 puts it at half the height, so 3/4 of the height is below it and
        // 1/4 above.
        const int w = static_cast<int>(height * 0.5f), h = static_cast<int>(height * 0.2f);
        frame.hold(shape, {0, 0, w, h});
        const auto image = paint(shape);
        // Inside the plateau's area, away from the stroke.
        const auto inside = image.getPixelAt(w * 5 / 8, h * 3 / 4);
        // An opacity of 0.2 gives 0.2 * 255 = 51. The colour is then compared with alpha set to
        // full, so that opacity and colour are judged separately.
        EXPECT_NEAR(inside.getAlpha(), 51, 3);
        EXPECT_TRUE(near(inside.withAlpha(1.0f), Varnik::white, 4));
        // Above the plateau: empty.
        EXPECT_EQ(image.getPixelAt(w * 5 / 8, h / 4).getAlpha(), 0);
        // On the plateau's line: the stroke (the most opaque of the rows it crosses).
        juce::Colour stroke;
        // A line at h / 2 lies on the border between two pixel rows and may cover both in part.
        // The colour starts out transparent, so the first row with any paint replaces it.
        for (int y = h / 2 - 1; y <= h / 2; ++y)
            if (image.getPixelAt(w * 5 / 8, y).getAlpha() > stroke.getAlpha())
                stroke = image.getPixelAt(w * 5 / 8, y);
        EXPECT_GT(stroke.getAlpha(), 180);
        EXPECT_TRUE(near(stroke.withAlpha(1.0f), Varnik::white.darker(0.3f), 16));
    }
}

TEST(ADSRContainer, ColumnsTitlesAndOutlineAtEveryEditorHeight)
{
    ProductFixture fixture;
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float unit = height / 360.0f;
        TestFrame frame(height);
        auto envelope = ampEnvelope(fixture);
        EXPECT_FALSE(envelope->displayTitle);
        // The title has to be on before the layout is checked, because its height is part of the
        // sliders' top edge below.
        envelope->setDisplayTitle(true);
        frame.hold(*envelope, {0, 0, static_cast<int>(150.0f * unit), static_cast<int>(70.0f * unit)});
        auto& e = *envelope;
        ASSERT_EQ(e.sliders.size(), 5u);
        const float w = static_cast<float>(e.getWidth()), h = static_cast<float>(e.getHeight());
        const float l = e.getLeftMargin(), t = e.getTopMargin(), b = e.getBottomMargin();
        // The side margins are taken off once for the whole control and the rest is split into
        // five equal columns.
        const float top = t + e.titleHeight, cw = (w - 2.0f * l) / 5.0f;
        for (int i = 0; i < 4; ++i)
        {
            // Position and size are each cut to whole pixels on their own. Rounding, or deriving
            // the width from the next column's left edge, could differ by a pixel.
            EXPECT_EQ(e.sliders[static_cast<std::size_t>(i)]->getBounds(),
                      juce::Rectangle<int>(static_cast<int>(l + i * cw), static_cast<int>(top), static_cast<int>(cw),
                                           static_cast<int>(h - b - top)))
                << i;
            EXPECT_FALSE(e.sliders[static_cast<std::size_t>(i)]->displayTitle);
            // Stage sliders fill their column.
            EXPECT_EQ(e.sliders[static_cast<std::size_t>(i)]->slider->getBounds(),
                      e.sliders[static_cast<std::size_t>(i)]->getLocalBounds());
        }
        // The velocity column: narrower on its left by 7.5 % of a full-width column, from the top margin.
        const float inset = 0.15f * w / 5.0f;
        // The left edge moves right by the same amount the width loses, so the right edge stays on
        // the column's end. At a width of 300 the inset is 9 and both change by 4.5.
        EXPECT_EQ(e.sliders[4]->getBounds(),
                  juce::Rectangle<int>(static_cast<int>(l + 4.0f * cw + inset / 2.0f), static_cast<int>(t),
                                       static_cast<int>(cw - inset / 2.0f), static_cast<int>(h - b - t)));
        EXPECT_EQ(e.sliders[4]->getTitle(), "VELOCITY");
        EXPECT_TRUE(e.sliders[4]->displayTitle);
        // This column shows its own title, so its slider starts below it, unlike the stage
        // sliders, which fill their whole column.
        EXPECT_EQ(e.sliders[4]->slider->getY(), static_cast<int>(e.sliders[4]->titleHeight));
        const float lw = frame.metrics.getLineWidth();
        // The outline spans the four stage columns only. It starts one line width below the
        // sliders' top and loses that much height, so both end at the same bottom margin.
        EXPECT_EQ(e.outline->getBounds(),
                  juce::Rectangle<int>(static_cast<int>(l), static_cast<int>(top + lw), static_cast<int>(4.0f * (w - 2.0f * l) / 5.0f),
                                       static_cast<int>(h - b - (top + lw))));
        // The outline lies in front of the sliders.
        EXPECT_EQ(e.getIndexOfChildComponent(e.outline), e.getNumChildComponents() - 1);
    }
    // An extra column without "Velocity" in its name keeps an empty title.
    ADSRContainer other(fixture.parameter("EnvelopeAttack"),
                        {fixture.parameter("EnvelopeDecay"), fixture.parameter("EnvelopeSustain"),
                         fixture.parameter("EnvelopeRelease"), fixture.parameter("Volume")},
                        "assignable eg");
    EXPECT_EQ(other.sliders[4]->getTitle(), "");
}

TEST(ADSRContainer, OutlineFollowsTheParametersFromAnyThread)
{
    ProductFixture fixture;
    TestFrame frame;
    auto envelope = ampEnvelope(fixture);
    frame.hold(*envelope, {0, 0, 300, 140});
    envelope->attach(fixture.state());
    auto& state = fixture.state();
    // Reads the parameter's value normalised to 0..1, the scale on which the outline stores its
    // stages.
    const auto proportion = [&](const char* id) {
        auto* p = state.getParameter(id);
        return p->getValue();
    };
    // Checked before any message is dispatched: attaching alone must bring the outline up to date.
    EXPECT_NEAR(envelope->outline->sustain, proportion("AmpSustain"), 1e-4f);
    EXPECT_NEAR(envelope->outline->attack, proportion("AmpAttack"), 1e-4f);
    EXPECT_NEAR(envelope->outline->release, proportion("AmpRelease"), 1e-4f);

    // Host automation on another thread; the attachment brings it to the message thread.
    std::thread([&] {
        state.getParameter("AmpSustain")->setValueNotifyingHost(0.25f);
        state.getParameter("AmpRelease")->setValueNotifyingHost(1.0f);
    }).join();
    // The thread has already been joined, so nothing changes while the queued updates are
    // delivered here.
    runMessageLoop();
    EXPECT_NEAR(envelope->outline->sustain, 0.25f, 1e-4f);
    EXPECT_NEAR(envelope->outline->release, 1.0f, 1e-4f);
    // Index 2 is the sustain, counting the attack as 0.
    EXPECT_NEAR(envelope->getValueForParameter(2), 0.25f, 1e-4f);
}

TEST(ADSRContainer, EditsAreOneUndoStepEachWithOneGesture)
{
    ProductFixture fixture;
    TestFrame frame;
    auto envelope = ampEnvelope(fixture);
    frame.hold(*envelope, {0, 0, 300, 140});
    frame.enableMouse();
    envelope->attach(fixture.state());
    auto& state = fixture.state();
    // Cleared after attaching, so that the step counts below start from zero. They are running
    // totals: 1 after the drag, 3 after the double click, 4 after the wheel and 5 after the
    // velocity edit.
    state.undoManager->clearUndoHistory();
    Mouse mouse(frame);

    auto& attack = *envelope->sliders[0]->slider;
    GestureRecorder gestures(*state.getParameter("AmpAttack"));
    const float before = state.getParameter("AmpAttack")->getValue();
    const float x = 0.5f * static_cast<float>(attack.getWidth());
    // Starts near the bottom and moves up, which must raise the value. The many drag events in
    // between must still join into one gesture and one undo step.
    mouse.press(attack, {x, 0.9f * static_cast<float>(attack.getHeight())});
    for (float y = 0.8f; y > 0.2f; y -= 0.1f)
        mouse.drag(attack, {x, y * static_cast<float>(attack.getHeight())});
    mouse.release(attack, {x, 0.2f * static_cast<float>(attack.getHeight())});
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // Has to be read before undoSteps is called, because undoing and redoing sends values outside
    // any gesture.
    EXPECT_EQ(gestures.valuesOutsideGestures, 0);
    EXPECT_GT(state.getParameter("AmpAttack")->getValue(), before);
    EXPECT_NEAR(envelope->outline->attack, state.getParameter("AmpAttack")->getValue(), 1e-4f);
    EXPECT_EQ(undoSteps(*state.undoManager), 1);
    // Counting undoes and redoes every step: values the test itself sent.
    gestures.valuesOutsideGestures = 0;

    // Double click: the first press sets the value under the pointer (a step, as on every fader),
    // the second returns to the default (another step).
    mouse.doubleClick(attack, {x, 0.5f * static_cast<float>(attack.getHeight())});
    EXPECT_NEAR(state.getParameter("AmpAttack")->getValue(), state.getParameter("AmpAttack")->getDefaultValue(), 1e-4f);
    EXPECT_EQ(gestures.valuesOutsideGestures, 0);
    EXPECT_EQ(gestures.begins, gestures.ends);
    EXPECT_EQ(undoSteps(*state.undoManager), 3);
    gestures.valuesOutsideGestures = 0;

    // The wheel, through the peer.
    const float beforeWheel = state.getParameter("AmpAttack")->getValue();
    juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
    // The peer expects a position relative to its own window, so the frame's screen position is
    // subtracted from the global point.
    const auto at = attack.localPointToGlobal(juce::Point<float>(x, 20.0f)) - frame.getScreenPosition().toFloat();
    frame.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis() + 5000,
                                      wheel);
    // Only a change is required; the direction of the wheel is left open.
    EXPECT_NE(state.getParameter("AmpAttack")->getValue(), beforeWheel);
    EXPECT_EQ(gestures.begins, gestures.ends);
    EXPECT_EQ(gestures.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(*state.undoManager), 4);

    // An integer parameter (the velocity amount) edits through its own range.
    auto& velocity = *envelope->sliders[4]->slider;
    // A second recorder is needed because each one watches a single parameter.
    GestureRecorder velocityGestures(*state.getParameter("VelocityAmpLevel"));
    mouse.press(velocity, {4.0f, 0.9f * static_cast<float>(velocity.getHeight())});
    mouse.drag(velocity, {4.0f, 0.1f * static_cast<float>(velocity.getHeight())});
    mouse.release(velocity, {4.0f, 0.1f * static_cast<float>(velocity.getHeight())});
    EXPECT_EQ(velocityGestures.begins, 1);
    EXPECT_EQ(velocityGestures.ends, 1);
    // The raw value is in the parameter's own units, not 0..1, so a result above 10 shows that the
    // drag was mapped to the full range.
    EXPECT_GT(state.getRawParameterValue("VelocityAmpLevel")->load(), 10.0f);
    EXPECT_EQ(undoSteps(*state.undoManager), 5);
}

TEST(ADSRContainer, RightClickReportsTheColumnUnderTheMouseOnce)
{
    ProductFixture fixture;
    TestFrame frame;
    auto envelope = ampEnvelope(fixture);
    RecordingDelegate recorder;
    envelope->delegate = &recorder;
    frame.hold(*envelope, {0, 0, 300, 140});
    frame.enableMouse();
    envelope->attach(fixture.state());
    Mouse mouse(frame);
    const float sustain = fixture.state().getParameter("AmpSustain")->getValue();

    // At 300 wide the columns are a little under 60 pixels each. The sustain column runs from
    // about 120 to 180, so x 130 falls in it and x 190 in the release column.
    const std::pair<juce::Point<float>, const char*> cases[] = {
        {{1.0f, 100.0f}, "AmpAttack"},        // the left margin
        {{130.0f, 60.0f}, "AmpSustain"},       // over the outline
        {{190.0f, 120.0f}, "AmpRelease"},
        {{280.0f, 5.0f}, "VelocityAmpLevel"},  // the fifth column's title
        {{299.0f, 100.0f}, "VelocityAmpLevel"},
    };
    for (const auto& [at, name] : cases)
    {
        recorder.reports.clear();
        // Finds the component that would really receive the click: a child, or the container
        // itself in a margin. The outline lets clicks through, so a point over it yields what lies
        // behind.
        auto* target = envelope->getComponentAt(at.toInt());
        ASSERT_NE(target, nullptr);
        mouse.click(*target, target->getLocalPoint(envelope.get(), at), true);
        // The list was emptied before this click, so a size of 1 also rules out child and
        // container both reporting it.
        ASSERT_EQ(recorder.reports.size(), 1u) << name;
        ASSERT_EQ(recorder.reports[0].size(), 1u);
        EXPECT_EQ(recorder.reports[0][0].name, juce::String(name));
        EXPECT_EQ(recorder.reports[0][0].parameter, fixture.parameter(name));
    }
    // Right clicks move nothing.
    EXPECT_EQ(fixture.state().getParameter("AmpSustain")->getValue(), sustain);
}

namespace
{
// The variable exists only so that the entry is added during static initialisation; nothing reads
// it.
[[maybe_unused]] const bool envelopeEntry = ControlsSheet::add({"Envelope", 180.0f, 70.0f, [](ProductFixture& fixture) {
    auto envelope = ampEnvelope(fixture);
    envelope->setDisplayTitle(true);
    envelope->setMainColor(Varnik::orange);
    envelope->attach(fixture.state());
    return std::unique_ptr<juce::Component>(std::move(envelope));
}});
} // namespace
