/*
 * Plays an arpeggiator through short trigger buffers and checks the notes that come out: order,
 * timing, velocity, repeats, chance, muting, cycles, random modes and the absence of allocations.
 * Most tests share one path: set parameters on a rig, hold notes, which attaches them and rebuilds
 * the sequence, restart the position, run a number of samples, then compare the collected events.
 * The rig's clock runs on across calls, so triggers stay on one absolute grid. Settings that shape
 * the sequence must be made before the notes are held, or be followed by an explicit rebuild.
 */
#include "ProcessBlock/Sync/Arpeggiator.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

using VarnikDSP::Arpeggiator;
using VarnikDSP::ArpeggiatorPlayModeList;
namespace Modes = VarnikDSP::ArpeggiatorPlayModes;

namespace
{
// One output note with its time converted from a block offset to an absolute sample, so events
// from different blocks can be compared directly.
struct Event
{
    int64_t time;
    uint32_t note;
    uint32_t velocity; // 0: note-off
};

// Drives an arpeggiator the way its stage does: one process call per block over a trigger buffer,
// the output read and emptied after every call. Event times are absolute samples.
class ArpRig
{
public:
    // Takes the mode list by value and moves it into the arpeggiator. At 1000 Hz one millisecond
    // is one sample, which keeps the expected times in the tests easy to read: 100 ms is a step of
    // 100 samples, and gate 0.5 is half of that.
    explicit ArpRig(ArpeggiatorPlayModeList modes = ArpeggiatorPlayModeList{Modes::Up}) : arp(std::move(modes))
    {
        arp.init(1, 1000.0);
        arp.periodMs = 100.0f; // a step length of 100 samples
        arp.gate = 0.5;
        // Sized once for the largest block. run() writes into it without resizing, so its block
        // argument must not exceed 4096.
        triggers.resize(4096);
    }

    // Adds to the notes already held; it does not replace them. Pressing a held note again is
    // allowed and changes its place in the arrival order. Attaching afterwards rebuilds the
    // sequence from the new set.
    void hold(std::initializer_list<uint32_t> notes, uint32_t velocity = 100)
    {
        for (auto note : notes)
            held.addNote(note, velocity, 0, 0);
        arp.setNotesState(&held);
    }

    // Attaches the state again after the removal, since changing the held notes does not rebuild
    // the sequence by itself.
    void release(uint32_t note)
    {
        held.removeNote(note, false);
        arp.setNotesState(&held);
    }

    // What the product kernel does when a key is pressed after all keys were up.
    void restart()
    {
        // Puts the next step at the start of the sequence without touching the sounding notes or
        // the rig's clock.
        arp.position = 0;
        arp.cycleCount = 0;
        arp.finished = false;
        // Larger than the repeat values used here (1 and 2), so the next trigger counts as the
        // start of a new step and not as one more play of an earlier one.
        arp.repeatCount = 99;
    }

    // Renders `total` samples with a trigger of `value` every `spacing` samples, from sample 0.
    void run(int64_t total, int64_t spacing, int64_t block = 4096, float value = Arpeggiator::kNoteOnValue)
    {
        // now stays fixed during the loop and moves only at the end, so the loop bound does not
        // shift while blocks are rendered.
        for (int64_t start = now; start < now + total; start += block)
        {
            // The last block may be shorter: 300 samples in blocks of 64 give four full blocks and
            // one of 44.
            const auto n = static_cast<unsigned long>(std::min(block, now + total - start));
            // Every sample is written, zeros included, so triggers left by an earlier block cannot
            // fire again. The position is tested on the absolute sample, so after a run of 130
            // samples the next trigger at spacing 100 falls on 200, not on 230.
            for (unsigned long i = 0; i < n; ++i)
                triggers[i] = (start + static_cast<int64_t>(i)) % spacing == 0 ? value : 0.0f;
            arp.process(triggers.data(), n, 0, nullptr);
            collect(start);
        }
        now += total;
    }

    // Must follow each process call with that block's start sample. Note times are relative to the
    // block, and the output list is emptied here so that no event is collected twice.
    void collect(int64_t start)
    {
        for (const auto& note : arp.outputNotes.notes)
            events.push_back({start + note.time, note.note, note.velocity});
        arp.outputNotes.notesProcessed();
    }

    // Pitches in order of output, without times. Note-offs are left out, so a test on note order
    // does not depend on the gate.
    std::vector<uint32_t> noteOnNumbers() const
    {
        std::vector<uint32_t> result;
        for (const auto& e : events)
            if (e.velocity > 0)
                result.push_back(e.note);
        return result;
    }

    std::vector<Event> noteOns() const
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.velocity > 0)
                result.push_back(e);
        return result;
    }

    std::vector<Event> noteOffs() const
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.velocity == 0)
                result.push_back(e);
        return result;
    }

    Arpeggiator arp;
    // The arpeggiator keeps the address of this object, so a rig must not be copied or moved once
    // notes are attached.
    NotesState held;
    std::vector<float> triggers;
    std::vector<Event> events;
    // Absolute sample at which the next run() starts. Direct process calls do not advance it.
    int64_t now = 0;
};
} // namespace

// Fixes the values a fresh arpeggiator has before init, so a changed default is noticed even where
// other tests set their own values.
TEST(ArpeggiatorTest, StartsWithItsDefaults)
{
    const Arpeggiator arp(false);
    EXPECT_EQ(arp.gate, 0.5);
    EXPECT_EQ(arp.repeat, 1);
    EXPECT_EQ(arp.chance, 100.0);
    EXPECT_EQ(arp.periodMs, 250.0f);
    EXPECT_EQ(arp.position, 0);
    EXPECT_TRUE(arp.outputNotes.removeAllWhenProcessed);
    EXPECT_EQ(arp.outputNotes.lastReleasedNote, 60u);
    EXPECT_TRUE(arp.sequence.empty());
    EXPECT_EQ(arp.sampleRate, 44100.0);
}

TEST(ArpeggiatorTest, PlayModesOverHeldNotes)
{
    // A mode, the extra octaves above the held notes, and the first eight notes. Eight steps are
    // enough for each sequence to start again, so the wrap is checked too.
    struct Case
    {
        ArpeggiatorPlayModeList modes;
        int64_t octaveRange;
        std::vector<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {{Modes::Up}, 1, {60, 64, 67, 72, 76, 79, 60, 64}},
        {{Modes::UpAndDown}, 0, {60, 64, 67, 64, 60, 64, 67, 64}},
        {{Modes::Down}, 0, {67, 64, 60, 67, 64, 60, 67, 64}},
        {{Modes::Normal}, 0, {64, 60, 67, 64, 60, 67, 64, 60}}, // arrival order: E, C, G
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modes[0].name);
        ArpRig rig(c.modes);
        // Set before hold(), because the octaves become part of the sequence when it is built:
        // range 1 turns 60 64 67 into six groups ending at 79.
        rig.arp.octaveRange = c.octaveRange;
        // Pressed out of pitch order, so that sorting by pitch and keeping arrival order give
        // different results.
        rig.hold({64, 60, 67});
        rig.restart();
        rig.run(800, 100);
        EXPECT_EQ(rig.noteOnNumbers(), c.expected);
    }
}

TEST(ArpeggiatorTest, ARepressedNoteMovesToTheEndOfTheArrivalOrder)
{
    // Normal follows arrival order, the only order in which a second press can show: 64 60 67
    // becomes 60 67 64.
    ArpRig rig({Modes::Normal});
    rig.hold({64, 60, 67});
    rig.hold({64}); // pressed again
    rig.restart();
    rig.run(300, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 67, 64}));
}

TEST(ArpeggiatorTest, GateEndsEachNote)
{
    // A note counts its own first sample: 100 samples at gate 0.5 end 49 samples after the start.
    ArpRig rig;
    // Blocks of 64 are shorter than a step, so a note can start in one block and end in the next:
    // the second starts at 100, in the block from 64, and ends at 149, in the block from 128.
    rig.hold({60});
    rig.restart();
    rig.run(300, 100, 64);
    const auto ons = rig.noteOns();
    const auto offs = rig.noteOffs();
    ASSERT_EQ(ons.size(), 3u);
    ASSERT_EQ(offs.size(), 3u);
    for (std::size_t k = 0; k < ons.size(); ++k)
        EXPECT_EQ(offs[k].time - ons[k].time, 49);
}

TEST(ArpeggiatorTest, TempoSyncedStepLength)
{
    // 1/16 at 120 BPM and 44.1 kHz: 5512 samples; gate 0.5 ends the note 2755 samples after it starts.
    Arpeggiator arp(ArpeggiatorPlayModeList{Modes::Up});
    // 44100 * 60 / 120 / 4 = 5512.5, cut to 5512. Half of that is 2756, and the note's own first
    // sample counts, which leaves 2755.
    arp.init(1, 44100.0);
    arp.tempoSynced = true;
    arp.stepsPerBeat = 4.0;
    MusicalContextStruct context;
    context.tempo = 120.0;
    arp.updateContext(context, TransportStateStruct{});
    NotesState held;
    held.addNote(60, 100, 0, 0);
    arp.setNotesState(&held);
    // Only this field of the restart is needed here: a new arpeggiator already stands at position
    // 0.
    arp.repeatCount = 99;

    // One buffer of 4096 samples is longer than the gate of 2756, so the note-on and its note-off
    // both land in the same output list.
    std::vector<float> triggers(4096, 0.0f);
    triggers[0] = 1.0f;
    arp.process(triggers.data(), 4096, 0, nullptr);
    EXPECT_EQ(arp.stepLength, 5512u);
    ASSERT_EQ(arp.outputNotes.notes.size(), 2u);
    EXPECT_EQ(arp.outputNotes.notes[1].velocity, 0u);
    EXPECT_EQ(arp.outputNotes.notes[1].time - arp.outputNotes.notes[0].time, 2755);

    // A tempo the host cannot state keeps the last usable step length.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        context.tempo = bad;
        arp.updateContext(context, TransportStateStruct{});
        std::fill(triggers.begin(), triggers.end(), 0.0f);
        arp.process(triggers.data(), 16, 0, nullptr);
        EXPECT_EQ(arp.stepLength, 5512u) << bad;
    }
    arp.stepsPerBeat = 0.0;
    arp.process(triggers.data(), 16, 0, nullptr);
    EXPECT_EQ(arp.stepLength, 5512u);
}

TEST(ArpeggiatorTest, RepeatPlaysAStepAgainAndEndsTheSoundingCopyFirst)
{
    ArpRig rig;
    rig.arp.repeat = 2;
    // A gate of three steps is 300 samples, so without the forced ending the first copy would
    // still sound when the step plays again.
    rig.arp.gate = 3.0; // notes outlast the next step
    rig.hold({60, 64});
    rig.restart();
    rig.run(100, 100);
    ASSERT_EQ(rig.arp.soundingNotes.size(), 1u);

    rig.run(100, 100); // the second play of the same step
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 60}));
    // The first copy was ended at the new step's sample, so one copy sounds.
    ASSERT_EQ(rig.arp.soundingNotes.size(), 1u);
    // Age tells the copies apart: the one started at sample 100 is 100 samples old at sample 200,
    // while the first would be 200.
    EXPECT_EQ(rig.arp.soundingNotes[0].age, 100u);

    rig.run(200, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 60, 64, 64}));
}

TEST(ArpeggiatorTest, AStillSoundingNoteEndsBeforeItsNextNoteOn)
{
    ArpRig rig;
    // On its own the first note would last 150 samples, past the next step at 100.
    rig.arp.gate = 1.5;
    rig.hold({60});
    rig.restart();
    rig.run(100, 100);
    // Rendering just one sample stops right at the overlap, so the order of the two events at
    // sample 100 can be seen.
    rig.run(1, 100); // sample 100: the next step of the same note
    // The old copy ends at 100, before the new note-on, which is the last event; one copy sounds on.
    ASSERT_FALSE(rig.events.empty());
    EXPECT_EQ(rig.events.back().time, 100);
    EXPECT_GT(rig.events.back().velocity, 0u);
    ASSERT_EQ(rig.arp.soundingNotes.size(), 1u);
    // The new copy has already counted its first sample, so its age is 1, not 0.
    EXPECT_EQ(rig.arp.soundingNotes[0].age, 1u);
}

TEST(ArpeggiatorTest, ChanceZeroSkipsAlmostEveryTriggerWithoutMoving)
{
    // About one note is expected from 1000 triggers, so a limit of 10 leaves ample room for
    // chance. The position has the same limit because a failed trigger must not advance it.
    ArpRig rig;
    rig.arp.chance = 0.0;
    rig.hold({60, 62, 64});
    rig.restart();
    rig.run(100000, 100); // 1000 triggers, each plays with probability 1/1001
    EXPECT_LE(rig.noteOns().size(), 10u);
    EXPECT_LE(rig.arp.position, 10);
}

TEST(ArpeggiatorTest, FailedChanceCanAdvanceSilently)
{
    ArpRig rig;
    rig.arp.chance = 0.0;
    // With this set, a failed trigger moves the position on as a played one would, so the outcome
    // is the same whatever the random draws give.
    rig.arp.advanceOnFailedChance = true;
    rig.hold({60, 62, 64, 65});
    rig.restart();
    rig.run(500, 100); // five triggers: each advances, played or not
    EXPECT_LE(rig.noteOns().size(), 2u);
    rig.arp.chance = 100.0;
    // Drops a note that may have slipped through in the first five steps, so the comparison below
    // sees only the certain one. Position 5 wraps to 5 - 4 = 1, which is note 62.
    rig.events.clear();
    rig.run(100, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{62})); // step 5 of 4 groups
}

TEST(ArpeggiatorTest, MuteValueAdvancesSilently)
{
    ArpRig rig;
    rig.hold({60, 62, 64});
    rig.restart();
    // Muting is carried by the trigger's value, not by a setting: the same grid is used, but each
    // trigger advances without a note-on.
    rig.run(200, 100, 4096, Arpeggiator::kMuteValue);
    EXPECT_TRUE(rig.noteOns().empty());
    EXPECT_EQ(rig.arp.position, 2);
    // Muted steps still end by their gate.
    EXPECT_EQ(rig.noteOffs().size(), 2u);
    // The third step plays the third note, which proves that the two muted steps used up 60 and
    // 62.
    rig.run(100, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{64}));
}

TEST(ArpeggiatorTest, NoteOffsFromTheTriggerBuffer)
{
    ArpRig rig;
    rig.arp.noteOffFromTrigger = true;
    rig.hold({60});
    rig.restart();
    // Spacing 1000 puts a single trigger at 0. By the gate the note would have ended at 49, so 500
    // samples without a note-off show that the gate is ignored in this mode.
    rig.run(500, 1000); // one step at 0; no gate ends it
    EXPECT_TRUE(rig.noteOffs().empty());
    // The buffer is filled by hand because run() can place only one value on a regular grid. The
    // block starts at the rig's clock, 500, so index 7 becomes sample 507.
    std::fill(rig.triggers.begin(), rig.triggers.end(), 0.0f);
    rig.triggers[7] = Arpeggiator::kNoteOffValue;
    rig.arp.process(rig.triggers.data(), 16, 0, nullptr);
    rig.collect(500);
    ASSERT_EQ(rig.noteOffs().size(), 1u);
    EXPECT_EQ(rig.noteOffs()[0].time, 507);
    EXPECT_TRUE(rig.arp.soundingNotes.empty());
}

TEST(ArpeggiatorTest, FixedVelocity)
{
    // Both ends and the middle of the percentage. 0 % must give 1, because velocity 0 means
    // note-off.
    for (auto [percent, expected] : {std::pair{100.0, 127u}, std::pair{0.0, 1u}, std::pair{50.0, 64u}})
    {
        SCOPED_TRACE(percent);
        ArpRig rig;
        rig.arp.fixedVelocity = true;
        rig.arp.fixedVelocityValue = percent;
        // Held at 90, which none of the expected values equals, so a velocity taken from the key
        // would be caught.
        rig.hold({60, 64}, 90);
        rig.restart();
        rig.run(200, 100);
        for (const auto& on : rig.noteOns())
            EXPECT_EQ(on.velocity, expected);
    }
}

// Two notes per step with a 50 % spread: +0.5 and -0.5 of 63, rounded to +-32, around the played
// velocity.
TEST(ArpeggiatorTest, VelocitySpreadTiltsTheNotesOfAStep)
{
    // Half of 63 is 31.5, rounded to 32. The first note of the step gets the positive tilt, 64 +
    // 32 = 96, and the second the negative one, 64 - 32 = 32.
    ArpRig rig;
    rig.arp.notesPerStep = 2;
    rig.arp.velocitySpread = 50.0f;
    rig.hold({60, 64, 67}, 64);
    rig.restart();
    rig.run(100, 100);
    const auto ons = rig.noteOns();
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].note, 60u);
    EXPECT_EQ(ons[0].velocity, 96u);
    EXPECT_EQ(ons[1].note, 64u);
    EXPECT_EQ(ons[1].velocity, 32u);
}

TEST(ArpeggiatorTest, RandomVelocityStaysWithinItsRange)
{
    ArpRig rig;
    // The range around the held velocity 64 is 51 to 77, so neither end comes near the limits 1
    // and 127 and clamping cannot hide an error.
    rig.arp.velocityRandomAmount = 10.0; // +-13
    rig.hold({60}, 64);
    rig.restart();
    rig.run(50000, 100);
    std::set<uint32_t> seen;
    for (const auto& on : rig.noteOns())
    {
        EXPECT_GE(on.velocity, 51u);
        EXPECT_LE(on.velocity, 77u);
        seen.insert(on.velocity);
    }
    // 500 notes over 27 possible values: more than 10 different ones show that the velocity really
    // varies, without depending on exact draws.
    EXPECT_GT(seen.size(), 10u);
}

TEST(ArpeggiatorTest, NotesPerStepAndPositionSettings)
{
    // Within a step, note k takes index offset + step * positionStep + k * interval, which is then
    // brought back into the four groups. For the folding row, step 1 gives 3, 5 and 7, folded to
    // 3, 2 and 0.
    struct Case
    {
        int notesPerStep;
        int interval;
        int positionStep;
        int positionOffset;
        // 0 wraps around, 1 folds back at the ends.
        int overflowMode;
        std::vector<uint32_t> expected; // two steps over 60 62 64 65
    };
    const std::vector<Case> cases = {
        {2, 1, 1, 0, 0, {60, 62, 62, 64}},
        {2, 2, 1, 0, 0, {60, 64, 62, 65}},
        {3, 3, 1, 0, 0, {60, 65, 64, 62, 60, 65}},  // wraps around: 0 3 2 | 1 0 3
        {3, 2, 3, 0, 1, {60, 64, 65, 65, 64, 60}},  // folds back at the ends: 0 2 3 | 3 2 0
        {1, 1, 2, 0, 0, {60, 64}},
        {1, 1, 1, 3, 0, {65, 60}},
        {1, 1, -1, 0, 0, {60, 65}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.notesPerStep << " " << c.interval << " " << c.positionStep << " "
                                          << c.positionOffset << " " << c.overflowMode);
        ArpRig rig;
        rig.arp.notesPerStep = c.notesPerStep;
        rig.arp.notesPerStepInterval = c.interval;
        rig.arp.positionStep = c.positionStep;
        rig.arp.positionOffset = c.positionOffset;
        rig.arp.indexOverflowMode = c.overflowMode;
        rig.hold({60, 62, 64, 65});
        rig.restart();
        rig.run(200, 100);
        EXPECT_EQ(rig.noteOnNumbers(), c.expected);
    }
}

TEST(ArpeggiatorTest, ClampIndex)
{
    // Needs no notes or init: the function works only on its arguments and the overflow mode.
    Arpeggiator arp(false);
    struct Case
    {
        int mode;
        int index;
        int size;
        bool reflect;
        int expected;
    };
    // Wrapping handles negative indices as well: -1 gives 3, and -8 gives 0. Folding needs both
    // mode 1 and reflect; without reflect, mode 1 wraps like mode 0. Folded indices repeat the
    // end, 0 1 2 3 3 2 1 0, so 4 gives 3, 5 gives 2 and 8 gives 0 again. -5 folds to the same
    // place as 5. An empty size gives 0 in both modes.
    const std::vector<Case> cases = {
        {0, 5, 4, false, 1}, {0, -1, 4, false, 3}, {0, -8, 4, false, 0}, {0, 3, 0, false, 0},
        {1, 5, 4, false, 1}, {1, 5, 4, true, 2},   {1, 4, 4, true, 3},   {1, 8, 4, true, 0},
        {1, -5, 4, true, 2}, {1, 2, 0, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.index << " " << c.size << " " << c.reflect);
        arp.indexOverflowMode = c.mode;
        EXPECT_EQ(arp.clampIndex(c.index, c.size, c.reflect), c.expected);
    }
}

TEST(ArpeggiatorTest, ChordModePlaysAllNotesAtEveryStep)
{
    ArpRig rig;
    rig.arp.chordMode = true;
    // In chord mode one group holds all held notes of one octave, so range 1 makes two groups: 60
    // 64 67, then 72 76 79.
    rig.arp.octaveRange = 1;
    rig.arp.notesPerStep = 3; // ignored in chord mode
    rig.hold({60, 64, 67});
    rig.restart();
    rig.run(200, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 64, 67, 72, 76, 79}));
}

TEST(ArpeggiatorTest, ShiftsTransposeAndBass)
{
    // Main notes: 60 + 12 - 1 = 71 and 64 + 12 - 1 = 75. Bass: 60 - 24 + 12 - 1 = 47, the same at
    // both steps because it follows the lowest held note and not the current one.
    ArpRig rig;
    rig.arp.octaveShift = 1;
    rig.arp.bassOctaves = 2;
    rig.arp.transpose = -1;
    rig.hold({64, 60});
    rig.restart();
    rig.run(200, 100);
    // 60 and 64 an octave up, a semitone down; the bass is 60 two octaves down, shifted and transposed.
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{71, 47, 75, 47}));
}

TEST(ArpeggiatorTest, CyclesToPlayFinishesTheSequence)
{
    ArpRig rig;
    rig.arp.cyclesToPlay = 2;
    rig.hold({60, 64});
    rig.restart();
    // Ten triggers for a sequence of four steps, so six of them must stay silent.
    rig.run(1000, 100);
    // Passes 1 and 2 play; once the position runs past the end the second time, steps fall silent.
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 64, 60, 64}));
    EXPECT_TRUE(rig.arp.finished);

    // The last argument of process is a restart buffer. Its pulse shares sample 0 with a trigger,
    // so the restart must be handled first for that trigger to play the first note.
    std::vector<float> restart(4096, 0.0f);
    restart[0] = 1.0f;
    std::fill(rig.triggers.begin(), rig.triggers.end(), 0.0f);
    rig.triggers[0] = 1.0f;
    rig.arp.process(rig.triggers.data(), 10, 0, restart.data());
    rig.collect(1000);
    EXPECT_FALSE(rig.arp.finished);
    EXPECT_EQ(rig.noteOnNumbers().back(), 60u);
}

TEST(ArpeggiatorTest, RandomWithOneNotePlaysIt)
{
    // A random pick with a single group has no other choice, so every one of the 20 triggers must
    // still play it.
    ArpRig rig({Modes::Random});
    rig.hold({62});
    rig.restart();
    rig.run(2000, 100);
    EXPECT_EQ(rig.noteOnNumbers(), std::vector<uint32_t>(20, 62));
}

TEST(ArpeggiatorTest, RandomPicksAmongTheHeldNotes)
{
    ArpRig rig({Modes::Random});
    rig.hold({60, 62, 64});
    rig.restart();
    rig.run(30000, 100);
    std::map<uint32_t, int> counts;
    for (auto n : rig.noteOnNumbers())
        ++counts[n];
    ASSERT_EQ(counts.size(), 3u);
    // 300 steps over three notes give about 100 each; 50 leaves enough margin for random
    // variation.
    for (auto [note, count] : counts)
        EXPECT_GT(count, 50) << note;
}

TEST(ArpeggiatorTest, ReleasingAllKeysStopsNewStepsAndLetsNotesEnd)
{
    ArpRig rig;
    rig.hold({60, 64});
    rig.restart();
    // The release falls at 130, between the second note's start at 100 and its end at 149, so one
    // note is still sounding when the sequence becomes empty.
    rig.run(130, 100); // steps at 0 and 100; the second note sounds until 149
    rig.release(60);
    rig.release(64);
    EXPECT_TRUE(rig.arp.sequence.empty());
    rig.run(500, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 64}));
    const auto offs = rig.noteOffs();
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_EQ(offs[1].note, 64u);
    // The end is decided by the gate alone: neither the release nor the empty sequence cuts the
    // note short or leaves it hanging.
    EXPECT_EQ(offs[1].time, 149);
}

// The sequence is never read while empty: held notes that arrived without a rebuild are taken in
// at the step; no notes or no attached state do nothing.
TEST(ArpeggiatorTest, EmptySequenceCases)
{
    {
        ArpRig rig;
        rig.run(300, 100); // nothing attached
        EXPECT_TRUE(rig.events.empty());
    }
    {
        ArpRig rig;
        // The arpeggiator keeps the pointer, so keys added to the state afterwards are visible to
        // it even though its sequence is still empty.
        rig.arp.setNotesState(&rig.held); // attached while no key is held
        rig.held.addNote(60, 100, 0, 0);  // keys arrive, no rebuild yet
        rig.held.addNote(67, 100, 0, 0);
        rig.restart();
        rig.run(200, 100);
        EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 67}));
    }
    // A plain, a drawing and a reshuffling mode are all tried, since each reads the sequence in
    // its own way when a step comes.
    for (const auto& mode : {Modes::Up, Modes::Random, Modes::RandomOther})
    {
        SCOPED_TRACE(mode.name);
        ArpRig rig({mode});
        rig.hold({60});
        rig.restart();
        rig.run(100, 100);
        // Here the sequence still holds a group while no key is held. The next triggers must play
        // nothing, both before and after the rebuild.
        rig.held.removeAll(); // all keys released between two steps, no rebuild yet
        rig.run(300, 100);
        rig.arp.setNotesState(&rig.held);
        rig.run(300, 100);
        EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60}));
    }
}

TEST(ArpeggiatorTest, PlayModeIndexOutsideTheListSelectsTheNearestMode)
{
    ArpRig rig({Modes::Up, Modes::Down});
    // Past the end, the index is limited to the last mode, Down, so 64 comes first; below zero it
    // is limited to the first, Up.
    rig.arp.playModeIndex = 7;
    rig.hold({60, 64});
    rig.restart();
    rig.run(200, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{64, 60}));

    rig.arp.playModeIndex = -3;
    // No hold() follows the change of index, so the sequence has to be rebuilt by hand.
    rig.arp.computeArpNotes();
    rig.restart();
    rig.run(200, 100);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{64, 60, 60, 64}));
}

TEST(ArpeggiatorTest, RandomOnceKeepsItsOrderUntilTheNotesChange)
{
    ArpRig rig({Modes::RandomOnce});
    rig.hold({60, 61, 62, 63, 64, 65, 66, 67});
    rig.restart();
    // Eight steps make one pass, and the next 1600 samples make two more. The split into two runs
    // also shows that a new process call does not shuffle again.
    rig.run(800, 100);
    rig.run(1600, 100);
    const auto played = rig.noteOnNumbers();
    ASSERT_EQ(played.size(), 24u);
    const std::vector<uint32_t> first(played.begin(), played.begin() + 8);
    EXPECT_EQ(std::vector<uint32_t>(played.begin() + 8, played.begin() + 16), first);
    EXPECT_EQ(std::vector<uint32_t>(played.begin() + 16, played.end()), first);

    // A key change reshuffles; with 8! orders, ten reshuffles all giving the same one cannot happen.
    bool changed = false;
    for (int attempt = 0; attempt < 10 && !changed; ++attempt)
    {
        // Pressing a held key again leaves the set of eight notes as it was but counts as a
        // change, so the order is drawn anew.
        rig.hold({60});
        rig.events.clear();
        rig.restart();
        rig.run(800, 100);
        changed = rig.noteOnNumbers() != first;
    }
    EXPECT_TRUE(changed);
}

TEST(ArpeggiatorTest, RandomOtherReshufflesAtEveryPass)
{
    ArpRig rig({Modes::RandomOther});
    rig.hold({60, 61, 62, 63, 64, 65, 66, 67});
    rig.restart();
    rig.run(8000, 100); // ten passes
    const auto played = rig.noteOnNumbers();
    ASSERT_EQ(played.size(), 80u);
    // Collects the distinct orders; two or more prove a reshuffle without asking for every pass to
    // differ.
    std::set<std::vector<uint32_t>> orders;
    for (std::size_t pass = 0; pass < 10; ++pass)
    {
        std::vector<uint32_t> order(played.begin() + static_cast<long>(pass * 8),
                                    played.begin() + static_cast<long>(pass * 8 + 8));
        // A sorted copy checks that each pass plays every note once, while the unsorted one is
        // kept for comparing orders.
        auto sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<uint32_t>{60, 61, 62, 63, 64, 65, 66, 67})) << pass;
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u);
}

TEST(ArpeggiatorTest, NoteOnsCarryTheHeldNotesCurves)
{
    ArpRig rig;
    float curve = 0.5f;
    // Set before the step plays, since the output takes over the pointer from the held notes. The
    // addresses are compared, not the curve values.
    rig.held.keyTrackingCurve = &curve;
    rig.hold({90});
    rig.restart();
    rig.run(10, 100, 4096);
    EXPECT_EQ(rig.arp.outputNotes.keyTrackingCurve, &curve);
}

TEST(ArpeggiatorTest, PlayingAllocatesNothing)
{
    // The load is heavy on purpose: 64 keys over extra octaves, three notes per step and a gate of
    // 2.5 steps, so that notes of several steps sound together.
    ArpRig rig({Modes::Up, Modes::RandomOther, Modes::Random});
    rig.arp.octaveRange = 5;
    rig.arp.notesPerStep = 3;
    rig.arp.gate = 2.5;
    for (uint32_t note = 36; note < 100; ++note)
        rig.held.addNote(note, 100, 0, 0);
    rig.arp.setNotesState(&rig.held);
    rig.restart();
    // A first pass outside the checks. run() also appends to the rig's event list, which may
    // allocate, so the checked loop below calls process directly.
    rig.run(4096, 7);

    std::vector<float> triggers(4096);
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        rig.arp.playModeIndex = mode;
        // Changing the mode rebuilds the sequence, and this too has to work within memory that is
        // already reserved.
        EXPECT_NO_ALLOC(rig.arp.computeArpNotes());
        for (int call = 0; call < 20; ++call)
        {
            for (int i = 0; i < 4096; ++i)
                triggers[static_cast<std::size_t>(i)] = i % 50 == 0 ? 1.0f : 0.0f;
            EXPECT_NO_ALLOC(rig.arp.process(triggers.data(), 4096, 0, nullptr));
            // Empties the output after each call as a stage would; otherwise the list would keep
            // growing over the 20 calls.
            EXPECT_NO_ALLOC(rig.arp.outputNotes.notesProcessed());
        }
        // A key release and the rebuild after it are checked as well, not only the rendering.
        EXPECT_NO_ALLOC(rig.held.removeNote(50, true));
        EXPECT_NO_ALLOC(rig.arp.setNotesState(&rig.held));
    }
}
