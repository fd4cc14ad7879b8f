// The keyboard strip of the product editor: keys and wheels reach the engine as channel-1 MIDI,
// host MIDI shows on the strip without being sent back, closing lets go of held input, and the
// editor can be opened and closed while the audio thread plays and automates.

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "UI/Performance/PerformanceView.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
// What the strip has handed to the audio thread so far (taken out of the queue).
std::vector<juce::MidiMessage> takeInterfaceMidi(PluginProcessor& processor)
{
    // Draining empties the queue, so each call returns only what was sent since the last one. Some
    // tests call it just to discard earlier messages.
    std::vector<juce::MidiMessage> messages;
    processor.interfaceMidi.drain([&messages](const InterfaceMidiQueue::Entry& entry) {
        messages.emplace_back(entry.bytes, entry.size);
    });
    return messages;
}

KeyboardKey& key(KivoEditor& editor, int note)
{
    // Keys are indexed directly by MIDI note number, so the note must be one the strip has a key
    // for.
    return *editor.keyboard->keyboard->keys[static_cast<std::size_t>(note)];
}

TEST(InstrumentEditor, AKeyOfTheStripPlaysTheEngineAndTheOutputMeterRises)
{
    EditorHarness h;
    auto& editor = h.open();
    // Gives the silent baseline. lastPeak holds the peak of the last block rendered, not the
    // highest of the run.
    h.render(4);
    ASSERT_EQ(h.lastPeak, 0.0f);

    Mouse mouse(*h.frame);
    auto& middleC = key(editor, 60);
    // Presses at 90 % of the key's height, the lower end of a white key. The 40 blocks after it
    // are 40 x 256 / 48000, about 0.21 s of sound.
    mouse.press(middleC, middleC.getLocalBounds().getCentre().toFloat().withY(middleC.getHeight() * 0.9f));
    h.render(40);
    EXPECT_GT(h.lastPeak, 0.01f);
    EXPECT_GT(h.processor->kernel->getFeedback(P::Peak), 0.0f) << "the output meter's value";

    mouse.release(middleC, middleC.getLocalBounds().getCentre().toFloat().withY(middleC.getHeight() * 0.9f));
    // 600 blocks are 3.2 s, time for the release to fade; only the last block's peak is then
    // compared.
    h.render(600);
    EXPECT_LT(h.lastPeak, 1.0e-4f) << "the note-off reached the engine";
}

TEST(InstrumentEditor, KeysAndWheelsSendChannelOneMessages)
{
    EditorHarness h;
    auto& editor = h.open();
    Mouse mouse(*h.frame);
    auto& note = key(editor, 64);
    const auto at = note.getLocalBounds().getCentre().toFloat().withY(note.getHeight() * 0.9f);
    mouse.press(note, at);
    mouse.release(note, at);
    // Nothing was rendered since the click, so both messages are still waiting in the queue.
    auto sent = takeInterfaceMidi(*h.processor);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].isNoteOn());
    EXPECT_EQ(sent[0].getChannel(), 1);
    EXPECT_EQ(sent[0].getNoteNumber(), 64);
    EXPECT_EQ(sent[0].getVelocity(), 100);
    EXPECT_TRUE(sent[1].isNoteOff());
    EXPECT_EQ(sent[1].getNoteNumber(), 64);
    EXPECT_EQ(sent[1].getVelocity(), 0);

    struct WheelCase
    {
        WheelViewDelegate::WheelType type;
        float value;
        int sent;
    };
    // Pitch uses 14 bits and modulation 7, with halves rounded up: 0.5 x 16383 = 8191.5 gives
    // 8192, the wheel's centre, and 0.5 x 127 = 63.5 gives 64.
    for (const auto& c : {WheelCase{WheelViewDelegate::pitch, 0.5f, 8192}, WheelCase{WheelViewDelegate::pitch, 1.0f, 16383},
                          WheelCase{WheelViewDelegate::pitch, 0.0f, 0}, WheelCase{WheelViewDelegate::modulation, 0.5f, 64},
                          WheelCase{WheelViewDelegate::modulation, 1.0f, 127}})
    {
        editor.onWheelValueChanged(c.type, c.value);
        sent = takeInterfaceMidi(*h.processor);
        // Each move must queue exactly one message, and the lines below index it.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].getChannel(), 1);
        if (c.type == WheelViewDelegate::pitch)
            EXPECT_EQ(sent[0].getPitchWheelValue(), c.sent) << c.value;
        else
        {
            EXPECT_TRUE(sent[0].isControllerOfType(1));
            EXPECT_EQ(sent[0].getControllerValue(), c.sent) << c.value;
        }
    }
}

TEST(InstrumentEditor, AUserMoveOfTheModWheelReachesTheEngine)
{
    EditorHarness h;
    auto& editor = h.open();
    // Goes through the slider, where the test above calls the editor's callback directly. The
    // synchronous notification has run by the time setValue returns, so the message can be read on
    // the next line.
    editor.keyboard->modWheel->getSlider().setValue(1.0, juce::sendNotificationSync);
    const auto sent = takeInterfaceMidi(*h.processor);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isControllerOfType(1));
    EXPECT_EQ(sent[0].getControllerValue(), 127);
}

TEST(InstrumentEditor, HostNotesLightKeysAndHostWheelsMoveTheWheelsWithoutEcho)
{
    EditorHarness h;
    auto& editor = h.open();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90)), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 10);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 20);
    h.render(1, midi);
    // The strip picks up what the block brought on the editor's tick, not during rendering.
    h.tick();
    EXPECT_TRUE(key(editor, 67).isLit());
    // The neighbouring key would catch a strip that is off by one note.
    EXPECT_FALSE(key(editor, 66).isLit());
    EXPECT_FLOAT_EQ(editor.keyboard->pitchWheel->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(editor.keyboard->modWheel->getValue(), 1.0f);
    // Further ticks give a wheel moved by the host the chance to send its new value back before
    // the queue is checked.
    h.tick(3);
    EXPECT_TRUE(takeInterfaceMidi(*h.processor).empty()) << "the host's moves are not sent back";

    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 67), 0);
    h.render(1, off);
    h.tick();
    EXPECT_FALSE(key(editor, 67).isLit());
}

TEST(InstrumentEditor, NotesHeldWhileTheEditorWasClosedShowWhenItOpens)
{
    EditorHarness h;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(90)), 0);
    // The note-on passes before any editor exists, so the strip can learn of it only from state
    // the processor keeps.
    h.render(1, midi);
    auto& editor = h.open();
    h.tick();
    EXPECT_TRUE(key(editor, 48).isLit());
}

TEST(InstrumentEditor, ClosingWithAKeyAndThePitchWheelHeldLetsGoOfBoth)
{
    EditorHarness h;
    auto& editor = h.open();
    Mouse mouse(*h.frame);
    auto& note = key(editor, 62);
    mouse.press(note, note.getLocalBounds().getCentre().toFloat().withY(note.getHeight() * 0.9f));
    // 0.9 is well off the 0.5 centre, so closing has something to bring back.
    editor.keyboard->pitchWheel->getSlider().setValue(0.9, juce::sendNotificationSync);
    h.render(20);
    ASSERT_GT(h.lastPeak, 0.0f);
    // Discards what is left from the press and the wheel move, so that the messages read after
    // closing come from the closing itself.
    takeInterfaceMidi(*h.processor);

    h.close();
    const auto sent = takeInterfaceMidi(*h.processor);
    bool noteOff = false;
    bool centred = false;
    // Looks for both messages anywhere in the queue, so their order and any further messages do
    // not matter.
    for (const auto& m : sent)
    {
        noteOff = noteOff || (m.isNoteOff() && m.getNoteNumber() == 62);
        centred = centred || (m.isPitchWheel() && m.getPitchWheelValue() == 8192);
    }
    EXPECT_TRUE(noteOff);
    EXPECT_TRUE(centred);
}

TEST(InstrumentEditor, OpeningAndClosingWhileTheAudioThreadPlaysAndAutomates)
{
    EditorHarness h;
    // Prepares the processor on this thread before the audio thread starts, as that thread calls
    // processBlock directly with a buffer of its own.
    h.render(1);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&h, &running, &blocks, &finite] {
        juce::AudioBuffer<float> buffer(2, 256);
        // The fixed seed repeats the same values each run, though not the same interleaving with
        // the editor.
        juce::Random random(7);
        const P::Index automated[] = {P::FilterType, P::DoubleFilter, P::LfoSyncMode, P::UnisonVoiceCount,
                                      P::ArpeggiatorState, P::Osc2Gain, P::ModWheelDestination1, P::FilterCutoff};
        int block = 0;
        while (running.load())
        {
            juce::MidiBuffer midi;
            // Notes run from 40 to 63 and start again. Each is released at sample 200 of its own
            // 256-frame block, so none stays held into the next.
            const int note = 40 + (block % 24);
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
            midi.addEvent(juce::MidiMessage::pitchWheel(1, random.nextInt(16384)), 64);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, random.nextInt(128)), 128);
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 200);
            buffer.clear();
            h.processor->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        finite.store(false);
            blocks.fetch_add(1);
            // Looks the parameter up through the processor, not the editor, which the other thread
            // is creating and destroying meanwhile. The index runs 0 to 7 over the eight listed
            // parameters.
            auto& p = h.host(automated[block % 8]);
            p.setValueNotifyingHost(random.nextFloat());
            ++block;
        }
    });

    // Continues until both hold: at least 12 editors opened and at least 50 blocks played, so a
    // slow audio thread still overlaps with the openings.
    for (int i = 0; i < 12 || blocks.load() < 50; ++i)
    {
        auto& editor = h.open();
        editor.startListening();
        h.tick(3);
        h.close();
    }
    running.store(false);
    // The join comes before the results are read, so the last block has been checked by then.
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_FALSE(h.processor->kernel->modulationFeedbackOn.load()) << "the last editor switched it off";
}
} // namespace
