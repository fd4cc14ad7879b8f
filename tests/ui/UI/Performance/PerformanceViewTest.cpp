/*
 * Tests the strip of two wheels and a keyboard in both directions. Host notes and wheel moves come
 * in through direct delegate calls or through a KeyboardMirror that another thread writes, and the
 * strip shows them when update() runs. The user's mouse goes the other way, reported to a
 * RecordingEditor that acts as delegate for keys and wheels alike. One rule runs through the
 * tests: what the host sent is displayed but not reported back, so the recorded lists stay empty
 * until the mouse plays something.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "Processors/InstrumentProcessor.h"
#include "UI/Performance/PerformanceView.h"

namespace juce
{
// The framework's own step of its message loop (modal loops are off in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace quarzel::ui_test;

namespace
{
// What the instrument editor would turn into MIDI.
struct RecordingEditor : KeyboardKeyDelegate, WheelViewDelegate
{
    void noteOnUI(int note) override { notes.push_back(note); }
    // Stored as -1 - note so that the release of note 0 differs from its start; the release of 48
    // reads -49.
    void noteOffUI(int note) override { notes.push_back(-1 - note); }
    void onWheelValueChanged(WheelType type, float value) override { wheels.push_back({type, value}); }

    std::vector<int> notes;
    std::vector<std::pair<WheelType, float>> wheels;
};

// Lets asynchronous callbacks run, as the message loop would between ticks.
void runPerformanceMessages()
{
    // Passing true makes the call return when nothing is pending instead of blocking. The limit of
    // 100 ends the loop even if callbacks keep posting new messages.
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// The order of the members matters. The view takes pointers to the editor and the mouse is built
// on the frame, so those come first; destruction runs backwards, and the view goes before the
// editor and frame it was using. The constructor's body runs once all four exist.
struct Strip
{
    explicit Strip(float editorHeight = defaultEditorHeight) : frame(editorHeight)
    {
        frame.hold(view, {0, 0, 1000, 60});
        frame.enableMouse();
    }
    TestFrame frame;
    RecordingEditor editor;
    PerformanceView view{&editor, &editor};
    Mouse mouse{frame};
};
} // namespace

TEST(PerformanceView, LaysOutWheelsAndKeyboard)
{
    // The strip is the editor's width (4/3 of its height) and the keyboard band's height.
    const std::pair<int, int> sizes[] = {
        {1000, 60},
        {static_cast<int>(4.0f * minimumEditorHeight / 3.0f), static_cast<int>(metricsAt(minimumEditorHeight).getKeyboardHeight())},
        {static_cast<int>(4.0f * defaultEditorHeight / 3.0f), static_cast<int>(metricsAt(defaultEditorHeight).getKeyboardHeight())},
        {static_cast<int>(4.0f * maximumEditorHeight / 3.0f), static_cast<int>(metricsAt(maximumEditorHeight).getKeyboardHeight())},
    };
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE(juce::String(w) + "x" + juce::String(h));
        RecordingEditor editor;
        PerformanceView view(&editor, &editor);
        view.setSize(w, h);
        // A wheel takes two percent of the width, rounded down: 20 pixels at 1000. The wheel drawn
        // in it is 4 narrower, which leaves the gaps between neighbours.
        const int wheel = static_cast<int>(w * 0.02f);
        EXPECT_EQ(view.wheelWidth, wheel);
        EXPECT_EQ(view.pitchWheel->getBounds(), juce::Rectangle<int>(2, 4, wheel - 4, h - 6));
        EXPECT_EQ(view.modWheel->getBounds(), juce::Rectangle<int>(2 + wheel, 4, wheel - 4, h - 6));
        // The keyboard gets what remains after both wheels. At 1000 wide it starts at 42 and is
        // 1000 - 44 = 956 wide, so it ends at 998 with the same 2 pixel edge as on the left. The
        // height less 6 is 4 above and 2 below.
        EXPECT_EQ(view.keyboard->getBounds(), juce::Rectangle<int>(2 + 2 * wheel, 4, w - 2 * (2 + wheel), h - 6));
    }
    // The worked example: wheels 16 wide at 2 and 22, keyboard from 42, 956 wide, all 54 high.
    RecordingEditor editor;
    PerformanceView view(&editor, &editor);
    view.setSize(1000, 60);
    EXPECT_EQ(view.modWheel->getX(), 22);
    EXPECT_EQ(view.keyboard->getBounds(), juce::Rectangle<int>(42, 4, 956, 54));
}

TEST(PerformanceView, MirrorsNotesAndWheelsWrittenByAnotherThread)
{
    Strip strip;
    KeyboardMirror mirror;
    strip.view.followMirror(&mirror);

    std::thread([&] {
        mirror.noteOn(60, false);
        mirror.noteOn(67, false);
        mirror.noteOn(72, true);
        // Note 67 goes on and off again before the strip has looked, so it must not be lit on the
        // tick.
        mirror.noteOff(67, false);
        mirror.pitchWheel(0.8f);
        mirror.modWheel(0.25f);
        // There is no such note; it must not disturb the others.
        mirror.noteOn(500, false);
    }).join();
    // Writing to the mirror touches no key. The strip reads it during update(), unlike
    // noteOnMIDI(), which sets the key's state in the call itself.
    EXPECT_FALSE(strip.view.keyboard->keys[60]->isLit());

    strip.view.update();
    const auto& keys = strip.view.keyboard->keys;
    EXPECT_TRUE(keys[60]->isLit());
    EXPECT_FALSE(keys[67]->isLit());
    EXPECT_TRUE(keys[72]->isSecondaryLit());
    EXPECT_FALSE(keys[72]->isLit());
    EXPECT_FLOAT_EQ(strip.view.pitchWheel->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(strip.view.modWheel->getValue(), 0.25f);

    // The host's own wheels are shown, never sent back: not now, not a tick later.
    runPerformanceMessages();
    // A report might be queued as a message instead of sent directly, so the queue is run both
    // before and after a second tick before the lists are checked.
    strip.view.update();
    runPerformanceMessages();
    EXPECT_TRUE(strip.editor.wheels.empty());
    EXPECT_TRUE(strip.editor.notes.empty());

    mirror.noteOff(60, false);
    // Note 60 has been released by itself; this call has to clear 72 as well, which was held as a
    // secondary note.
    mirror.allNotesOff();
    strip.view.update();
    EXPECT_FALSE(keys[60]->isLit());
    EXPECT_FALSE(keys[72]->isSecondaryLit());
}

TEST(PerformanceView, DelegateCallsFromAnotherThreadShowOnTheTick)
{
    Strip strip;
    // Calls go through the interface a processor would use, not through the view's own type.
    InstrumentProcessorDelegate& delegate = strip.view;
    std::thread([&] {
        delegate.noteOnMIDI(62, false);
        delegate.pitchWheelMIDI(0.25f);
        delegate.modWheelMIDI(1.0f);
    }).join();
    // Still at the centre: the bend from the other thread is only kept for now, and the wheel
    // moves in update() on this thread.
    EXPECT_FLOAT_EQ(strip.view.pitchWheel->getValue(), 0.5f);
    strip.view.update();
    EXPECT_TRUE(strip.view.keyboard->keys[62]->isLit());
    EXPECT_FLOAT_EQ(strip.view.pitchWheel->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(strip.view.modWheel->getValue(), 1.0f);
    runPerformanceMessages();
    EXPECT_TRUE(strip.editor.wheels.empty());
}

TEST(PerformanceView, PitchWheelSpringsBackAndReportsTheCentreAtRelease)
{
    Strip strip;
    auto& wheel = *strip.view.pitchWheel;
    const float h = static_cast<float>(wheel.getHeight());
    const float x = 0.5f * static_cast<float>(wheel.getWidth());
    strip.mouse.press(wheel, {x, 0.5f * h});
    // y grows downwards, so 0.1 of the height is near the top, where the wheel's value is high.
    strip.mouse.drag(wheel, {x, 0.1f * h});
    ASSERT_FALSE(strip.editor.wheels.empty());
    // The exact value depends on the thumb's geometry, so it is remembered here and compared later
    // instead of being written as a number.
    const float held = strip.editor.wheels.back().second;
    EXPECT_GT(held, 0.7f);
    EXPECT_EQ(strip.editor.wheels.back().first, WheelViewDelegate::pitch);

    // A host bend arriving during the drag does not move the wheel under the user's hand.
    strip.view.pitchWheelMIDI(0.1f);
    // The tick would normally apply the 0.1 just received; while the mouse holds the wheel it must
    // leave the value alone.
    strip.view.update();
    EXPECT_FLOAT_EQ(wheel.getValue(), held);

    strip.mouse.release(wheel, {x, 0.1f * h});
    // Reported at once, not a tick later.
    EXPECT_FLOAT_EQ(strip.editor.wheels.back().second, 0.5f);
    EXPECT_FLOAT_EQ(wheel.getValue(), 0.5f);
    // The centre has been reported by now. Counting the reports shows that no queued message
    // repeats it after the release.
    const auto reports = strip.editor.wheels.size();
    runPerformanceMessages();
    EXPECT_EQ(strip.editor.wheels.size(), reports);
}

TEST(PerformanceView, ModWheelKeepsItsValue)
{
    Strip strip;
    auto& wheel = *strip.view.modWheel;
    const float h = static_cast<float>(wheel.getHeight());
    const float x = 0.5f * static_cast<float>(wheel.getWidth());
    strip.mouse.press(wheel, {x, 0.9f * h});
    // From near the bottom up to 0.3 of the height, which is above the middle, so the value has to
    // end over 0.5.
    strip.mouse.drag(wheel, {x, 0.3f * h});
    strip.mouse.release(wheel, {x, 0.3f * h});
    runPerformanceMessages();
    ASSERT_FALSE(strip.editor.wheels.empty());
    EXPECT_EQ(strip.editor.wheels.back().first, WheelViewDelegate::modulation);
    EXPECT_GT(strip.editor.wheels.back().second, 0.5f);
    // After the release the wheel still shows the last value it reported, where the pitch wheel
    // would have gone back to 0.5.
    EXPECT_FLOAT_EQ(wheel.getValue(), strip.editor.wheels.back().second);
}

TEST(PerformanceView, ReleasingHeldInputSendsNoteOffsAndRecentresThePitchWheel)
{
    Strip strip;
    auto& key = *strip.view.keyboard->keys[48];
    auto& wheel = *strip.view.pitchWheel;
    const float x = 0.5f * static_cast<float>(wheel.getWidth());
    // Row 50 of a key 54 high is below the black keys, so the press lands on the white key.
    strip.mouse.press(key, {5.0f, 50.0f});
    ASSERT_EQ(strip.editor.notes, std::vector<int>({48}));

    // Ends whatever the mouse is holding without waiting for the button to come up, so no note is
    // left sounding.
    strip.view.releaseHeldInput();
    EXPECT_EQ(strip.editor.notes, std::vector<int>({48, -49}));
    EXPECT_FALSE(key.isLit());
    // The mouse's own release afterwards sends no second note-off.
    strip.mouse.release(key, {5.0f, 50.0f});
    // A repeated note-off would show as a second -49 in the list.
    EXPECT_EQ(strip.editor.notes, std::vector<int>({48, -49}));

    // A wheel held off the centre.
    strip.mouse.press(wheel, {x, 0.05f * static_cast<float>(wheel.getHeight())});
    ASSERT_FALSE(strip.editor.wheels.empty());
    // The press alone has moved the wheel well off the centre. Without this check, the 0.5
    // expected below could be the resting value and prove nothing.
    ASSERT_GT(strip.editor.wheels.back().second, 0.6f);
    strip.view.releaseHeldInput();
    EXPECT_FLOAT_EQ(strip.editor.wheels.back().second, 0.5f);
    EXPECT_FLOAT_EQ(wheel.getValue(), 0.5f);
}

TEST(PerformanceView, ReleasingLeavesTheHostsBendAlone)
{
    Strip strip;
    strip.view.pitchWheelMIDI(0.9f);
    strip.view.modWheelMIDI(0.7f);
    strip.view.update();
    // Nothing is held by the mouse here. Recentring regardless would report 0.5 and cancel the
    // bend the host is still applying, so only a wheel under the user's hand is let go.
    strip.view.releaseHeldInput();
    EXPECT_TRUE(strip.editor.wheels.empty());
    EXPECT_TRUE(strip.editor.notes.empty());
    EXPECT_FLOAT_EQ(strip.view.pitchWheel->getValue(), 0.9f);
}

// Host MIDI through the real processor reaches the strip through the processor's own words.
TEST(PerformanceView, FollowsTheProcessorsMirror)
{
    ProductFixture fixture;
    // The fixture hands out a more general processor type, and the mirror is a member of
    // InstrumentProcessor.
    auto* processor = dynamic_cast<InstrumentProcessor*>(&fixture.processor());
    ASSERT_NE(processor, nullptr);
    processor->prepareToPlay(48000.0, 256);
    Strip strip;
    strip.view.followMirror(&processor->keyboardMirror);

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 10);
    // Pitch bend has 14 bits, 0 to 16383, so this is the highest position and must show as 1.
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 20);
    // Controller 1 is the modulation wheel in MIDI, and 127 is its highest value, again shown as
    // 1.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 30);
    processor->processBlock(buffer, midi);
    strip.view.update();
    EXPECT_TRUE(strip.view.keyboard->keys[57]->isLit());
    EXPECT_FLOAT_EQ(strip.view.pitchWheel->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(strip.view.modWheel->getValue(), 1.0f);

    // The strip goes away while the processor plays on.
    strip.view.followMirror(nullptr);
    // The buffer may still hold the first block's events; without clearing it the note-on for 57
    // could be played again together with the note-off.
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOff(1, 57), 0);
    processor->processBlock(buffer, midi);
    // The strip no longer follows, so the mirror is asked directly: the processor keeps it up to
    // date with nobody reading it.
    EXPECT_FALSE(processor->keyboardMirror.isNoteOn(57, false));
    EXPECT_TRUE(strip.editor.wheels.empty());
    processor->releaseResources();
}

TEST(PerformanceViewPaint, KeysAndWheelsInTheirColours)
{
    for (const float height : {defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        TestFrame frame(height);
        RecordingEditor editor;
        PerformanceView view(&editor, &editor);
        const int w = static_cast<int>(4.0f * height / 3.0f);
        const int h = static_cast<int>(frame.metrics.getKeyboardHeight());
        frame.hold(view, {0, 0, w, h});
        view.noteOnMIDI(60, false);
        view.modWheelMIDI(1.0f);
        view.update();
        const auto image = paint(view);

        // Turns a position given as fractions of a component into a pixel of the painted strip.
        // The wheels are direct children, so their bounds already fit the image. The keys' bounds
        // count from the keyboard's corner, which has to be added.
        const auto at = [&](juce::Component& c, float fx, float fy) {
            const auto b = c.getBoundsInParent().toFloat();
            const auto origin = c.getParentComponent() == &view ? juce::Point<float>() : view.keyboard->getPosition().toFloat();
            return image.getPixelAt(static_cast<int>(origin.x + b.getX() + fx * b.getWidth()),
                                    static_cast<int>(origin.y + b.getY() + fy * b.getHeight()));
        };
        auto& keys = view.keyboard->keys;
        // 0.85 of the way down is below the black keys, which cover the top 0.65.
        EXPECT_TRUE(near(at(*keys[60], 0.5f, 0.85f), Varnik::blue));
        EXPECT_TRUE(near(at(*keys[62], 0.5f, 0.85f), Varnik::white));
        EXPECT_TRUE(near(at(*keys[61], 0.5f, 0.5f), juce::Colours::black));
        // Pitch wheel: thumb in the middle, track above it; mod wheel: thumb at the top.
        EXPECT_TRUE(near(at(*view.pitchWheel, 0.5f, 0.5f), Varnik::blue.darker(0.1f)));
        const auto track = at(*view.pitchWheel, 0.5f, 0.15f);
        // An alpha of 51 is a fifth of 255: the track is a faint blue, checked first for its
        // strength and then, made opaque, for its colour.
        EXPECT_NEAR(track.getAlpha(), 51, 4);
        // The tolerance is wider because one rounding step at alpha 51 grows to about 5 when the
        // colour is scaled back to full strength.
        EXPECT_TRUE(near(track.withAlpha(1.0f), Varnik::blue, 8));
        EXPECT_TRUE(near(at(*view.modWheel, 0.5f, 0.1f), Varnik::blue.darker(0.1f)));
        // With the wheel at 1 the thumb is at the top, so the lower part must not have its colour,
        // even by a generous margin.
        EXPECT_FALSE(near(at(*view.modWheel, 0.5f, 0.6f), Varnik::blue.darker(0.1f), 20));
    }
}

namespace
{
// Registers the strip with the controls sheet while static variables are initialised, before
// main() runs. The bool exists only to make that call happen, hence the attribute for a variable
// nobody reads.
[[maybe_unused]] const bool stripEntry = ControlsSheet::add({"Keyboard strip", 480.0f, 50.0f, [](ProductFixture&) {
    // Static because the returned view keeps pointers to it and lives on after this function has
    // ended.
    static RecordingEditor editor;
    auto view = std::make_unique<PerformanceView>(&editor, &editor);
    std::vector<std::pair<std::vector<int>, juce::Colour>> groups{{{36, 37, 38, 39, 40, 41, 42, 43}, Varnik::green}};
    view->setSpecialKeys(groups);
    view->noteOnMIDI(60, false);
    view->noteOnMIDI(64, true);
    // 38 is also in the green group, so the sheet shows a pressed special key in darkened green,
    // beside 60 in blue and 64 in orange.
    view->noteOnMIDI(38, false);
    view->pitchWheelMIDI(0.75f);
    view->modWheelMIDI(0.4f);
    // Without a tick the wheels would still show their old positions and the notes would be
    // waiting.
    view->update();
    return std::unique_ptr<juce::Component>(std::move(view));
}});
} // namespace
