/*
 * Drives a sample editor from both sides, through host parameter changes and through simulated
 * mouse drags, and checks what the markers, waveforms and zoom window show. Parameter changes from
 * another thread and new samples are only stored at first; control.update() plays the tick that
 * applies them, so tests call it before they look at the result. Edits made with the mouse go the
 * other way, into the host's parameters, where gestures and undo steps are counted. The file also
 * registers a filled editor as a cell of the controls sheet and checks that the container builder
 * produces the same control.
 */
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "Editors/ContainerBuilder.h"
#include "Editors/UIControlType.h"
#include "LookAndFeel/Varnik.h"
#include "ProcessorTestSupport.h"
#include "SampleHost.h"
#include "UI/Controls/Sample/SampleViewContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Takes the cursor changes and pointer moves the view asks for and drops them, so that a simulated
// drag leaves the real mouse pointer alone.
struct IdlePointer : PointerControl
{
    void setCursor(juce::Component&, juce::MouseCursor::StandardCursorType) override {}
    void moveTo(juce::Point<float>) override {}
};

// A sample editor over the sample host's eight parameters, 400 x 200 with its view at the
// margins, fed with a stereo ramp of 8000 samples.
class SampleEditorTest : public ::testing::Test
{
protected:
    // Leaves the control unattached on purpose: some tests set host values first to see what
    // attach itself picks up, and others check the behaviour before it.
    void SetUp() override
    {
        control.getSampleView().pointer = &pointer;
        frame.hold(control, {0, 0, 400, 200});
        left.resize(8000);
        right.resize(8000);
        // A sine of 0.01 radians per sample, about 13 periods over the 8000 samples, with the
        // right channel at half the height of the left.
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = std::sin(0.01f * static_cast<float>(i));
            right[i] = 0.5f * left[i];
        }
        // Taken after the resize, which may move the storage. Resizing left or right later would
        // leave these pointers dangling.
        channels[0] = left.data();
        channels[1] = right.data();
    }

    // Host values that a test wants as its starting point are set before this call. The closing
    // update applies the stored sample, and with it the zoom limit that belongs to its length.
    void attachWithSample()
    {
        control.attach(host.state);
        control.setDelegate(&owner);
        control.updateSampleBuf(channels, 2, 8000);
        control.update();
    }

    SampleView& view() { return control.getSampleView(); }
    SampleWindow& window() { return view().getWindow(); }
    SampleControlView& markers() { return window().getControlView(); }
    SampleCursor& marker(int i) { return markers().getCursor(i); }
    // A point given as fractions of the marker view's current size, worked out anew on each call
    // because zooming changes that size. Fractions above 1 are allowed and aim past the right
    // edge.
    juce::Point<float> onControlView(float fraction, float y = 0.5f)
    {
        return {fraction * static_cast<float>(markers().getWidth()), y * static_cast<float>(markers().getHeight())};
    }

    // The order of these members matters: the control's initialiser uses the host, and the host,
    // pointer and frame are destroyed after the control that refers to them.
    quarzel::test::TemporaryHome home;
    SampleHost host;
    IdlePointer pointer;
    TestFrame frame;
    SampleViewContainer control{&host.display, host.linked(), "Sample"};
    RecordingSampleOwner owner;
    std::vector<float> left, right;
    float* channels[2]{};
    Mouse mouse{frame};
};

// The sheet's cell: an editor over its own host, showing a stereo sample with a crossfaded loop,
// one read head and a few grains.
struct SampleEditorCell : juce::Component
{
    // The values are set before attach, which shows them all at once; the sample and the read
    // heads follow, and the final update applies them.
    SampleEditorCell()
    {
        for (auto [id, value] : {std::pair{"Start", 10.0f}, {"End", 85.0f}, {"LoopStart", 45.0f}, {"Loop", 1.0f},
                                 {"Crossfade", 60.0f}, {"Level", -3.0f}})
            host.set(id, value);
        control.getSampleView().pointer = &pointer;
        addAndMakeVisible(control);
        control.attach(host.state);
        for (int c = 0; c < 2; ++c)
        {
            data[c].resize(6000);
            for (std::size_t i = 0; i < data[c].size(); ++i)
            {
                // The envelope restarts every 1500 samples, which gives four hits in 6000 samples,
                // each decaying from 1 to about 0.02 (e to the power -4). The second channel is
                // pitched 30 % higher, so that the two lanes look different.
                const float t = static_cast<float>(i % 1500) / 1500.0f;
                data[c][i] = std::exp(-4.0f * t) * std::sin(0.05f * static_cast<float>(i) * (1.0f + 0.3f * static_cast<float>(c)));
            }
            channels[c] = data[c].data();
        }
        control.updateSampleBuf(channels, 2, 6000);
        control.updateReadHeads({{0.6f, 0.9f}}, {{0, 0.3f, 0.2f, 0.8f}, {1, 0.7f, -0.5f, 0.6f}});
        control.update();
    }
    // The cell has no timer of its own, so it runs the tick by hand after each layout.
    void resized() override
    {
        control.setBounds(getLocalBounds());
        control.update();
    }

    // Declared ahead of the control, whose view keeps its address, so that it is destroyed later.
    struct : PointerControl
    {
        void setCursor(juce::Component&, juce::MouseCursor::StandardCursorType) override {}
        void moveTo(juce::Point<float>) override {}
    } pointer;
    SampleHost host;
    SampleViewContainer control{&host.display, host.linked(), "Sample"};
    std::vector<float> data[2];
    float* channels[2]{};
};

// The constant exists for its initialiser: running it at program start adds the cell to the sheet.
// Nothing reads the value.
[[maybe_unused]] const bool sampleEditorEntry = ControlsSheet::add(
    {"Sample editor", 300, 120, [](ProductFixture&) { return std::make_unique<SampleEditorCell>(); }, "library-controls"});
} // namespace

TEST(SampleViewContainer, ConvertsEachRoleForTheView)
{
    struct Case
    {
        int role;
        float value, shown;
    };
    // Switches turn on from a magnitude of 0.5, so 0.49 is off while 0.5 and -0.5 are both on.
    // Level goes from decibels to gain: -20 dB is 10^(-20/20) = 0.1 and 6 dB is about 1.995.
    // Percentages are divided by 100, and the mode is rounded to a whole number, 1.5 to 2 and 0.4
    // to 0.
    const Case cases[] = {
        {SampleViewContainer::reverseRole, 0.0f, 0.0f},     {SampleViewContainer::reverseRole, 0.49f, 0.0f},
        {SampleViewContainer::reverseRole, 0.5f, 1.0f},     {SampleViewContainer::reverseRole, -0.5f, 1.0f},
        {SampleViewContainer::levelRole, 0.0f, 1.0f},       {SampleViewContainer::levelRole, -20.0f, 0.1f},
        {SampleViewContainer::levelRole, 6.0f, 1.9952623f}, {SampleViewContainer::startRole, 25.0f, 0.25f},
        {SampleViewContainer::endRole, 100.0f, 1.0f},       {SampleViewContainer::loopStartRole, 40.0f, 0.4f},
        {SampleViewContainer::modeRole, 1.5f, 2.0f},        {SampleViewContainer::modeRole, 0.4f, 0.0f},
        {SampleViewContainer::loopRole, 0.5f, 1.0f},        {SampleViewContainer::crossfadeRole, 50.0f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SampleViewContainer::convertForView(c.role, c.value), c.shown, 1e-5f)
            << "role " << c.role << " value " << c.value;
}

// attach shows every current value at once: markers, highlight, level, reverse and the loop.
TEST_F(SampleEditorTest, AttachShowsTheCurrentValues)
{
    host.set("Reverse", 1.0f);
    host.set("Level", -20.0f);
    host.set("Start", 10.0f);
    host.set("End", 90.0f);
    host.set("LoopStart", 40.0f);
    host.set("Loop", 1.0f);
    host.set("Crossfade", 50.0f);
    // No update follows, so everything checked below has to come from attach alone.
    control.attach(host.state);
    EXPECT_TRUE(control.alwaysUpdate);
    EXPECT_FLOAT_EQ(marker(0).value, 0.1f);
    EXPECT_FLOAT_EQ(marker(1).value, 0.9f);
    EXPECT_FLOAT_EQ(marker(2).value, 0.4f);
    EXPECT_TRUE(marker(2).isVisible());
    EXPECT_TRUE(markers().getIsLooping());
    EXPECT_FLOAT_EQ(markers().getCrossfade(), 0.5f);
    for (std::size_t lane = 0; lane < 2; ++lane)
    {
        auto& waveform = window().getWaveform(lane);
        EXPECT_TRUE(waveform.getReverse());
        EXPECT_NEAR(waveform.getAmplitudeFactor(), 0.1f, 1e-6f);
        EXPECT_FLOAT_EQ(waveform.getStart(), 0.1f);
        EXPECT_FLOAT_EQ(waveform.getEnd(), 0.9f);
    }
}

// Mode 0 draws the crossfade, mode 1 a plain loop, mode 2 no loop; the switch gates them all.
TEST_F(SampleEditorTest, LoopRuleFollowsModeSwitchAndCrossfade)
{
    control.attach(host.state);
    host.set("Crossfade", 50.0f);
    struct Case
    {
        float mode, loop;
        bool looping;
        float crossfade;
    };
    // The last row has the switch off in mode 0: the loop and its marker disappear, yet the
    // crossfade stays at 0.5. Only modes 1 and 2 bring it to 0. The crossfade parameter itself
    // stays at 50 % throughout.
    const Case cases[] = {{0, 1, true, 0.5f}, {1, 1, true, 0.0f}, {2, 1, false, 0.0f}, {0, 0, false, 0.5f}};
    for (const auto& c : cases)
    {
        host.set("Mode", c.mode);
        host.set("Loop", c.loop);
        control.update();
        EXPECT_EQ(markers().getIsLooping(), c.looping) << c.mode << " " << c.loop;
        EXPECT_EQ(marker(2).isVisible(), c.looping);
        EXPECT_FLOAT_EQ(markers().getCrossfade(), c.crossfade) << c.mode << " " << c.loop;
    }
}

// A change from another thread is only stored; the tick applies it. Unknown ids are ignored.
TEST_F(SampleEditorTest, HostChangesWaitForTheTick)
{
    control.attach(host.state);
    auto& start = host.parameter("Start");
    // The join makes sure the change has fully arrived before the next check, so a marker still at
    // 0 means that it is waiting for the tick and not that the thread was late. The normalised 0.3
    // is 30 % here, shown as 0.3.
    std::thread([&] { start.setValueNotifyingHost(0.3f); }).join();
    EXPECT_FLOAT_EQ(marker(0).value, 0.0f);
    control.update();
    EXPECT_FLOAT_EQ(marker(0).value, 0.3f);
    EXPECT_FLOAT_EQ(window().getWaveform(0).getStart(), 0.3f);
    control.parameterChanged("Volume", 1.0f);
    control.update();
    EXPECT_FLOAT_EQ(marker(0).value, 0.3f);
}

// A marker drag writes its parameter in percent: one gesture and one undo step per drag. The
// start marker may pass the end marker.
TEST_F(SampleEditorTest, DraggingAMarkerIsOneEdit)
{
    host.set("Start", 10.0f);
    host.set("End", 50.0f);
    attachWithSample();
    // Without this the two set calls above could add to the undo steps counted at the end.
    host.settle();
    frame.enableMouse();
    GestureRecorder start(host.parameter("Start"));
    auto& m = marker(0);
    // The marker's left edge sits at its fraction of the view's width, cut to whole pixels.
    ASSERT_EQ(m.getX(), static_cast<int>(0.1f * static_cast<float>(markers().getWidth())));
    mouse.press(m, {2.0f, 10.0f});
    EXPECT_TRUE(m.dragging);
    // A press on a marker must not also start the zoom that a press beside it would.
    EXPECT_FALSE(markers().getIsInteracting());
    // Targets are chosen in the marker view and converted to the marker's own coordinates for each
    // event, because the marker moves along with the drag and its local origin moves with it.
    mouse.drag(m, m.getLocalPoint(&markers(), onControlView(0.3f)));
    EXPECT_NEAR(host.plain("Start"), 30.0f, 0.01f);
    // Passes the end marker at 50 %, which stays where it is, as the check on End below confirms.
    mouse.drag(m, m.getLocalPoint(&markers(), onControlView(0.9f)));
    EXPECT_NEAR(host.plain("Start"), 90.0f, 0.01f);
    // A pointer at 1.7 times the width is held at the end of the range: the parameter stops at
    // 100.
    mouse.drag(m, m.getLocalPoint(&markers(), onControlView(1.7f)));
    EXPECT_FLOAT_EQ(host.plain("Start"), 100.0f);
    mouse.drag(m, m.getLocalPoint(&markers(), onControlView(0.75f)));
    mouse.release(m, m.getLocalPoint(&markers(), onControlView(0.75f)));
    EXPECT_FALSE(m.dragging);
    EXPECT_NEAR(host.plain("Start"), 75.0f, 0.01f);
    EXPECT_FLOAT_EQ(host.plain("End"), 50.0f);
    EXPECT_EQ(start.begins, 1);
    EXPECT_EQ(start.ends, 1);
    EXPECT_EQ(start.valuesOutsideGestures, 0);
    // Four moves between press and release, still a single step: undo goes straight back to 10 %
    // and not to one of the positions on the way.
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    control.update();
    EXPECT_NEAR(window().getWaveform(0).getStart(), 0.75f, 1e-4f);
    host.undoManager.undo();
    control.update();
    EXPECT_FLOAT_EQ(host.plain("Start"), 10.0f);
    EXPECT_FLOAT_EQ(marker(0).value, 0.1f);
}

TEST_F(SampleEditorTest, LoopStartAndEndMarkersWriteTheirOwnParameters)
{
    // The loop has to be on, since the loop start marker is visible only while looping.
    host.set("Loop", 1.0f);
    host.set("LoopStart", 20.0f);
    attachWithSample();
    host.settle();
    frame.enableMouse();
    // Each marker is grabbed in the middle and dragged to its target, for instance 0.6 for End,
    // which has to arrive as 60 %. Two separate drags make two undo steps, and Start keeps its
    // value.
    for (auto [index, id, target] : {std::tuple{1, "End", 0.6f}, {2, "LoopStart", 0.45f}})
    {
        auto& m = marker(index);
        mouse.press(m, {static_cast<float>(m.getWidth()) * 0.5f, 10.0f});
        mouse.drag(m, m.getLocalPoint(&markers(), onControlView(target)));
        mouse.release(m, m.getLocalPoint(&markers(), onControlView(target)));
        EXPECT_NEAR(host.plain(id), target * 100.0f, 0.01f) << id;
    }
    EXPECT_FLOAT_EQ(host.plain("Start"), 0.0f);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
}

// A press beside the markers zooms: the touch line shows the grabbed point until release and
// the waveforms show the new visible part. Right presses move nothing.
TEST_F(SampleEditorTest, ZoomDragShowsTheTouchLineAndNarrowsTheWaveforms)
{
    attachWithSample();
    frame.enableMouse();
    // The limit is the sample's length divided by 100: 8000 / 100 = 80.
    EXPECT_FLOAT_EQ(view().maxZoom, 80.0f);
    mouse.press(view(), {200.0f, 20.0f});
    EXPECT_TRUE(markers().getIsInteracting());
    // A purely vertical drag: 100 pixels down makes the window wider than the view that shows it.
    // As x stays at 200, the touch line has to stay at 200 divided by the view's width.
    mouse.drag(view(), {200.0f, 120.0f});
    EXPECT_GT(window().getWidth(), view().getWidth());
    // The visible part as fractions of the whole sample. Zoomed in around a point well inside the
    // view, it ends short of both edges, and both lanes have to agree on it.
    const float ws = window().getWaveform(0).getWindowStart(), we = window().getWaveform(0).getWindowEnd();
    EXPECT_GT(ws, 0.0f);
    EXPECT_LT(we, 1.0f);
    EXPECT_NEAR(markers().getTouchPosition(), 200.0f / static_cast<float>(view().getWidth()), 1e-3f);
    EXPECT_FLOAT_EQ(window().getWaveform(1).getWindowStart(), ws);
    mouse.release(view(), {200.0f, 120.0f});
    EXPECT_FALSE(markers().getIsInteracting());
    // Zooming changes the display and no parameter, so there is nothing to undo.
    EXPECT_FALSE(host.undoManager.canUndo());

    // The window is still zoomed from the drag above; the right-button drag has to leave exactly
    // these bounds.
    const auto before = window().getBounds();
    mouse.press(view(), {100.0f, 20.0f}, true);
    mouse.drag(view(), {300.0f, 150.0f});
    mouse.release(view(), {300.0f, 150.0f});
    EXPECT_EQ(window().getBounds(), before);
    EXPECT_FALSE(markers().getIsInteracting());
}

// A new sample is shown whole again at the next tick; under 100 samples it cannot be zoomed.
TEST_F(SampleEditorTest, NewSampleResetsTheZoom)
{
    attachWithSample();
    frame.enableMouse();
    mouse.press(view(), {200.0f, 20.0f});
    mouse.drag(view(), {200.0f, 120.0f});
    mouse.release(view(), {200.0f, 120.0f});
    ASSERT_GT(view().getContentBounds().getWidth(), 1.0f);
    // The shorter sample is only stored here, so the old zoom is still in place until the update.
    control.updateSampleBuf(channels, 2, 99);
    EXPECT_GT(view().getContentBounds().getWidth(), 1.0f);
    control.update();
    EXPECT_EQ(view().getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(window().getBounds(), view().getLocalBounds());
    // 99 / 100 = 0.99, a limit below 1, which leaves no room to zoom: the long downward drag that
    // follows keeps the full view.
    EXPECT_FLOAT_EQ(view().maxZoom, 0.99f);
    mouse.press(view(), {200.0f, 20.0f});
    mouse.drag(view(), {200.0f, 190.0f});
    mouse.release(view(), {200.0f, 190.0f});
    EXPECT_EQ(view().getContentBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
}

// The owner learns the markers as fractions; then they move to 0 % and 100 % in one undo step.
TEST_F(SampleEditorTest, CropReportsTheMarkersThenResetsThem)
{
    host.set("Start", 20.0f);
    host.set("End", 80.0f);
    control.cropSample(); // before attach: nothing
    control.attach(host.state);
    host.settle();
    control.cropSample(); // without an owner: nothing
    EXPECT_FLOAT_EQ(host.plain("Start"), 20.0f);
    EXPECT_FALSE(host.undoManager.canUndo());

    control.setDelegate(&owner);
    // Both parameters are watched, because a crop writes both and each write has to fall inside a
    // gesture of its own parameter.
    GestureRecorder start(host.parameter("Start")), end(host.parameter("End"));
    control.cropSample();
    // The owner gets the positions from before the reset, 20 % and 80 % as 0.2 and 0.8. One undo
    // then restores both markers together.
    ASSERT_EQ(owner.crops.size(), 1u);
    EXPECT_FLOAT_EQ(owner.crops[0].first, 0.2f);
    EXPECT_FLOAT_EQ(owner.crops[0].second, 0.8f);
    EXPECT_FLOAT_EQ(host.plain("Start"), 0.0f);
    EXPECT_FLOAT_EQ(host.plain("End"), 100.0f);
    EXPECT_EQ(start.valuesOutsideGestures + end.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Start"), 20.0f);
    EXPECT_FLOAT_EQ(host.plain("End"), 80.0f);
}

// Fewer linked parameters than eight: the missing roles stay at their defaults; nothing breaks.
TEST(SampleViewContainer, FewerParametersLeaveTheirRolesAlone)
{
    quarzel::test::TemporaryHome home;
    SampleHost host;
    auto linked = host.linked();
    // Keeps Reverse, Level and Start. Start still follows the host, to 0.4, while the changes to
    // End and Loop find no linked role: the end marker stays at 0 and the loop stays off.
    linked.resize(3);
    SampleViewContainer control(&host.display, linked, "Sample");
    TestFrame frame;
    frame.hold(control, {0, 0, 300, 150});
    control.attach(host.state);
    host.set("Start", 40.0f);
    host.set("End", 60.0f);
    host.set("Loop", 1.0f);
    control.update();
    // Has to cope with a missing end parameter as well as a missing owner.
    control.cropSample();
    EXPECT_FLOAT_EQ(control.getSampleView().getWindow().getControlView().getCursor(0).value, 0.4f);
    EXPECT_FLOAT_EQ(control.getSampleView().getWindow().getControlView().getCursor(1).value, 0.0f);
    EXPECT_FALSE(control.getSampleView().getWindow().getControlView().getIsLooping());
    EXPECT_FALSE(paint(control).isNull());
}

// The view fills the control less its margins, over the title row.
TEST_F(SampleEditorTest, LayoutAndFileChooser)
{
    const auto& m = frame.metrics;
    const int l = static_cast<int>(m.getHorizontalMargin()), t = static_cast<int>(m.getVerticalMargin());
    // The margins are cut to whole pixels and taken off on both sides.
    EXPECT_EQ(view().getBounds(), juce::Rectangle<int>(l, t, 400 - 2 * l, 200 - 2 * t));
    EXPECT_EQ(window().getBounds(), view().getLocalBounds());
    EXPECT_EQ(markers().getBounds(), window().getLocalBounds());
    EXPECT_EQ(control.getFileChooser().getResult(), juce::File());
    EXPECT_EQ(view().getAudioFormats(), "*.wav,*.bwf,*.aiff,*.aif,*.flac,*.ogg");
}

TEST(ContainerBuilder, BuildsTheSampleEditorFromItsCode)
{
    quarzel::test::TemporaryHome home;
    SampleHost host;
    // A vector of Parameter pointers does not convert to one of ParameterBase pointers, so the
    // list is copied one by one.
    std::vector<ParameterBase*> linked;
    for (auto* p : host.linked())
        linked.push_back(p);
    ContainerBuilder builder;
    std::unique_ptr<UIContainer> built(builder.build(&host.display, "Sample", UISampleView, linked, {}, {}));
    // The builder returns the base type; the cast checks that the code UISampleView produced this
    // very control.
    auto* control = dynamic_cast<SampleViewContainer*>(built.get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parameter, &host.display);
    EXPECT_EQ(control->getTitle(), "SAMPLE");
    control->attach(host.state);
    // The end marker at 0.7 shows that the builder passed on the linked parameters in their order.
    host.set("End", 70.0f);
    control->update();
    EXPECT_FLOAT_EQ(control->getSampleView().getWindow().getControlView().getCursor(1).value, 0.7f);

    // A host parameter in place of the display-only one reaches the control as none.
    std::unique_ptr<UIContainer> wrongKind(builder.build(host.models[0].get(), "Sample", UISampleView, linked, {}, {}));
    // The editor is still built in this case, only without a parameter of its own.
    ASSERT_NE(dynamic_cast<SampleViewContainer*>(wrongKind.get()), nullptr);
    EXPECT_EQ(wrongKind->parameter, nullptr);
}
