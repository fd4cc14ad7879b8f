// The controllers a host sends as its panic (123 all notes off, 120 all sound off, 121 reset all
// controllers) through the product kernel, on the first and on the last frame of a host block, at
// several block sizes: the sound ends, nothing hangs, and all sound off fades instead of clicking.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
constexpr double rate = 48000.0;
// All sound off fades over 5 ms.
constexpr unsigned long fadeFrames = 240;

struct Placement
{
    unsigned long hostBlock;
    bool lastFrame;
};

const Placement placements[] = {{64, false}, {64, true}, {512, false}, {512, true}, {1000, false}, {1000, true}};

std::string describe(const Placement& p)
{
    return std::to_string(p.hostBlock) + (p.lastFrame ? "-frame blocks, last frame" : "-frame blocks, first frame");
}

// The frame of the panic: the first or the last frame of the host block that holds `near`.
unsigned long panicFrame(const Placement& p, unsigned long near)
{
    const unsigned long start = near / p.hostBlock * p.hostBlock;
    return p.lastFrame ? start + p.hostBlock - 1 : start;
}

// Controllers act at the start of the event block they fall in: here the host block's start.
unsigned long actsFrom(const Placement& p, unsigned long frame)
{
    return frame / p.hostBlock * p.hostBlock;
}

// What a host sends as its panic, on all 16 channels; `soundOff` includes controller 120.
std::vector<MidiEvent> hostPanic(unsigned long frame, bool soundOff)
{
    std::vector<MidiEvent> events;
    for (int channel = 0; channel < 16; ++channel)
    {
        events.push_back(controller(frame, 123, 0, channel));
        if (soundOff)
            events.push_back(controller(frame, 120, 0, channel));
        events.push_back(controller(frame, 121, 0, channel));
    }
    return events;
}

std::vector<MidiEvent> joined(std::vector<MidiEvent> a, const std::vector<MidiEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// First frame from which the signal is exactly 0 to its end.
std::size_t silentFrom(const std::vector<float>& signal)
{
    std::size_t i = signal.size();
    while (i > 0 && signal[i - 1] == 0.0f)
        --i;
    return i;
}
} // namespace

// Notes held by keys and by the pedal, on an MPE member channel and on channel 1: controller 123
// on their channels ends them as note-offs would, so the release runs out and then all is still.
TEST(Panic, AllNotesOffEndsHeldAndPedalNotes)
{
    for (const Placement& p : placements)
    {
        SCOPED_TRACE(describe(p));
        EngineHarness h(rate);
        h.set(K::AmpRelease, 50.0f);
        const unsigned long frame = panicFrame(p, 12000);
        const std::vector<MidiEvent> events = {
            noteOn(0, 60, 100, 0),    controller(100, 64, 127, 0), noteOn(200, 64, 100, 3),
            noteOff(300, 60, 0),      controller(frame, 123, 0, 0), controller(frame, 123, 0, 3)};
        const Rendered out = h.render(frame + 24000, events, p.hostBlock);
        EXPECT_GT(peakOf(out.left, frame - 2000, frame), 0.01f) << "sounds up to the panic";
        // 50 ms of release after the event block the controller falls in.
        EXPECT_LE(silentFrom(out.left), actsFrom(p, frame) + 2400 + 512);
        EXPECT_TRUE(h.kernel->heldNotes.notes.empty());
        EXPECT_TRUE(h.kernel->heldNotes.sustain) << "the pedal itself is still down";
    }
}

// The host's whole panic with controller 120 against the same without it: from the start of
// the event block it falls in, the output is the other's times a line from 1 to 0 over 5 ms,
// then silence, although the 2 s release would ring on. The voice then plays the next key.
TEST(Panic, AllSoundOffFadesOverFiveMillisecondsThenSilence)
{
    for (const Placement& p : placements)
    {
        SCOPED_TRACE(describe(p));
        const unsigned long frame = panicFrame(p, 12000);
        const unsigned long from = actsFrom(p, frame);
        const std::vector<MidiEvent> notes = {noteOn(0, 57, 100, 2), controller(50, 64, 127, 2), noteOff(4000, 57, 2)};

        EngineHarness released(rate), silenced(rate);
        for (EngineHarness* h : {&released, &silenced})
            h->set(K::AmpRelease, 2000.0f);
        const Rendered reference = released.render(frame + 20000, joined(notes, hostPanic(frame, false)), p.hostBlock);
        const Rendered out = silenced.render(frame + 20000, joined(notes, hostPanic(frame, true)), p.hostBlock);

        ASSERT_GT(peakOf(reference.left, frame + 10000), 0.01f) << "the release rings on without controller 120";
        for (unsigned long i = 0; i < from; ++i)
            ASSERT_EQ(out.left[i], reference.left[i]) << i;
        for (unsigned long i = 0; i < fadeFrames; ++i)
        {
            const float gain = static_cast<float>(fadeFrames - 1 - i) * (1.0f / static_cast<float>(fadeFrames));
            ASSERT_FLOAT_EQ(out.left[from + i], reference.left[from + i] * gain) << i;
        }
        EXPECT_EQ(silentFrom(out.left), from + fadeFrames - 1);
        EXPECT_EQ(out.right, out.left);

        const Rendered next = silenced.render(4800, {noteOn(0, 60)}, p.hostBlock);
        EXPECT_GT(peakOf(next.left, 0, 960), 0.01f) << "the next key sounds";
    }
}

// With the arpeggiator on, all sound off ends its sounding notes and its sequence as well: no
// step follows, and the next chord starts from its first step at the key.
TEST(Panic, AllSoundOffResetsTheArpeggiator)
{
    for (const Placement& p : placements)
    {
        SCOPED_TRACE(describe(p));
        EngineHarness h(rate);
        h.set(K::ArpeggiatorState, 1.0f);
        h.set(K::ArpeggiatorGate, 100.0f);
        h.set(K::AmpRelease, 1000.0f);
        const unsigned long frame = panicFrame(p, 12000);
        const std::vector<MidiEvent> events = {noteOn(0, 60), noteOn(0, 64), noteOn(0, 67),
                                               controller(frame, 120, 0)};
        const Rendered out = h.render(frame + 24000, events, p.hostBlock);
        EXPECT_GT(peakOf(out.left, frame - 2000, frame), 0.01f);
        EXPECT_EQ(silentFrom(out.left), actsFrom(p, frame) + fadeFrames - 1);

        const auto& arpeggiator = *h.kernel->arpStage->arpeggiator;
        EXPECT_TRUE(arpeggiator.soundingNotes.empty());
        EXPECT_TRUE(arpeggiator.outputNotes.notes.empty());
        EXPECT_TRUE(h.kernel->allKeysReleased);

        // The chord again: the first step at the key, its lowest note first (mode Up).
        h.set(K::ArpeggiatorPlayMode, 1.0f);
        const Rendered next = h.render(2400, {noteOn(100, 64), noteOn(100, 60), noteOn(100, 67)}, p.hostBlock);
        EXPECT_EQ(next.left[99], 0.0f);
        EXPECT_GT(peakOf(next.left, 100, 400), 0.01f);
        EXPECT_EQ(h.voice().currentNote.note, 60u);
    }
}

// Controller 121 returns the pitch wheel, the mod wheel and every channel's bend and pressure to
// rest and lifts the pedal, whose note then ends.
TEST(Panic, ResetAllControllersReturnsWheelsPressureAndPedalToRest)
{
    for (const Placement& p : placements)
    {
        SCOPED_TRACE(describe(p));
        EngineHarness h(rate);
        h.set(K::AmpRelease, 50.0f);
        const unsigned long frame = panicFrame(p, 12000);
        std::vector<MidiEvent> events = {noteOn(0, 60, 100, 5),   pitchWheel(10, 16000, 0), pitchWheel(10, 1000, 5),
                                         channelPressure(10, 127, 5), controller(10, 1, 127, 5),
                                         controller(20, 64, 127, 0), noteOff(300, 60, 5)};
        for (int channel = 0; channel < 16; ++channel)
            events.push_back(controller(frame, 121, 0, channel));
        const Rendered out = h.render(frame + 9600, events, p.hostBlock);

        auto& synth = *h.kernel->synth;
        EXPECT_EQ(synth.pitchBendRamper->target.load(), 0.0f);
        EXPECT_EQ(synth.modWheelRamper->target.load(), 0.0f);
        EXPECT_EQ(synth.mpeBuffers->channelBuffers[5].pitchBend->target.load(), 0.0f);
        EXPECT_EQ(synth.mpeBuffers->channelBuffers[5].pressure->target.load(), 0.0f);
        EXPECT_FALSE(h.kernel->heldNotes.sustain);
        EXPECT_GT(peakOf(out.left, frame - 2000, frame), 0.01f);
        EXPECT_LE(silentFrom(out.left), actsFrom(p, frame) + 2400 + 512);
    }
}
