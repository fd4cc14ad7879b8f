/*
 * Feeds raw MIDI messages into a recording kernel and checks the fields they change, the hooks
 * they fire and what the next render call hands on. Messages go through handleMIDIEvent, which
 * updates the held notes and the per-channel arrays; process then passes changed notes on and
 * clears the output. The event log and notesChanged accumulate, so a test clears them just before
 * the step it measures. A pair of Snapshots, taken before and after, shows that a message had no
 * effect. Later groups cover the channel-wide panic controllers and the bypass.
 */
#include "Instrument/MidiKernel.h"

#include "AllocationGuard.h"
#include "../Common/TestKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace kerneltest;

namespace
{
// Each test gets a fresh kernel, so held notes, pedal state and counters do not carry over between
// tests. Loops inside a test do share one kernel, which is why they call removeAll or clear the
// log at the start of a pass.
class MidiKernelTest : public testing::Test
{
protected:
    MidiKernelTest() : kernel(std::make_unique<RecordingKernel>())
    {
        // The order matters: init leaves the held notes marked as changed, the one-frame render
        // call uses that up, and clearing the log last removes the hooks it fired. Without this,
        // the first render call of a test would log hooks the test did not cause.
        kernel->init(2, 44100.0);
        kernel->process(1, 0, 0); // hands the emptied held notes on once
        kernel->events.clear();
    }

    // Sends one message from a buffer exactly as long as the message.
    void send(std::initializer_list<int> bytes, long long noteTime = 0)
    {
        // The ints are narrowed to bytes, so callers can write a status as 0x90 | channel. The
        // vector allocates on the heap, so the allocation test has to call handleMIDIEvent
        // directly.
        std::vector<unsigned char> message;
        for (int b : bytes)
            message.push_back(static_cast<unsigned char>(b));
        kernel->handleMIDIEvent(message.data(), message.size(), noteTime, 0);
    }

    // Note numbers in the order the kernel stores them, which is arrival order and not pitch
    // order. Channels are left out, so tests that care about them read the notes themselves.
    std::vector<uint32_t> heldNumbers() const
    {
        std::vector<uint32_t> out;
        for (const auto& n : kernel->heldNotes.notes)
            out.push_back(n.note);
        return out;
    }

    std::unique_ptr<RecordingKernel> kernel;
};

// Every field a message can change, to show that a message changed none of them.
struct Snapshot
{
    // Packs seven arrays of 16 floats one after another, so array k starts at element 16 * k. This
    // relies on each kernel array holding exactly 16 floats: a longer one would run into its
    // neighbour and the last one past the end. For the held notes only their number is kept, not
    // which notes they are.
    explicit Snapshot(const MidiKernel& k)
        : pitchBend(k.pitchBend), modWheel(k.modWheel), xAxis(k.xAxis), yAxis(k.yAxis),
          notesChanged(k.notesChanged), notes(k.heldNotes.notes.size()), sustain(k.heldNotes.sustain)
    {
        std::memcpy(channelValues, k.noteOffVelocities, sizeof(k.noteOffVelocities));
        std::memcpy(channelValues + 16, k.channelPitchBends, sizeof(k.channelPitchBends));
        std::memcpy(channelValues + 32, k.pressures, sizeof(k.pressures));
        std::memcpy(channelValues + 48, k.timbres, sizeof(k.timbres));
        std::memcpy(channelValues + 64, k.extraModulations, sizeof(k.extraModulations));
        std::memcpy(channelValues + 80, k.lastTimbres, sizeof(k.lastTimbres));
        std::memcpy(channelValues + 96, k.timbresAtNoteOn, sizeof(k.timbresAtNoteOn));
    }

    // The channel values are compared byte by byte, which is stricter than comparing floats: 0.0f
    // and -0.0f count as different.
    bool operator==(const Snapshot& o) const
    {
        return pitchBend == o.pitchBend && modWheel == o.modWheel && xAxis == o.xAxis && yAxis == o.yAxis &&
               notesChanged == o.notesChanged && notes == o.notes && sustain == o.sustain &&
               std::memcmp(channelValues, o.channelValues, sizeof(channelValues)) == 0;
    }

    float pitchBend, modWheel, xAxis, yAxis;
    bool notesChanged;
    std::size_t notes;
    bool sustain;
    // 7 arrays * 16 channels = 112. Another per-channel array needs 16 more here and its own copy
    // in the constructor.
    float channelValues[112];
};
} // namespace

// The low half of the status byte is the channel counted from 0, so 0x92 is expected as channel 2.
// The note-off velocity is scaled to 0..1 by dividing by 127 and stored under the same channel
// index.
TEST_F(MidiKernelTest, NoteOnAndOffEnterAndLeaveTheHeldNotes)
{
    send({0x92, 60, 100}, 17);
    ASSERT_EQ(kernel->heldNotes.notes.size(), 1u);
    const Note& note = kernel->heldNotes.notes[0];
    EXPECT_EQ(note.note, 60u);
    EXPECT_EQ(note.velocity, 100u);
    EXPECT_EQ(note.channel, 2u);
    EXPECT_EQ(note.time, 0); // held notes carry time 0; the stamp goes to the hook
    EXPECT_EQ(kernel->lastNoteTime, 17);
    EXPECT_TRUE(kernel->notesChanged);
    EXPECT_EQ(kernel->countOf("didAddNote"), 1u);

    send({0x82, 60, 64}, 33);
    EXPECT_TRUE(kernel->heldNotes.notes.empty());
    EXPECT_EQ(kernel->countOf("didRemoveNote"), 1u);
    EXPECT_EQ(kernel->lastNoteTime, 33);
    EXPECT_FLOAT_EQ(kernel->noteOffVelocities[2], 64.0f / 127.0f);
    EXPECT_EQ(kernel->heldNotes.lastReleasedNote, 60u);
    EXPECT_EQ(kernel->heldNotes.lastReleasedChannel, 2u);
}

// The note-off made from velocity 0 must act on its own channel and number: 61 on channel 1 goes,
// 60 on channel 0 stays. Its release velocity is the 0 it carried.
TEST_F(MidiKernelTest, NoteOnWithVelocityZeroIsANoteOff)
{
    send({0x90, 60, 100});
    send({0x91, 61, 90});
    send({0x91, 61, 0});
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{60}));
    EXPECT_EQ(kernel->countOf("didRemoveNote"), 1u);
    EXPECT_EQ(kernel->noteOffVelocities[1], 0.0f);
}

// The reset of extra modulation and note-off velocity happens before the data bytes are judged. A
// note-on with an invalid byte therefore still resets its channel and fires the three hooks, but
// adds no note.
TEST_F(MidiKernelTest, NoteOnResetsItsChannelWhateverItsDataBytes)
{
    struct Case
    {
        const char* name;
        int note;
        int velocity;
        bool entered;
    };
    // 0x80 and 0x90 are the first kinds of value that no longer fit a 7-bit data byte. Note 62 is
    // held in each case, so an accepted note makes two held notes and a rejected one leaves one.
    const Case cases[] = {
        {"plain", 64, 100, true},
        {"velocity top bit", 64, 0x80, false},
        {"note top bit", 0x90, 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kernel->heldNotes.removeAll();
        // This note has to come first: controller 75 is dropped on a channel without held notes,
        // and a note-on sent after it would reset the value again. The asserts below confirm that
        // there is something to reset.
        send({0x93, 62, 100});
        send({0xB3, 75, 127});   // extra modulation on a channel with a held note
        send({0x83, 50, 100});   // note-off velocity of a note not held
        send({0xB3, 74, 127});   // timbre
        kernel->events.clear();
        ASSERT_EQ(kernel->extraModulations[3], 1.0f);
        ASSERT_GT(kernel->noteOffVelocities[3], 0.0f);

        send({0x93, c.note, c.velocity});
        EXPECT_EQ(kernel->extraModulations[3], 0.0f);
        EXPECT_EQ(kernel->noteOffVelocities[3], 0.0f);
        // Controller 74 was at 127 when the note arrived, so the value remembered at note-on is
        // 127 / 127 = 1.
        EXPECT_EQ(kernel->timbresAtNoteOn[3], 1.0f);
        EXPECT_EQ(kernel->countOf("extraModulation"), 1u);
        EXPECT_EQ(kernel->countOf("noteOffVelocity"), 1u);
        EXPECT_EQ(kernel->countOf("timbre"), 1u);
        EXPECT_EQ(kernel->heldNotes.notes.size(), c.entered ? 2u : 1u);
    }
}

// 0xBC is 60 with the top bit set. A decoder that merely masked the byte would read 60 and end the
// held note, so the message has to be rejected as a whole.
TEST_F(MidiKernelTest, NoteOffWithTopBitSetChangesNothing)
{
    send({0x90, 60, 100});
    kernel->notesChanged = false;
    const Snapshot before(*kernel);
    send({0x80, 60, 0x80});
    send({0x80, 0xBC, 10});
    EXPECT_TRUE(Snapshot(*kernel) == before);
}

// The pedal counts as down from 64 upwards, so 63 and 64 are the pair that matters. With it down,
// a note-off leaves the note in the list until the pedal comes up; with it up, the note-off
// removes the note at once.
TEST_F(MidiKernelTest, SustainPedalHoldsAndReleases)
{
    struct Case
    {
        int value;
        bool down;
    };
    const Case cases[] = {{0, false}, {63, false}, {64, true}, {127, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        kernel->heldNotes.removeAll();
        send({0x90, 60, 100});
        send({0xB0, 64, c.value});
        EXPECT_EQ(kernel->heldNotes.sustain, c.down);
        send({0x80, 60, 0});
        EXPECT_EQ(kernel->heldNotes.notes.size(), c.down ? 1u : 0u);
        send({0xB0, 64, 0});
        EXPECT_TRUE(kernel->heldNotes.notes.empty());
        EXPECT_TRUE(kernel->notesChanged);
    }
}

// The two halves have different divisors so that both ends reach full scale: 0 gives -64 / 64 =
// -1, 127 gives 63 / 63 = 1, and 96 gives 32 / 63. The low byte must make no difference, as the
// rows with 127 and 55 show.
TEST_F(MidiKernelTest, PitchBendOnChannelOneUsesTheHighByteOnly)
{
    struct Case
    {
        int lsb;
        int msb;
        float value;
    };
    const Case cases[] = {{0, 64, 0.0f},  {127, 64, 0.0f}, {0, 0, -1.0f},         {127, 127, 1.0f},
                          {0, 32, -0.5f}, {0, 96, 32.0f / 63.0f}, {55, 127, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.msb << "/" << c.lsb);
        kernel->events.clear();
        send({0xE0, c.lsb, c.msb});
        EXPECT_FLOAT_EQ(kernel->pitchBend, c.value);
        EXPECT_EQ(kernel->countOf("pitchBend"), 1u);
        EXPECT_EQ(kernel->countOf("channelPitchBend"), 0u);
    }
}

// Here both data bytes count, as a 14-bit value centred on 8192. Full up is 127 * 128 + 127 =
// 16383, so (16383 - 8192) / 8192 * 48 = 47.994140625, just short of 48, while full down reaches
// -48 exactly. These results are exact in a float, so plain equality is enough.
TEST_F(MidiKernelTest, PitchBendOnMemberChannelsSpansFortyEightSemitones)
{
    struct Case
    {
        int channel;
        int lsb;
        int msb;
        float semitones;
    };
    const Case cases[] = {
        {1, 0, 64, 0.0f}, {1, 127, 127, 47.994140625f}, {1, 0, 0, -48.0f}, {15, 0, 96, 24.0f}, {7, 0, 32, -24.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channel << ": " << c.msb << "/" << c.lsb);
        kernel->events.clear();
        // Cleared in each pass because the loop below expects zero on every other channel, and
        // bends from earlier rows would still be there.
        std::fill(std::begin(kernel->channelPitchBends), std::end(kernel->channelPitchBends), 0.0f);
        send({0xE0 | c.channel, c.lsb, c.msb});
        EXPECT_EQ(kernel->channelPitchBends[c.channel], c.semitones);
        EXPECT_EQ(kernel->pitchBend, 0.0f);
        EXPECT_EQ(kernel->countOf("channelPitchBend"), 1u);
        for (int other = 0; other < 16; ++other)
        {
            if (other != c.channel)
            {
                EXPECT_EQ(kernel->channelPitchBends[other], 0.0f) << other;
            }
        }
    }
}

// The value is scaled to 0..1 and then squared: 64 / 127 is about 0.503937, and its square about
// 0.253952. The hook fires for a value of 0 too, which makes three calls.
TEST_F(MidiKernelTest, ChannelPressureIsSquared)
{
    struct Case
    {
        int channel;
        int value;
        float pressure;
    };
    const Case cases[] = {{0, 127, 1.0f}, {4, 64, 0.253952f}, {9, 0, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        send({0xD0 | c.channel, c.value});
        EXPECT_NEAR(kernel->pressures[c.channel], c.pressure, 1e-6f);
    }
    EXPECT_EQ(kernel->countOf("pressure"), 3u);
}

TEST_F(MidiKernelTest, ControllersPerChannel)
{
    struct Case
    {
        int channel;
        int controller;
        int value;
        // Each row fills exactly one of field and channelField and leaves the other null. The
        // check picks its target by testing field first, so a row with both null would call
        // through a null pointer.
        float MidiKernel::*field; // for the channel-1-only values
        float* (*channelField)(MidiKernel&);
        float expected;
        const char* hook;
    };
    // Neither lambda captures anything, so both convert to the plain function pointer in the
    // table. They return the array as a pointer, which the check indexes by channel.
    auto timbres = [](MidiKernel& k) { return k.timbres; };
    auto extra = [](MidiKernel& k) { return k.extraModulations; };
    // Controllers 1 and 74 map to 0..1. Controllers 75, 113 and 114 map to -1..1, and for 75 the
    // table pins the centre: 64 gives exactly 0. Each per-channel array is driven on a single
    // channel, so the other 15 entries must still be zero without a reset between rows.
    const Case cases[] = {
        {0, 1, 127, &MidiKernel::modWheel, nullptr, 1.0f, "modWheel"},
        {5, 1, 64, &MidiKernel::modWheel, nullptr, 64.0f / 127.0f, "modWheel"},
        {6, 74, 127, nullptr, timbres, 1.0f, "timbre"},
        {6, 74, 32, nullptr, timbres, 32.0f / 127.0f, "timbre"},
        {2, 75, 0, nullptr, extra, -1.0f, "extraModulation"},
        {2, 75, 127, nullptr, extra, 1.0f, "extraModulation"},
        {2, 75, 64, nullptr, extra, 0.0f, "extraModulation"},
        {3, 113, 0, &MidiKernel::xAxis, nullptr, -1.0f, "xAxis"},
        {3, 113, 127, &MidiKernel::xAxis, nullptr, 1.0f, "xAxis"},
        {3, 114, 0, &MidiKernel::yAxis, nullptr, -1.0f, "yAxis"},
        {3, 114, 127, &MidiKernel::yAxis, nullptr, 1.0f, "yAxis"},
    };
    send({0x92, 60, 100}); // channel 2 holds a note, so its controller 75 counts
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " cc " << c.controller << " = " << c.value);
        kernel->events.clear();
        send({0xB0 | c.channel, c.controller, c.value});
        const float actual = c.field != nullptr ? (*kernel).*c.field : c.channelField(*kernel)[c.channel];
        EXPECT_FLOAT_EQ(actual, c.expected);
        EXPECT_EQ(kernel->countOf(c.hook), 1u);
        if (c.channelField != nullptr)
        {
            for (int other = 0; other < 16; ++other)
            {
                if (other != c.channel)
                {
                    EXPECT_EQ(c.channelField(*kernel)[other], 0.0f) << other;
                }
            }
        }
    }
}

// Channel 0 holds a note but the controller arrives on channel 4, so the condition is tested per
// channel: a note held elsewhere does not let the value through.
TEST_F(MidiKernelTest, ExtraModulationIsDroppedOnAChannelWithoutNotes)
{
    send({0x90, 60, 100});
    const Snapshot before(*kernel);
    send({0xB4, 75, 127});
    EXPECT_TRUE(Snapshot(*kernel) == before);
    EXPECT_EQ(kernel->countOf("extraModulation"), 1u); // only the note-on's reset
}

// In relative mode a note-on takes the current controller value as its zero point, and later
// values are twice the distance from it. From 64, a move to 96 gives 32 / 127 * 2, about 0.504. A
// move to 0 would give about -1.008, which is limited to -1.
TEST_F(MidiKernelTest, RelativeTimbreIsMeasuredFromTheNoteOn)
{
    kernel->mpeRelativeTimbre = true;
    send({0xB1, 74, 64});
    send({0x91, 60, 100});
    EXPECT_EQ(kernel->timbres[1], 0.0f);
    EXPECT_FLOAT_EQ(kernel->timbresAtNoteOn[1], 64.0f / 127.0f);
    send({0xB1, 74, 96});
    EXPECT_FLOAT_EQ(kernel->timbres[1], (96.0f / 127.0f - 64.0f / 127.0f) * 2.0f);
    send({0xB1, 74, 0});
    EXPECT_FLOAT_EQ(kernel->timbres[1], -1.0f); // clamped
}

// The note and the mod wheel are set first so that the state differs from its resting values; a
// message that wrongly reset something would then show up in the Snapshot.
TEST_F(MidiKernelTest, IgnoredKindsChangeNothing)
{
    send({0x90, 60, 100});
    send({0xB0, 1, 30});
    kernel->notesChanged = false;
    kernel->events.clear();
    const Snapshot before(*kernel);
    const std::vector<std::vector<int>> messages = {
        {0xA0, 60, 100},        // polyphonic pressure
        {0xC0, 5},              // program change
        {0xF8},                 // clock
        {0xF0, 0x7E, 0xF7},     // system exclusive
        {0x40, 60, 100},        // data byte first
        {0xB0, 7, 100},         // volume: an unused controller
        {0xB0, 122, 0},         // local control: unused too
    };
    for (const auto& m : messages)
    {
        std::vector<unsigned char> bytes(m.begin(), m.end());
        kernel->handleMIDIEvent(bytes.data(), bytes.size(), 0, 0);
    }
    EXPECT_TRUE(Snapshot(*kernel) == before);
    EXPECT_TRUE(kernel->events.empty());
}

// Messages here hold one or two bytes and each needs at least one more. Should the decoder ignore
// the length, {0x90, 62} would become a note-on with velocity 127 and {0xD0} a full pressure, both
// visible in the Snapshot.
TEST_F(MidiKernelTest, ShortMessagesAreIgnoredWithoutReadingPastTheirEnd)
{
    send({0x90, 60, 100});
    kernel->notesChanged = false;
    kernel->events.clear();
    const Snapshot before(*kernel);

    // Each message sits at the very end of its buffer; the bytes after it would be read as
    // data if the decoder looked past the given length.
    const std::vector<std::vector<int>> messages = {
        {0x90}, {0x90, 62}, {0x80, 60}, {0xB0, 1}, {0xB0}, {0xE0, 0}, {0xE3}, {0xD0},
    };
    for (const auto& m : messages)
    {
        SCOPED_TRACE(testing::Message() << std::hex << m[0] << " of " << m.size() << " bytes");
        // One byte longer than a complete three-byte message, so the marker written behind a
        // two-byte message stays inside the array.
        unsigned char padded[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < m.size(); ++i)
            padded[i] = static_cast<unsigned char>(m[i]);
        padded[m.size()] = 0x7F; // would be a full-scale data byte
        kernel->handleMIDIEvent(padded, m.size(), 0, 0);
        EXPECT_TRUE(Snapshot(*kernel) == before);
    }
    // Two separate guards: a null pointer with a length that claims data, and a valid pointer with
    // length 0. In the second case even the status byte must not be acted on.
    kernel->handleMIDIEvent(nullptr, 3, 0, 0);
    const unsigned char nothing[1] = {0x90};
    kernel->handleMIDIEvent(nothing, 0, 0, 0);
    EXPECT_TRUE(Snapshot(*kernel) == before);
    EXPECT_TRUE(kernel->events.empty());
}

// Identifiers rise by one with each note entered, so they give the order of the strikes even after
// a key moves. The first one is at least 1.
TEST_F(MidiKernelTest, HeldNotesKeepArrivalOrderAndRisingIdentifiers)
{
    for (int n : {64, 60, 67, 62})
        send({0x90, n, 100});
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{64, 60, 67, 62}));
    // A reference to the live list, so the checks after the next strike see its new contents.
    const auto& notes = kernel->heldNotes.notes;
    for (std::size_t i = 1; i < notes.size(); ++i)
        EXPECT_EQ(notes[i].identifier, notes[i - 1].identifier + 1);
    EXPECT_GE(notes[0].identifier, 1);

    send({0x90, 60, 90}); // struck again: moves to the end with a new identifier
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{64, 67, 62, 60}));
    // After the move, notes[2] is note 62, the last one struck before, so the new identifier
    // follows directly from its own.
    EXPECT_EQ(notes.back().identifier, notes[2].identifier + 1);

    // Unlike the notes, the set of held numbers iterates in ascending order, and a key struck
    // twice appears in it once.
    std::vector<uint32_t> ascending(kernel->heldNotes.heldNoteNumbers.begin(),
                                    kernel->heldNotes.heldNoteNumbers.end());
    EXPECT_EQ(ascending, (std::vector<uint32_t>{60, 62, 64, 67}));
}

// 60 is the starting value. Releasing 70 while 72 is still held does not replace it; releasing 72
// empties the list, so its number and channel are recorded.
TEST_F(MidiKernelTest, LastReleasedNoteComesFromTheNoteThatEmptiedTheList)
{
    EXPECT_EQ(kernel->heldNotes.lastReleasedNote, 60u);
    send({0x94, 70, 100});
    send({0x95, 72, 100});
    send({0x84, 70, 0});
    EXPECT_EQ(kernel->heldNotes.lastReleasedNote, 60u);
    send({0x85, 72, 0});
    EXPECT_EQ(kernel->heldNotes.lastReleasedNote, 72u);
    EXPECT_EQ(kernel->heldNotes.lastReleasedChannel, 5u);
}

// The curve is set on the kernel alone and before the note-on. The note's key tracking is worked
// out from it when the note enters the list.
TEST_F(MidiKernelTest, HeldNotesCurveComesFromTheKernel)
{
    kernel->keyTrackingCurve = 0.5f;
    send({0x90, 90, 100});
    EXPECT_NEAR(kernel->heldNotes.notes.back().keyTracking, 0.25f, 1e-6f);
}

// The hand-over follows a fixed order, with the note check ahead of the per-channel states. It
// also uses up notesChanged, so a second render call without new notes fires nothing.
TEST_F(MidiKernelTest, RenderCallHandsChangedNotesOnOnce)
{
    send({0x90, 60, 100});
    kernel->events.clear();
    kernel->process(64, 0, 0);
    const std::vector<std::string> expected = {"checkNotes", "channelPitchBend", "pressure", "timbre"};
    ASSERT_EQ(kernel->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(kernel->events[i], expected[i]);
    EXPECT_FALSE(kernel->notesChanged);

    kernel->events.clear();
    kernel->process(64, 0, 0);
    EXPECT_TRUE(kernel->events.empty());

    send({0x80, 60, 0});
    kernel->events.clear();
    // The third argument decides whether the notes are handed on: 1 skips them and leaves the
    // change pending, while 0 and -1 hand them on. The call with -1 below finds the change that
    // this one left.
    kernel->process(64, 0, 1); // a later slice of the same call leaves the notes alone
    EXPECT_EQ(kernel->countOf("checkNotes"), 0u);
    kernel->process(64, 0, -1);
    EXPECT_EQ(kernel->countOf("checkNotes"), 1u);
}

// The buffers start at 9, so a sample outside the span that is wrongly cleared shows up as clearly
// as one inside that is missed. With offset 100 and 28 frames, samples 100 to 127 become zero and
// 0 to 99 keep their value.
TEST_F(MidiKernelTest, RenderCallClearsTheOutputSpanOnly)
{
    struct Case
    {
        int channels;
        bool secondPointer;
        unsigned long offset;
        unsigned long frames;
    };
    const Case cases[] = {{2, true, 0, 64}, {2, true, 100, 28}, {1, true, 10, 20}, {2, false, 0, 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.offset << "+" << c.frames);
        kernel->init(c.channels, 44100.0);
        std::vector<float> left(128, 9.0f), right(128, 9.0f);
        BufferList list;
        list[0] = left.data();
        // Two channels with a null second pointer must still clear the left side and must not
        // write through the null one.
        list[1] = c.secondPointer ? right.data() : nullptr;
        kernel->setBuffers(&list);
        kernel->process(c.frames, c.offset, 0);
        for (unsigned long i = 0; i < 128; ++i)
        {
            const bool inside = i >= c.offset && i < c.offset + c.frames;
            ASSERT_EQ(left[i], inside ? 0.0f : 9.0f) << i;
            // The right side is cleared only if the kernel was set up with two channels; the
            // one-channel row supplies a valid right buffer that has to stay untouched.
            const bool rightCleared = inside && c.channels == 2 && c.secondPointer;
            ASSERT_EQ(right[i], rightCleared ? 0.0f : 9.0f) << i;
        }
        // The buffers and the list end with this pass, so the kernel is detached from them before
        // they go.
        kernel->setBuffers(nullptr);
    }
}

// Both calls drop the held notes and mark them as changed so that the next render call passes the
// empty list on. They differ in clear(): midiPanic calls it once, setup does not.
TEST_F(MidiKernelTest, SetUpAndPanicForgetTheHeldNotes)
{
    send({0x90, 60, 100});
    send({0xB0, 64, 127});
    kernel->notesChanged = false;
    kernel->setup();
    EXPECT_TRUE(kernel->heldNotes.notes.empty());
    EXPECT_FALSE(kernel->heldNotes.sustain);
    EXPECT_TRUE(kernel->notesChanged);
    EXPECT_EQ(kernel->clearCount, 0);

    send({0x90, 62, 100});
    kernel->notesChanged = false;
    kernel->midiPanic();
    EXPECT_TRUE(kernel->heldNotes.notes.empty());
    EXPECT_TRUE(kernel->notesChanged);
    EXPECT_EQ(kernel->clearCount, 1);
}

namespace
{
// Differs from the recording kernel in this one answer, so what the test below sees comes from the
// refusal alone.
class DeafKernel : public RecordingKernel
{
public:
    bool acceptsMidi() override { return false; }
};
} // namespace

// The refusal covers more than incoming messages: midiPanic does not reach clear(), and the render
// call hands no notes on, although the first one after init does so for a kernel that accepts
// MIDI.
TEST(MidiKernelDeaf, KernelThatRefusesMidiIgnoresEverything)
{
    DeafKernel kernel;
    kernel.init(2, 44100.0);
    kernel.events.clear();
    const unsigned char on[] = {0x90, 60, 100};
    kernel.handleMIDIEvent(on, 3, 0, 0);
    kernel.midiPanic();
    kernel.process(16, 0, 0);
    EXPECT_TRUE(kernel.heldNotes.notes.empty());
    EXPECT_EQ(kernel.clearCount, 0);
    EXPECT_TRUE(kernel.events.empty());
}

// The buffers, the list and the messages are set up before the guarded block, because only
// decoding and rendering are measured. The recorder writes into reserved room and stops at its
// capacity, so it adds no allocation of its own.
TEST_F(MidiKernelTest, DecodingAndRenderingNeverAllocate)
{
    std::vector<float> left(4096), right(4096);
    BufferList list;
    list[0] = left.data();
    list[1] = right.data();
    kernel->setBuffers(&list);
    const unsigned char messages[][3] = {
        {0x90, 60, 100}, {0x91, 64, 90}, {0xB0, 64, 127}, {0x80, 60, 0},  {0xE0, 0, 100}, {0xE1, 3, 90},
        {0xB1, 74, 20},  {0xB1, 75, 99}, {0xB0, 1, 64},   {0xB0, 64, 0}, {0x81, 64, 30},  {0xB0, 113, 3},
        {0x92, 67, 80},  {0xB0, 64, 90}, {0xB2, 123, 0},  {0xB3, 121, 0}, {0x93, 48, 70},  {0xB3, 120, 0},
    };
    EXPECT_NO_ALLOC({
        for (int round = 0; round < 50; ++round)
        {
            // Rounds 1, 4, 7 and so on run bypassed, so the block covers dropped note-ons,
            // note-offs that follow after the bypass has ended, and the switch in both directions.
            kernel->setBypassed(round % 3 == 1);
            for (const auto& m : messages)
                kernel->handleMIDIEvent(m, 3, round, 0);
            const unsigned char pressure[2] = {0xD1, 77};
            kernel->handleMIDIEvent(pressure, 2, round, 0);
            kernel->process(256, 0, 0);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The controllers a host sends as its panic, on every channel.

TEST_F(MidiKernelTest, AllNotesOffEndsEveryNoteOfItsChannelThePedalsToo)
{
    for (int channel = 0; channel < 16; ++channel)
    {
        SCOPED_TRACE(channel);
        // Wraps from 15 to 0, so the other channel is valid in each pass. Its note 62 must
        // survive.
        const int other = (channel + 1) % 16;
        kernel->heldNotes.removeAll();
        send({0x90 | channel, 60, 100});
        send({0x90 | other, 62, 100});
        send({0x90 | channel, 64, 100});
        send({0xB0 | channel, 64, 127}); // pedal down
        send({0x80 | channel, 60, 0});   // held by the pedal now
        send({0x90 | channel, 67, 100}); // struck under the pedal, still held
        ASSERT_EQ(heldNumbers(), (std::vector<uint32_t>{60, 62, 64, 67}));
        kernel->notesChanged = false;
        kernel->events.clear();

        // Three notes end: 60, which only the pedal was holding, and 64 and 67, whose keys are
        // still down. The hook fires once for each of them, with the time stamp of this message.
        send({0xB0 | channel, 123, 0}, 99);
        EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{62}));
        EXPECT_EQ(kernel->countOf("didRemoveNote"), 3u);
        EXPECT_EQ(kernel->lastNoteTime, 99);
        EXPECT_TRUE(kernel->notesChanged);
        EXPECT_TRUE(kernel->heldNotes.sustain); // the pedal itself stays down
        EXPECT_EQ(kernel->clearCount, 0);

        // The pedal still holds what is released after.
        send({0x90 | channel, 69, 100});
        send({0x80 | channel, 69, 0});
        EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{62, 69}));
        // The pedal is one flag shared by all channels, so it is lifted here and the next channel
        // starts with it up.
        send({0xB0 | channel, 64, 0});
    }
}

TEST_F(MidiKernelTest, AllSoundOffEndsTheChannelsNotesAndSilencesAtOnce)
{
    for (int channel : {0, 1, 9, 15})
    {
        SCOPED_TRACE(channel);
        const int other = channel == 0 ? 3 : 0;
        kernel->heldNotes.removeAll();
        send({0x90 | channel, 60, 100});
        send({0x90 | other, 62, 100});
        send({0xB0 | channel, 64, 127});
        send({0x80 | channel, 60, 0});
        // Cleared after the setup, so that finding it set again can only come from controller 120.
        kernel->heldNotes.changed = false;
        const int clears = kernel->clearCount;

        send({0xB0 | channel, 120, 0});
        EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{62}));
        // One clear for the whole message, however many notes end. The clear silences the other
        // channel's note as well, so both change flags must be set for it to be passed on again.
        EXPECT_EQ(kernel->clearCount, clears + 1);
        // The note still held elsewhere is handed on afresh after the clear.
        EXPECT_TRUE(kernel->heldNotes.changed);
        EXPECT_TRUE(kernel->notesChanged);
        send({0xB0 | channel, 64, 0});
    }
}

TEST_F(MidiKernelTest, ResetAllControllersReturnsWheelsPressureAndPedalToRest)
{
    struct Case
    {
        int channel;
        bool resetsChannelOneBend; // the master channel's wheel is the instrument's pitch bend
    };
    for (const Case c : {Case{0, true}, Case{4, false}, Case{15, false}})
    {
        SCOPED_TRACE(c.channel);
        const int other = c.channel == 4 ? 6 : 4;
        kernel->heldNotes.removeAll();
        // Channel 0 is always included, since its bend is the one stored in pitchBend: (100 - 64)
        // / 63, about 0.571. Without it, the check that a reset on channel 4 or 15 leaves that
        // bend alone would compare zero with zero.
        for (int ch : {c.channel, other, 0})
        {
            send({0xE0 | ch, 0, 100});
            send({0xD0 | ch, 90});
            send({0xB0 | ch, 74, 100});
        }
        // The note comes before controller 75, which needs a held note on its channel, and the
        // pedal goes down before the note-off, so that the note is kept by the pedal alone when
        // the reset arrives.
        send({0x90 | c.channel, 60, 100});
        send({0xB0 | c.channel, 75, 20});
        send({0xB0 | other, 1, 127});   // the mod wheel, from any channel
        send({0xB0 | other, 64, 127});  // and the pedal
        send({0x80 | c.channel, 60, 0}); // held by the pedal
        // Read before the reset, because these are the values that must come through it unchanged.
        const float otherBend = kernel->channelPitchBends[other];
        const float otherPressure = kernel->pressures[other];
        const float timbre = kernel->timbres[c.channel];
        const float extra = kernel->extraModulations[c.channel];
        const float masterBend = kernel->pitchBend;
        ASSERT_NE(masterBend, 0.0f);
        kernel->events.clear();

        send({0xB0 | c.channel, 121, 0});
        EXPECT_EQ(kernel->channelPitchBends[c.channel], 0.0f);
        EXPECT_EQ(kernel->pressures[c.channel], 0.0f);
        EXPECT_EQ(kernel->modWheel, 0.0f);
        EXPECT_FALSE(kernel->heldNotes.sustain);
        EXPECT_TRUE(kernel->heldNotes.notes.empty()); // the pedal's note ended with it
        EXPECT_TRUE(kernel->notesChanged);
        EXPECT_EQ(kernel->pitchBend, c.resetsChannelOneBend ? 0.0f : masterBend);
        EXPECT_EQ(kernel->countOf("pitchBend"), c.resetsChannelOneBend ? 1u : 0u);
        for (const char* hook : {"channelPitchBend", "pressure", "modWheel"})
            EXPECT_EQ(kernel->countOf(hook), 1u) << hook;
        // Other channels, and the sound controllers, are left alone.
        EXPECT_EQ(kernel->channelPitchBends[other], otherBend);
        EXPECT_EQ(kernel->pressures[other], otherPressure);
        EXPECT_EQ(kernel->timbres[c.channel], timbre);
        EXPECT_EQ(kernel->extraModulations[c.channel], extra);

        // With the pedal up already, the pedal's notes are not handed on again.
        kernel->notesChanged = false;
        // The second reset finds no pedal down and no note to end, so it must not mark the notes
        // as changed and cause a needless hand-over.
        send({0xB0 | c.channel, 121, 0});
        EXPECT_FALSE(kernel->notesChanged);
    }
}

// ---------------------------------------------------------------------------------------------
// Bypass: follow the keys, start nothing.

TEST_F(MidiKernelTest, BypassedNoteOnsStartNothingAndTheirNoteOffsEndNothing)
{
    send({0x90, 60, 100});
    send({0x90, 64, 100});
    kernel->setBypassed(true);
    // The two notes above set the flag and filled the log; from here on, anything recorded comes
    // from messages received during the bypass.
    kernel->notesChanged = false;
    kernel->events.clear();

    send({0x91, 67, 100}); // struck while bypassed: dropped
    // The key is already held on this channel, so the strike neither moves 64 to the end of the
    // list nor marks it as dropped. That is why its later note-off still ends the note.
    send({0x90, 64, 90});  // struck again while held: keeps its note
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{60, 64}));
    EXPECT_EQ(kernel->countOf("didAddNote"), 0u);
    EXPECT_FALSE(kernel->notesChanged);

    send({0x80, 60, 0}); // a note held before ends as ever
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{64}));
    EXPECT_TRUE(kernel->notesChanged);

    kernel->setBypassed(false);
    kernel->notesChanged = false;
    kernel->events.clear();
    // The kernel remembers the dropped key beyond the end of the bypass and swallows its note-off
    // completely: no hook, and no change flag.
    send({0x81, 67, 0}); // the dropped note's end, after the bypass: dropped as well
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{64}));
    EXPECT_FALSE(kernel->notesChanged);
    EXPECT_TRUE(kernel->events.empty());

    send({0x80, 64, 0}); // the re-struck key's note-off ends the note held before
    EXPECT_TRUE(kernel->heldNotes.notes.empty());

    // A dropped key's number plays normally once its note-off has passed.
    send({0x90, 67, 100});
    EXPECT_EQ(heldNumbers(), (std::vector<uint32_t>{67}));
}

// MPE plays one note number on several channels: a note dropped during the bypass is known by
// its channel, so the note-off of the dropped one ends nothing else.
TEST_F(MidiKernelTest, BypassRemembersDroppedNotesByChannel)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> before;         // played, then the bypass starts
        std::vector<std::vector<int>> whileBypassed;
        std::vector<std::vector<int>> after;          // the bypass has ended
        // Channels count from 0 here but from 1 in the case names, so {3, 60} is the note on
        // channel 4.
        std::vector<std::pair<uint32_t, uint32_t>> held; // (channel, note) left sounding
    };
    // Each case also sends the end of the key it dropped on channel 3, so no dropped key is left
    // open for the case after it. In the last one both note-offs arrive, and the one on channel 4
    // must still end its own note.
    const Case cases[] = {
        {"dropped on channel 3, then played on channel 4", {}, {{0x92, 60, 100}},
         {{0x93, 60, 100}, {0x82, 60, 0}}, {{3, 60}}},
        {"dropped on channel 3, ended by a note-on of velocity 0", {}, {{0x92, 60, 100}},
         {{0x93, 60, 100}, {0x92, 60, 0}}, {{3, 60}}},
        {"held on channel 4, struck on channel 3 during the bypass", {{0x93, 60, 100}}, {{0x92, 60, 100}},
         {{0x82, 60, 0}}, {{3, 60}}},
        {"the channel 4 note still ends by its own note-off", {}, {{0x92, 60, 100}},
         {{0x93, 60, 100}, {0x82, 60, 0}, {0x83, 60, 0}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kernel->setBypassed(false);
        kernel->heldNotes.removeAll();
        auto play = [this](const std::vector<std::vector<int>>& messages) {
            for (const auto& m : messages)
            {
                std::vector<unsigned char> bytes(m.begin(), m.end());
                kernel->handleMIDIEvent(bytes.data(), bytes.size(), 0, 0);
            }
        };
        play(c.before);
        kernel->setBypassed(true);
        play(c.whileBypassed);
        kernel->setBypassed(false);
        play(c.after);
        std::vector<std::pair<uint32_t, uint32_t>> held;
        for (const auto& n : kernel->heldNotes.notes)
            held.emplace_back(n.channel, n.note);
        EXPECT_EQ(held, c.held);
    }
}

// Note 60 is kept by the pedal alone when the bypass starts, and each of the four controllers has
// to end it in its own way. A bypassed kernel that ignored them would come back with a note no key
// is holding.
TEST_F(MidiKernelTest, BypassedKernelFollowsThePedalAndThePanic)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> whileBypassed;
    };
    const Case cases[] = {
        {"pedal up", {{0xB0, 64, 0}}},
        {"all notes off", {{0xB0, 123, 0}}},
        {"reset all controllers", {{0xB0, 121, 0}}},
        {"all sound off", {{0xB0, 120, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kernel->setBypassed(false);
        kernel->heldNotes.removeAll();
        send({0xB0, 64, 127});
        send({0x90, 60, 100});
        send({0x80, 60, 0});
        kernel->setBypassed(true);
        send({0x90, 62, 100}); // dropped, and so is its note-off after the bypass
        for (const auto& m : c.whileBypassed)
        {
            std::vector<unsigned char> bytes(m.begin(), m.end());
            kernel->handleMIDIEvent(bytes.data(), bytes.size(), 0, 0);
        }
        EXPECT_TRUE(kernel->heldNotes.notes.empty());
        kernel->setBypassed(false);
        // The note-off of the dropped key arrives after the bypass, and the list must still be
        // empty afterwards, including in the rows where the pedal was never lifted.
        send({0x80, 62, 0});
        EXPECT_TRUE(kernel->heldNotes.notes.empty());
    }
}
