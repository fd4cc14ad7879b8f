/*
 * Checks the pieces through which controls read and write host parameters. A ParameterEdit writes
 * plain values to a bound parameter, while a GestureRecorder and the undo manager show how those
 * writes are grouped. In the other direction, PendingValue hands the latest value from a writing
 * thread to a reading one, and ParameterListener does the same for changes made by the host.
 * FeedbackCells give access to values the kernel holds for a parameter. The last test repeats the
 * undo checks for a framework slider, whose drags are bracketed by a listener.
 */
#include <thread>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DSPKernel.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/ParameterBinding.h"

using namespace quarzel::ui_test;

class ParameterEditTest : public ::testing::Test
{
protected:
    // A new fixture is built for each test, so Level starts at 2 and Mode at 1, with nothing left
    // over from earlier edits.
    FakeHostProcessor host;
};

TEST_F(ParameterEditTest, BindsByIdOnly)
{
    // The failed bind leaves the edit unbound but usable: the same object binds to Level
    // afterwards, and the value of 2 shows that the earlier write of 3 was dropped.
    ParameterEdit edit;
    EXPECT_FALSE(edit.bind(host.state, "Nope"));
    EXPECT_FALSE(edit.isBound());
    edit.setPlainValue(3.0f); // unbound: nothing happens
    EXPECT_TRUE(edit.bind(host.state, "Level"));
    EXPECT_EQ(edit.getHostParameter(), &host.parameter("Level"));
    EXPECT_FLOAT_EQ(edit.getPlainValue(), 2.0f);
    EXPECT_FLOAT_EQ(edit.getDefaultPlainValue(), 2.0f);
}

// Every kind is written through its own range in plain units.
TEST_F(ParameterEditTest, WritesPlainValuesOfEveryKind)
{
    // The value written and the value that both the host and the edit must then report; they
    // differ only where the range limits the write.
    struct Case
    {
        const char* id;
        float plain;
        float expected;
    };
    // The rows share one host and run in order, so Switch is turned on before it is turned off and
    // the 0 is a real change. The last row aims above Level's range: 12 is limited to 10.
    const Case cases[] = {{"Level", 7.5f, 7.5f}, {"Mode", 3.0f, 3.0f}, {"Mode", 4.0f, 4.0f},
                          {"Switch", 1.0f, 1.0f}, {"Switch", 0.0f, 0.0f}, {"Level", 12.0f, 10.0f}};
    for (const auto& c : cases)
    {
        ParameterEdit edit;
        ASSERT_TRUE(edit.bind(host.state, c.id));
        edit.setPlainValue(c.plain);
        EXPECT_FLOAT_EQ(host.plain(c.id), c.expected) << c.id << " " << c.plain;
        EXPECT_FLOAT_EQ(edit.getPlainValue(), c.expected) << c.id;
    }
}

TEST_F(ParameterEditTest, AClickIsOneGestureAndOneUndoStep)
{
    ParameterEdit edit;
    edit.bind(host.state, "Mode");
    GestureRecorder recorder(host.parameter("Mode"));
    // Without beginEdit, a write opens and closes its own gesture. Mode goes 1, 3, 0, so the two
    // undos below must pass through 3 before they reach 1.
    edit.setPlainValue(3.0f);
    edit.setPlainValue(0.0f);
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Mode"), 3.0f);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
}

TEST_F(ParameterEditTest, ADragIsOneGestureAndOneUndoStep)
{
    ParameterEdit edit;
    edit.bind(host.state, "Level");
    GestureRecorder recorder(host.parameter("Level"));
    edit.beginEdit();
    EXPECT_TRUE(edit.isEditing());
    // Steps of 0.5 are exact in binary, so the loop really ends on 9.0 and makes (9.0 - 2.5) / 0.5
    // + 1 = 14 writes.
    for (float v = 2.5f; v <= 9.0f; v += 0.5f)
        edit.setPlainValue(v);
    edit.beginEdit(); // already editing: no second gesture
    edit.endEdit();
    edit.endEdit(); // closed already
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(recorder.values.size(), 14u);
    EXPECT_EQ(undoSteps(host.undoManager), 1);
    // Undo jumps over the intermediate values back to the 2 from before the drag, and redo goes
    // straight to its last value.
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    host.undoManager.redo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 9.0f);
}

// Two quick edits stay two undo steps even when the framework has not yet copied the first
// into the tree.
TEST_F(ParameterEditTest, EditsOfDifferentParametersStaySeparate)
{
    ParameterEdit level, mode;
    level.bind(host.state, "Level");
    mode.bind(host.state, "Mode");
    level.setPlainValue(5.0f);
    mode.setPlainValue(4.0f);
    // The history is now Level 2 to 5, Mode 1 to 4, Level 5 to 6. The first undo may take back
    // only the 6 and the second only Mode's change; if the steps had merged, Level would fall back
    // to 2 too early.
    level.beginEdit();
    level.setPlainValue(6.0f);
    level.endEdit();
    EXPECT_EQ(undoSteps(host.undoManager), 3);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 5.0f);
    EXPECT_FLOAT_EQ(host.plain("Mode"), 4.0f);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Mode"), 1.0f);
    EXPECT_FLOAT_EQ(host.plain("Level"), 5.0f);
}

TEST_F(ParameterEditTest, DestroyingAnOpenEditClosesItsGesture)
{
    // The recorder is declared outside the block so that it outlives the edit and still sees the
    // gesture end sent by the edit's destructor.
    GestureRecorder recorder(host.parameter("Switch"));
    {
        ParameterEdit edit;
        edit.bind(host.state, "Switch");
        edit.beginEdit();
        edit.setPlainValue(1.0f);
    }
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
}

TEST(PendingValue, TakesTheLatestValueOnce)
{
    PendingValue pending;
    float value = -1.0f;
    EXPECT_FALSE(pending.take(value));
    // The second store replaces the first before anyone reads it, so one take returns 2 and leaves
    // nothing pending.
    pending.store(1.0f);
    pending.store(2.0f);
    EXPECT_TRUE(pending.isPending());
    EXPECT_TRUE(pending.take(value));
    EXPECT_EQ(value, 2.0f);
    EXPECT_FALSE(pending.take(value));
}

// A writer thread and a reading tick: the reader always ends with the writer's last value.
TEST(PendingValue, AReaderNeverMissesTheLastValue)
{
    PendingValue pending;
    // Integers of this size convert to float exactly, so the final value can be compared for
    // equality.
    constexpr int count = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= count; ++i)
            pending.store(static_cast<float>(i));
    });
    float seen = 0.0f, value = 0.0f;
    // The loop ends only once the last value has arrived; if that store were lost, the test would
    // hang here instead of failing.
    while (seen < static_cast<float>(count))
        if (pending.take(value))
        {
            // Values may be skipped when the writer is faster, but they must not go backwards.
            EXPECT_GE(value, seen);
            seen = value;
        }
    writer.join();
    EXPECT_EQ(seen, static_cast<float>(count));
}

TEST(ParameterListener, StoresHostChangesForTheTick)
{
    FakeHostProcessor host;
    float value = 0.0f;
    {
        ParameterListener listener;
        EXPECT_FALSE(listener.attach(host.state, "Nope"));
        ASSERT_TRUE(listener.attach(host.state, "Mode"));
        // The current value arrives first.
        ASSERT_TRUE(listener.take(value));
        EXPECT_EQ(value, 1.0f);
        EXPECT_FALSE(listener.take(value));
        // setValueNotifyingHost expects a value from 0 to 1, hence the conversion. Joining the
        // thread at once makes sure that its store is finished before the take below.
        auto& mode = host.parameter("Mode");
        // From another thread, as host automation.
        std::thread([&] { mode.setValueNotifyingHost(mode.convertTo0to1(3.0f)); }).join();
        ASSERT_TRUE(listener.take(value));
        EXPECT_EQ(value, 3.0f);
    }
    // Gone with its owner: later changes reach no one.
    auto& mode = host.parameter("Mode");
    // The listener is destroyed by now. Had it stayed registered with the state, this write would
    // call into a dead object.
    mode.setValueNotifyingHost(mode.convertTo0to1(2.0f));
    EXPECT_EQ(value, 3.0f);
}

TEST(FeedbackCells, ReachTheKernelsSlotsOfTheParameter)
{
    ProductFixture fixture;
    auto& kernel = *fixture.processor().kernel;
    // A parameter the engine modulates has cells; the value is the kernel's.
    Parameter* cutoff = fixture.parameter("FilterCutoff");
    ASSERT_NE(cutoff, nullptr);
    ASSERT_GE(cutoff->feedbackCount, 1);
    auto cells = FeedbackCells::find(fixture.state(), *cutoff);
    ASSERT_TRUE(cells.exists());
    // The parameter's index selects both its feedback slot and its modulated flag. The cells were
    // looked up before these writes, so seeing the new values proves that they refer to the
    // kernel's storage and hold no copy.
    kernel.setFeedback(static_cast<unsigned long>(cutoff->index), 0.625f);
    EXPECT_EQ(cells.value(), 0.625f);
    kernel.modulatedFlags[static_cast<std::size_t>(cutoff->index)]->store(true);
    EXPECT_TRUE(cells.isModulated());
    // Slots beyond the parameter's count, and parameters without feedback, have none.
    EXPECT_FALSE(FeedbackCells::find(fixture.state(), *cutoff, cutoff->feedbackCount).exists());
    // One parameter without feedback is enough, so the loop stops at the first.
    for (auto* entry : fixture.processor().getParameters()->items)
        if (entry->feedbackCount == 0)
        {
            EXPECT_FALSE(FeedbackCells::find(fixture.state(), *entry).exists()) << entry->name;
            EXPECT_EQ(FeedbackCells::find(fixture.state(), *entry).value(), 0.0f);
            break;
        }
    // A value reported once is taken once.
    kernel.setFeedback(static_cast<unsigned long>(cutoff->index), 0.5f);
    // takePositive returns a value above zero and resets the slot to 0. A negative value yields 0
    // and stays in the slot, as the -0.25 below shows.
    EXPECT_EQ(cells.takePositive(), 0.5f);
    EXPECT_EQ(cells.value(), 0.0f);
    EXPECT_EQ(cells.takePositive(), 0.0f);
    kernel.setFeedback(static_cast<unsigned long>(cutoff->index), -0.25f);
    EXPECT_EQ(cells.takePositive(), 0.0f);
    EXPECT_EQ(cells.value(), -0.25f);
    EXPECT_EQ(FeedbackCells().takePositive(), 0.0f);
    // A processor without a kernel offers none.
    FakeHostProcessor host;
    EXPECT_FALSE(FeedbackCells::find(host.state, *cutoff).exists());
}

namespace
{
// What a slider control adds to the framework's attachment: one undo step per drag.
struct SliderUndoSteps : juce::Slider::Listener
{
    explicit SliderUndoSteps(juce::AudioProcessorValueTreeState& s) : state(s) {}
    void sliderValueChanged(juce::Slider*) override {}
    // The attachment writes the values itself; this listener merely marks where the undo step
    // starts and ends, which is why sliderValueChanged is empty.
    void sliderDragStarted(juce::Slider*) override { ParameterEdit::beginUndoStep(state); }
    void sliderDragEnded(juce::Slider*) override { ParameterEdit::endUndoStep(state); }
    juce::AudioProcessorValueTreeState& state;
};
} // namespace

TEST(UndoSteps, EachSliderDragThroughTheAttachmentIsOneStep)
{
    FakeHostProcessor host;
    TestFrame frame;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    frame.hold(slider, {0, 0, 200, 30});
    frame.enableMouse();
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(host.state, "Level", slider);
    SliderUndoSteps steps(host.state);
    slider.addListener(&steps);
    GestureRecorder recorder(host.parameter("Level"));

    Mouse mouse(frame);
    // The first drag ends right of the centre and the second left of it, so the checks need only
    // ask on which side of 5 the value lies.
    for (const float to : {120.0f, 60.0f})
    {
        mouse.press(slider, {100, 15});
        mouse.drag(slider, {110, 15});
        mouse.drag(slider, {to, 15});
        mouse.release(slider, {to, 15});
    }
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    EXPECT_EQ(recorder.valuesOutsideGestures, 0);
    EXPECT_GT(recorder.values.size(), 3u);
    const float last = host.plain("Level");
    EXPECT_LT(last, 5.0f);
    EXPECT_EQ(undoSteps(host.undoManager), 2);
    host.undoManager.undo();
    EXPECT_GT(host.plain("Level"), 5.0f);
    host.undoManager.undo();
    EXPECT_FLOAT_EQ(host.plain("Level"), 2.0f);
    // The listener is declared after the slider and dies before it, so it must be removed or the
    // slider would keep a dangling pointer.
    slider.removeListener(&steps);
}
