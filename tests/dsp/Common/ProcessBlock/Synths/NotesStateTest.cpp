/*
 * Checks a list of sounding notes and the sorted set of held key numbers kept beside it, then the
 * arpeggiator variant that also stores note-offs. A note enters with number, velocity, channel and
 * time, gets a rising identifier, and has its key tracking and value shaped by optional curves.
 * Removing it takes effect at once, or only flags the entry while the sustain pedal is down. The
 * changed flag is raised by edits and cleared by notesProcessed, so tests that look at one edit
 * call notesProcessed first. The identifier counter is shared by all sets in the process, so tests
 * compare identifiers with each other, not with fixed numbers.
 */
#include "ProcessBlock/Synths/NotesState.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Read before any test can add a note: the counter's value when the program is loaded.
const int64_t iteratorAtLoad = NotesState::noteIterator.load();

// Keeps the list's own order, which is the order of arrival, so the tests can tell it from the
// ascending order of the held set.
std::vector<uint32_t> numbersOf(const NotesState& s)
{
    std::vector<uint32_t> out;
    for (const auto& n : s.notes)
        out.push_back(n.note);
    return out;
}

std::vector<uint32_t> heldNumbersOf(const NotesState& s)
{
    return std::vector<uint32_t>(s.heldNoteNumbers.begin(), s.heldNoteNumbers.end());
}
} // namespace

// Uses the copy taken at load time, because any test that ran earlier in the same process has
// already moved the live counter on.
TEST(NotesState, FirstIdentifierAfterLoadingIsOne)
{
    EXPECT_EQ(iteratorAtLoad, 1);
}

// Notes go to a, b and a again, and the identifiers must still be consecutive. A counter kept per
// set would give a and b the same first identifier.
TEST(NotesState, IdentifiersRiseAcrossEverySet)
{
    NotesState a, b;
    a.addNote(60, 100, 0, 0);
    b.addNote(61, 100, 0, 0);
    a.addNote(62, 100, 0, 0);
    EXPECT_EQ(b.notes[0].identifier, a.notes[0].identifier + 1);
    EXPECT_EQ(a.notes[1].identifier, b.notes[0].identifier + 1);
    EXPECT_GT(a.notes[0].identifier, 0);
}

// An equal number at an equal time counts as a repeat: the old entry goes and the new one is
// appended, so {60, 64} becomes {64, 60} in the list while the held set stays {60, 64}.
TEST(NotesState, RepeatedKeyReplacesItsEntryAtTheEnd)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.addNote(64, 90, 1, 0);
    // Copied by value, since the repeat below removes this entry and 64 moves into index 0.
    const int64_t firstId = s.notes[0].identifier;
    s.addNote(60, 50, 2, 0);

    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(numbersOf(s), (std::vector<uint32_t>{64, 60}));
    EXPECT_EQ(s.notes[1].velocity, 50u);
    EXPECT_EQ(s.notes[1].channel, 2u);
    EXPECT_GT(s.notes[1].identifier, firstId);
    EXPECT_EQ(heldNumbersOf(s), (std::vector<uint32_t>{60, 64}));
}

// Both number and time must match for a replacement. Times 10 and 20 therefore leave two list
// entries, but the held set stores the number 60 once.
TEST(NotesState, SameNumberAtAnotherTimeIsASecondEntry)
{
    NotesState s;
    s.addNote(60, 100, 0, 10);
    s.addNote(60, 100, 0, 20);
    EXPECT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(s.heldNoteNumbers.size(), 1u);
}

// Includes 0 and 127, the ends of the MIDI range, added out of order so that a set which merely
// appended would fail.
TEST(NotesState, HeldNumbersAscendWhateverTheArrivalOrder)
{
    NotesState s;
    for (uint32_t n : {72u, 48u, 60u, 55u, 127u, 0u})
        s.addNote(n, 100, 0, 0);
    EXPECT_EQ(heldNumbersOf(s), (std::vector<uint32_t>{0, 48, 55, 60, 72, 127}));
    EXPECT_EQ(numbersOf(s), (std::vector<uint32_t>{72, 48, 60, 55, 127, 0}));
    s.removeNote(55, false);
    EXPECT_EQ(heldNumbersOf(s), (std::vector<uint32_t>{0, 48, 60, 72, 127}));
    EXPECT_TRUE(s.heldNoteNumbers.contains(60));
    EXPECT_FALSE(s.heldNoteNumbers.contains(55));
}

// Times are limited to 0 to 8192 inclusive: -5 is stored as 0 and 9000 as 8192, while 8192 itself
// passes unchanged.
TEST(NotesState, TimesAreClampedWhenStored)
{
    struct Case
    {
        int64_t given;
        int64_t stored;
    };
    const Case cases[] = {{-5, 0}, {0, 0}, {4095, 4095}, {8192, 8192}, {9000, 8192}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        NotesState s;
        s.addNote(60, 100, 0, c.given);
        EXPECT_EQ(s.notes.back().time, c.stored);
    }
}

// Without a curve the result is (note - 60) / 60, so 90 gives 0.5. It isn't capped at 1: note 127
// gives 67 / 60. A null curve pointer and a pointer to an amount of 0 must agree.
TEST(NotesState, KeyTrackingWithoutCurve)
{
    struct Case
    {
        uint32_t note;
        float expected;
    };
    const Case cases[] = {{0, -1.0f}, {60, 0.0f}, {90, 0.5f}, {127, 67.0f / 60.0f}};
    float zero = 0.0f;
    for (bool pointToZero : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "note " << c.note << " pointer " << pointToZero);
            NotesState s;
            s.keyTrackingCurve = pointToZero ? &zero : nullptr;
            s.addNote(c.note, 100, 0, 0);
            EXPECT_FLOAT_EQ(s.notes.back().keyTracking, c.expected);
        }
    }
}

// For c = 0.5 and note 90, x is 0.5, the numerator 0.5 - 0.25 = 0.25 and the denominator -0.5 +
// 1.5 = 1, giving 0.25. With c = -0.5 the numerator is 0.75 over 1. The points x = 0 and x = 1
// stay where they are for either sign.
TEST(NotesState, KeyTrackingAndValueFollowTheirCurves)
{
    struct Case
    {
        float curve;
        uint32_t note;
        float expected;
    };
    // x = (note - 60) / 60; y = (x - x c) / (|x| (-2c) + c + 1)
    const Case cases[] = {
        {0.5f, 90, 0.25f}, {0.5f, 30, -0.25f}, {-0.5f, 90, 0.75f}, {0.5f, 120, 1.0f}, {0.5f, 60, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " note " << c.note);
        float curve = c.curve;
        NotesState s;
        s.keyTrackingCurve = &curve;
        s.addNote(c.note, 100, 0, 0);
        EXPECT_NEAR(s.notes.back().keyTracking, c.expected, 1e-6f);
    }
}

// These amounts make the curve formula 0 / 0 at certain notes. With c = 1 the denominator 2 - 2|x|
// vanishes at notes 0 and 120; with c = -1 the denominator 2|x| vanishes at note 60. The value
// function returns 1 so that the value curve meets the c = 1 case too.
TEST(NotesState, FullCurveAmountStaysFinite)
{
    for (float amount : {1.0f, -1.0f})
    {
        SCOPED_TRACE(amount);
        float curve = amount;
        NotesState s;
        s.keyTrackingCurve = &curve;
        s.valueCurve = &curve;
        s.valueFunction = [](int) { return 1.0f; };
        for (uint32_t n : {0u, 30u, 60u, 120u, 127u})
        {
            s.addNote(n, 100, 0, 0);
            EXPECT_TRUE(std::isfinite(s.notes.back().keyTracking)) << n;
            EXPECT_TRUE(std::isfinite(s.notes.back().value)) << n;
        }
    }
}

// The function receives the number of entries left after a repeat is taken out and before the new
// one goes in, hence 0, 1, 1. Its result then passes through the value curve, which turns 0.5 into
// 0.25.
TEST(NotesState, ValueFunctionSeesTheListSizeAfterReplacement)
{
    float curve = 0.5f;
    NotesState s;
    std::vector<int> seen;
    s.valueFunction = [&seen](int count) {
        seen.push_back(count);
        return 0.5f;
    };
    s.valueCurve = &curve;
    s.addNote(60, 100, 0, 0);
    s.addNote(62, 100, 0, 0);
    s.addNote(60, 100, 0, 0); // replaces the first entry: one entry left before appending
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1}));
    EXPECT_FLOAT_EQ(s.notes.back().value, 0.25f);

    // With no value function the value is 0, even though a curve is set.
    NotesState plain;
    plain.valueCurve = &curve;
    plain.addNote(60, 100, 0, 0);
    EXPECT_EQ(plain.notes.back().value, 0.0f);
}

TEST(NotesState, SustainPedalHoldsAndReleases)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.addNote(64, 100, 0, 0);
    s.setSustainState(true);
    // Clears the flag raised by the two additions, so the check after removeNote sees that call
    // alone.
    s.notesProcessed();

    s.removeNote(60, false);
    EXPECT_FALSE(s.changed);
    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_TRUE(s.notes[0].sustained);
    EXPECT_FALSE(s.notes[1].sustained);
    EXPECT_TRUE(s.heldNoteNumbers.contains(60));

    // Lifting the pedal drops just the flagged entry. Note 64 stays, as its key was never
    // released.
    s.setSustainState(false);
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(numbersOf(s), (std::vector<uint32_t>{64}));
    EXPECT_EQ(heldNumbersOf(s), (std::vector<uint32_t>{64}));
}

// The pedal release goes by each entry's flag, not by its number, so the second strike of 60
// survives the release of the first.
TEST(NotesState, KeyStruckAgainUnderThePedalKeepsSounding)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.setSustainState(true);
    s.removeNote(60, false);
    s.addNote(60, 80, 0, 0); // fresh, unflagged entry replaces the flagged one
    s.setSustainState(false);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0].velocity, 80u);
    EXPECT_FALSE(s.notes[0].sustained);
}

TEST(NotesState, PedalReleaseWithNothingSustainedChangesNothing)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.setSustainState(true);
    // Pressing the pedal comes before this reset, so the flag below reflects the pedal release
    // only.
    s.notesProcessed();
    s.setSustainState(false);
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.notes.size(), 1u);
}

TEST(NotesState, ForcedRemovalIgnoresThePedal)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.setSustainState(true);
    s.notesProcessed();
    // The second argument forces the removal: the entry is erased at once and not flagged,
    // although the pedal is down.
    s.removeNote(60, true);
    EXPECT_TRUE(s.notes.empty());
    EXPECT_TRUE(s.heldNoteNumbers.empty());
    EXPECT_TRUE(s.changed);
}

TEST(NotesState, RemoveAllReleasesThePedal)
{
    NotesState s;
    s.addNote(60, 100, 0, 0);
    s.setSustainState(true);
    s.removeAll();
    EXPECT_FALSE(s.sustain);
    EXPECT_TRUE(s.notes.empty());
    EXPECT_TRUE(s.heldNoteNumbers.empty());
    // Shows the pedal state has really gone: an ordinary removal empties the list instead of
    // leaving a sustained entry.
    s.addNote(62, 100, 0, 0);
    s.removeNote(62, false);
    EXPECT_TRUE(s.notes.empty());
}

// The pair is written only when a removal leaves the list empty; until then it reads note 60,
// channel 0. With 64 and 67 held, releasing 64 records nothing, and releasing 67 then records 67
// and channel 5.
TEST(NotesState, LastReleasedNoteIsTheEntryThatEmptiedTheList)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> held; // note, channel
        std::vector<uint32_t> released;
        uint32_t lastNote;
        uint32_t lastChannel;
    };
    const Case cases[] = {
        {"nothing released", {{64, 3}}, {}, 60, 0},
        {"only note", {{64, 3}}, {64}, 64, 3},
        {"one of two", {{64, 3}, {67, 5}}, {64}, 60, 0},
        {"both, last one counts", {{64, 3}, {67, 5}}, {64, 67}, 67, 5},
        {"number not held", {{64, 3}}, {70}, 60, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NotesState s;
        for (auto [note, channel] : c.held)
            s.addNote(note, 100, channel, 0);
        for (auto note : c.released)
            s.removeNote(note, false);
        EXPECT_EQ(s.lastReleasedNote, c.lastNote);
        EXPECT_EQ(s.lastReleasedChannel, c.lastChannel);
    }
}

TEST(NotesState, RemovingAMissingNoteStillMarksAChange)
{
    NotesState s;
    // Brings the flag to a known false, so it can only have been raised by the removal of a note
    // that isn't there.
    s.notesProcessed();
    s.removeNote(42, false);
    EXPECT_TRUE(s.changed);
    s.notesProcessed();
    EXPECT_FALSE(s.changed);
}

TEST(NotesState, NotesForChannelCopiesOneChannelInListOrder)
{
    NotesState s;
    s.addNote(60, 100, 1, 0);
    s.addNote(62, 100, 2, 0);
    s.addNote(64, 100, 1, 0);
    std::vector<Note> out;
    out.reserve(16);
    s.notesForChannel(1, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].note, 60u);
    EXPECT_EQ(out[1].note, 64u);
    EXPECT_TRUE(s.hasNotesForChannel(2));

    // The output vector still holds two notes here, so an empty result proves that each call
    // clears it before copying.
    s.notesForChannel(7, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(s.hasNotesForChannel(7));
}

// Adds all 128 numbers from the top down, so each one lands at the front of the ascending held
// set. The even ones leave through the pedal, the odd ones directly. The output vector is reserved
// outside the guarded block, because that reservation does allocate.
TEST(NotesState, HeldNotesNeverAllocateWithinCapacity)
{
    NotesState s;
    std::vector<Note> out;
    out.reserve(NotesState::noteCapacity);
    ASSERT_NO_ALLOC({
        for (uint32_t n = 0; n < 128; ++n)
            s.addNote(127 - n, 100, n % 16, 0);
        s.setSustainState(true);
        for (uint32_t n = 0; n < 128; n += 2)
            s.removeNote(n, false);
        s.setSustainState(false);
        s.notesForChannel(3, out);
        for (uint32_t n = 1; n < 128; n += 2)
            s.removeNote(n, false);
        s.removeAll();
    });
    EXPECT_TRUE(s.notes.empty());
}

// A note-off is stored as an entry with velocity 0 and the identifier of the latest note-on of its
// number, here the one at 30 and not the one at 10. By default notesProcessed empties the list, so
// a later note-off finds no partner and gets 0, which no note-on carries.
TEST(NotesStateArpeggiatorOut, NoteOffTakesTheIdentifierOfItsNoteOnInTheSameCall)
{
    NotesStateArpeggiatorOut out;
    ASSERT_TRUE(out.removeAllWhenProcessed);
    out.addNote(60, 100, 0, 10);
    out.addNote(60, 100, 0, 30);
    out.addNoteOff(60, 0, 50, 0.25f, 0.5f);
    ASSERT_EQ(out.notes.size(), 3u);
    const Note& off = out.notes.back();
    EXPECT_EQ(off.velocity, 0u);
    EXPECT_EQ(off.identifier, out.notes[1].identifier);
    EXPECT_EQ(off.time, 50);
    EXPECT_FLOAT_EQ(off.keyTracking, 0.25f);
    EXPECT_FLOAT_EQ(off.value, 0.5f);
    EXPECT_TRUE(out.changed);
    EXPECT_TRUE(out.pendingNoteOffs.empty());

    out.notesProcessed();
    EXPECT_TRUE(out.notes.empty());
    EXPECT_FALSE(out.changed);

    out.addNoteOff(60, 0, 5, 0.0f, 0.0f); // its note-on was in an earlier call
    EXPECT_EQ(out.notes.back().identifier, 0);
    EXPECT_FALSE(out.heldNoteNumbers.contains(60));
}

// With false passed in, notes stay in the list across calls. The note-off is queued by number, and
// notesProcessed removes 60, empties the queue and leaves the changed flag clear despite that
// removal.
TEST(NotesStateArpeggiatorOut, PendingNoteOffsRemoveTheirNotesWhenProcessed)
{
    NotesStateArpeggiatorOut out(false);
    out.addNote(60, 100, 0, 0);
    out.addNote(64, 100, 0, 0);
    out.addNoteOff(60, 0, 100, 0.0f, 0.0f);
    EXPECT_EQ(out.pendingNoteOffs, (std::vector<uint32_t>{60}));

    out.notesProcessed();
    EXPECT_EQ(numbersOf(out), (std::vector<uint32_t>{64}));
    EXPECT_TRUE(out.pendingNoteOffs.empty());
    EXPECT_FALSE(out.changed);
}

// The note-on at 200 has the number and time of the stored note-off, yet must not replace it as a
// repeat. Otherwise the note begun at 10 would lose its end. The note-off also has to come first
// in the list.
TEST(NotesStateArpeggiatorOut, RepeatedNoteKeepsItsNoteOffAtTheSameSample)
{
    // A step that repeats a sounding note sends the note-off and the new note-on at one sample.
    NotesStateArpeggiatorOut out;
    out.addNote(60, 100, 0, 10);
    out.addNoteOff(60, 0, 200, 0.0f, 0.0f);
    out.addNote(60, 90, 0, 200);
    ASSERT_EQ(out.notes.size(), 3u);
    EXPECT_EQ(out.notes[1].velocity, 0u);
    EXPECT_EQ(out.notes[1].time, 200);
    EXPECT_EQ(out.notes[2].velocity, 90u);
    EXPECT_EQ(out.notes[2].time, 200);
}
