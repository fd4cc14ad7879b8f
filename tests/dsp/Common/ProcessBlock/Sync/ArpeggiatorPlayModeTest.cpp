/*
 * Checks the play mode records and the note orders they produce, without rendering audio. Each
 * ordering test fills a NotesState with ascending notes, builds an arpeggiator whose list holds
 * one mode, and attaches the notes; attaching alone rebuilds the sequence, which is then read back
 * as indices. Shuffled modes are compared after sorting, since only their content is fixed.
 * Further cases cover custom records: a trance figure that cannot rise and a mirrored run that
 * repeats its ends.
 */
#include "ProcessBlock/Sync/Arpeggiator.h"
#include "ProcessBlock/Sync/ArpeggiatorPlayMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using VarnikDSP::Arpeggiator;
using VarnikDSP::ArpeggiatorPlayMode;
using VarnikDSP::ArpeggiatorPlayModeList;
namespace Modes = VarnikDSP::ArpeggiatorPlayModes;

namespace
{
// Note numbers of the sequence's groups (one note per group outside chord mode), relative to 60.
std::vector<int> sequenceIndices(const Arpeggiator& arp)
{
    // Flattens the groups in playing order. Note 60 becomes index 0, so the result matches the
    // tables only for notes laid out by holdAscending.
    std::vector<int> indices;
    for (const auto& group : arp.sequence)
        for (const auto& note : arp.notesOf(group))
            indices.push_back(static_cast<int>(note.note) - 60);
    return indices;
}

// Holds n notes 60, 61, ... pressed in ascending order, so arrival and pitch orders agree.
void holdAscending(NotesState& held, int n)
{
    // The same state is refilled for row after row, so notes of the previous row must go first; a
    // row with n = 3 after one with n = 6 would otherwise still hold six notes.
    held.removeAll();
    for (int i = 0; i < n; ++i)
        held.addNote(static_cast<uint32_t>(60 + i), 100, 0, 0);
}
} // namespace

TEST(ArpeggiatorPlayModeTest, ConstructorOrsTheFlags)
{
    // An empty flag list must give 0, the neutral value for OR.
    const ArpeggiatorPlayMode none("None", ArpeggiatorPlayMode::Pitch, {}, 0);
    EXPECT_EQ(none.flags, 0);

    // Two flags combine as bits: 1 | 2 = 3.
    EXPECT_EQ(Modes::DownAndUp.flags, 3);
    EXPECT_EQ(Modes::DownAndUp.mode, ArpeggiatorPlayMode::Pitch);

    // All three flags together fill the low three bits, 1 | 2 | 4 = 7. The parameter is also 7 but
    // is passed separately and must come through unchanged.
    const ArpeggiatorPlayMode all("All", ArpeggiatorPlayMode::Climb,
                                  {ArpeggiatorPlayMode::Reverse, ArpeggiatorPlayMode::ThereAndBack,
                                   ArpeggiatorPlayMode::KeepEnds},
                                  7);
    EXPECT_EQ(all.flags, 7);
    EXPECT_EQ(all.parameter, 7);
    EXPECT_EQ(all.name, "All");
}

TEST(ArpeggiatorPlayModeTest, PredefinedRecords)
{
    // One predefined record with its expected fields. Mode and flags are written as plain numbers,
    // so renumbering an enum value makes a row fail even if the code still compiles.
    struct Row
    {
        // Points at the shared record itself, so the check reads the real constant and not a copy
        // made for the table.
        const ArpeggiatorPlayMode* record;
        std::string name;
        int mode;
        int flags;
        // Nonzero only for the trance rows: 2 for the three-note figures and 3 for the four-note
        // ones, one less than the figure length.
        int parameter;
    };
    const std::vector<Row> rows = {
        {&Modes::Normal, "Normal", 0, 0, 0},
        {&Modes::Reversed, "Reversed", 0, 1, 0},
        {&Modes::Up, "Up", 1, 0, 0},
        {&Modes::Down, "Down", 1, 1, 0},
        {&Modes::UpAndDown, "Up & Down", 1, 2, 0},
        {&Modes::DownAndUp, "Down & Up", 1, 3, 0},
        {&Modes::Walk, "Walk Up", 3, 0, 0},
        {&Modes::Climb, "Climb Up", 4, 0, 0},
        {&Modes::Converge, "Converge", 2, 0, 0},
        {&Modes::Diverge, "Diverge", 2, 1, 0},
        {&Modes::ConDiverge, "Converge & Diverge", 2, 2, 0},
        {&Modes::Random, "Random", 15, 0, 0},
        {&Modes::RandomOther, "Random Other", 16, 0, 0},
        {&Modes::RandomOnce, "Random Once", 17, 0, 0},
        {&Modes::Pinky, "Pinky", 5, 0, 0},
        {&Modes::Thumb, "Thumb", 6, 0, 0},
        {&Modes::Trance3, "Trance 3", 7, 0, 2},
        {&Modes::Trance4, "Trance 4", 7, 0, 3},
        {&Modes::Trance3Up, "Trance 3 Up", 8, 0, 2},
        {&Modes::Trance4Up, "Trance 4 Up", 8, 0, 3},
        {&Modes::Sandoreth, "Sandoreth", 9, 0, 0},
        {&Modes::Quillbeat, "Quillbeat", 10, 0, 0},
        {&Modes::Continue, "Continue", 11, 0, 0},
        {&Modes::Liravel, "Liravel", 12, 0, 0},
        {&Modes::Gratitude, "Gratitude", 13, 0, 0},
        {&Modes::Ternarium, "Ternarium", 14, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.record->name, row.name);
        EXPECT_EQ(static_cast<int>(row.record->mode), row.mode);
        EXPECT_EQ(row.record->flags, row.flags);
        EXPECT_EQ(row.record->parameter, row.parameter);
    }
}

TEST(ArpeggiatorPlayModeTest, BuiltInLists)
{
    // false selects the short list of five modes. Positions matter as much as content, because
    // playModeIndex selects a mode by its place in the list.
    const Arpeggiator product(false);
    ASSERT_EQ(product.playModes.size(), 5u);
    EXPECT_EQ(product.playModes[0].name, "Normal");
    EXPECT_EQ(product.playModes[3].mode, ArpeggiatorPlayMode::Pitch);
    EXPECT_EQ(product.playModes[3].flags, ArpeggiatorPlayMode::ThereAndBack);
    EXPECT_EQ(product.playModes[4].mode, ArpeggiatorPlayMode::Random);

    // true selects the long list. Comparing all names at once catches a missing, added or moved
    // entry.
    const Arpeggiator full(true);
    std::vector<std::string> names;
    for (const auto& mode : full.playModes)
        names.push_back(mode.name);
    const std::vector<std::string> expected = {"Normal",   "Up",          "Down",      "Up & Down",
                                               "Down & Up", "Walk Up",    "Climb Up",  "Trance 3",
                                               "Converge", "Diverge",     "Converge & Diverge", "Pinky",
                                               "Thumb",    "Random",      "Random Other", "Random Once"};
    EXPECT_EQ(names, expected);
}

// Every predefined mode against the index lists of its ordering, over 1 to 6 single-note groups.
TEST(ArpeggiatorPlayModeTest, OrderingsOfAllModes)
{
    // One mode, a number of held notes and the exact index order it must yield. Small n are
    // included because many figures do not fit there and are shortened or replaced.
    struct Row
    {
        const ArpeggiatorPlayMode* mode;
        int n;
        // Group indices of one whole pass; where the pass turns back, the first note is left out
        // at the end because the next pass starts with it.
        std::vector<int> expected;
    };
    // UpAndDown runs back without its two ends: 0 1 2 3, then 2 1, so 2n - 2 steps from n = 2.
    // Diverge is Converge reversed. Walk goes two up and one down; Climb plays windows of three,
    // each starting one higher. Trance3 repeats 0 1 under a rising third note, while Trance3Up
    // repeats only 0. Sandoreth moves 2 3 1 0 up by one per figure and, below four groups, limits
    // indices to n - 1: n = 3 gives 2 2 1 0. Continue drops indices past the end instead: 0 2 4
    // becomes 0 2 at n = 4.
    const std::vector<Row> rows = {
        {&Modes::Normal, 4, {0, 1, 2, 3}},
        {&Modes::Reversed, 4, {3, 2, 1, 0}},
        {&Modes::Up, 5, {0, 1, 2, 3, 4}},
        {&Modes::Down, 3, {2, 1, 0}},
        {&Modes::UpAndDown, 2, {0, 1}},
        {&Modes::UpAndDown, 3, {0, 1, 2, 1}},
        {&Modes::UpAndDown, 4, {0, 1, 2, 3, 2, 1}},
        {&Modes::UpAndDown, 6, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}},
        {&Modes::DownAndUp, 4, {3, 2, 1, 0, 1, 2}},
        {&Modes::DownAndUp, 5, {4, 3, 2, 1, 0, 1, 2, 3}},

        {&Modes::Converge, 1, {0}},
        {&Modes::Converge, 3, {0, 2, 1}},
        {&Modes::Converge, 4, {0, 3, 1, 2}},
        {&Modes::Converge, 5, {0, 4, 1, 3, 2}},
        {&Modes::Converge, 6, {0, 5, 1, 4, 2, 3}},
        {&Modes::Diverge, 4, {2, 1, 3, 0}},
        {&Modes::Diverge, 5, {2, 3, 1, 4, 0}},
        {&Modes::ConDiverge, 3, {0, 2, 1, 2}},
        {&Modes::ConDiverge, 4, {0, 3, 1, 2, 1, 3}},
        {&Modes::ConDiverge, 6, {0, 5, 1, 4, 2, 3, 2, 4, 1, 5}},

        {&Modes::Walk, 2, {0}},
        {&Modes::Walk, 3, {0, 2}},
        {&Modes::Walk, 4, {0, 2, 1, 3}},
        {&Modes::Walk, 5, {0, 2, 1, 3, 2, 4}},
        {&Modes::Walk, 6, {0, 2, 1, 3, 2, 4, 3, 5}},

        {&Modes::Climb, 1, {0}},
        {&Modes::Climb, 3, {0, 1, 2}},
        {&Modes::Climb, 4, {0, 1, 2, 1, 2, 3}},
        {&Modes::Climb, 5, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {&Modes::Climb, 6, {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}},

        {&Modes::Pinky, 1, {0}},
        {&Modes::Pinky, 3, {0, 2, 1, 2}},
        {&Modes::Pinky, 4, {0, 3, 1, 3, 2, 3}},
        {&Modes::Pinky, 5, {0, 4, 1, 4, 2, 4, 3, 4}},
        {&Modes::Pinky, 6, {0, 5, 1, 5, 2, 5, 3, 5, 4, 5}},

        {&Modes::Thumb, 1, {0}},
        {&Modes::Thumb, 3, {0, 1, 0, 2}},
        {&Modes::Thumb, 4, {0, 1, 0, 2, 0, 3}},
        {&Modes::Thumb, 5, {0, 1, 0, 2, 0, 3, 0, 4}},
        {&Modes::Thumb, 6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5}},

        {&Modes::Trance3, 2, {0, 1}},
        {&Modes::Trance3, 3, {0, 1, 2}},
        {&Modes::Trance3, 4, {0, 1, 2, 0, 1, 3}},
        {&Modes::Trance3, 5, {0, 1, 2, 0, 1, 3, 0, 1, 4}},
        {&Modes::Trance4, 3, {0, 1, 2}},
        {&Modes::Trance4, 4, {0, 1, 2, 3}},
        {&Modes::Trance4, 5, {0, 1, 2, 3, 0, 1, 2, 4}},
        {&Modes::Trance4, 6, {0, 1, 2, 3, 0, 1, 2, 4, 0, 1, 2, 5}},

        {&Modes::Trance3Up, 2, {0, 1}},
        {&Modes::Trance3Up, 3, {0, 1, 2}},
        {&Modes::Trance3Up, 4, {0, 1, 2, 0, 2, 3}},
        {&Modes::Trance3Up, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {&Modes::Trance4Up, 3, {0, 1, 2}},
        {&Modes::Trance4Up, 4, {0, 2, 3}},
        {&Modes::Trance4Up, 5, {0, 2, 3, 4}},
        {&Modes::Trance4Up, 6, {0, 2, 3, 4, 0, 4, 5}},

        {&Modes::Sandoreth, 1, {0, 0, 0, 0}},
        {&Modes::Sandoreth, 2, {1, 1, 1, 0}},
        {&Modes::Sandoreth, 3, {2, 2, 1, 0}},
        {&Modes::Sandoreth, 4, {2, 3, 1, 0}},
        {&Modes::Sandoreth, 5, {2, 3, 1, 0, 3, 4, 2, 1}},
        {&Modes::Sandoreth, 6, {2, 3, 1, 0, 3, 4, 2, 1, 4, 5, 3, 2}},

        {&Modes::Quillbeat, 1, {0, 0}},
        {&Modes::Quillbeat, 2, {0, 1, 1}},
        {&Modes::Quillbeat, 3, {0, 1, 0, 2, 0}},
        {&Modes::Quillbeat, 4, {0, 1, 0, 1, 3, 1}},
        {&Modes::Quillbeat, 5, {0, 1, 0, 1, 3, 1, 4, 2}},
        {&Modes::Quillbeat, 6, {0, 1, 0, 1, 3, 1, 4, 2, 5, 3}},

        {&Modes::Continue, 1, {0}},
        {&Modes::Continue, 2, {0}},
        {&Modes::Continue, 3, {0, 2}},
        {&Modes::Continue, 4, {0, 2}},
        {&Modes::Continue, 5, {0, 2, 4}},
        {&Modes::Continue, 6, {0, 2, 4, 1, 3, 5}},

        {&Modes::Liravel, 1, {0}},
        {&Modes::Liravel, 3, {0, 2}},
        {&Modes::Liravel, 4, {0, 3, 2, 3, 1, 3}},
        {&Modes::Liravel, 5, {0, 4, 2, 4, 1, 4, 3, 4, 2, 4}},
        {&Modes::Liravel, 6, {0, 5, 2, 5, 1, 5, 3, 5, 2, 5, 4, 5, 3, 5}},

        {&Modes::Gratitude, 1, {0}},
        {&Modes::Gratitude, 3, {1}},
        {&Modes::Gratitude, 4, {1, 3}},
        {&Modes::Gratitude, 5, {1, 3, 4, 1, 2, 0, 2, 4}},
        {&Modes::Gratitude, 6, {1, 3, 4, 1, 2, 0, 2, 4, 5, 2, 3, 1, 3, 5}},

        {&Modes::Ternarium, 1, {0}},
        {&Modes::Ternarium, 3, {0, 1}},
        {&Modes::Ternarium, 4, {0, 1}},
        {&Modes::Ternarium, 5, {0, 1, 4, 3, 2, 4, 1, 2}},
        {&Modes::Ternarium, 6, {0, 1, 4, 3, 2, 4, 1, 2, 5, 4, 3, 5, 2, 3}},

        // The random modes keep the groups as they are; Random draws a group at every step.
        {&Modes::Random, 4, {0, 1, 2, 3}},
    };

    // Declared outside the loop so that it outlives every arpeggiator that is given its address.
    NotesState held;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mode->name + ", n = " + std::to_string(row.n));
        // A list of one mode makes the default mode index select the mode under test.
        Arpeggiator arp(ArpeggiatorPlayModeList{*row.mode});
        holdAscending(held, row.n);
        // Attaching rebuilds the sequence at once, so no process call or trigger is needed before
        // reading it.
        arp.setNotesState(&held);
        EXPECT_EQ(sequenceIndices(arp), row.expected);
    }
}

TEST(ArpeggiatorPlayModeTest, ShuffledModesPlayEveryNoteOncePerPass)
{
    // Only the set of notes can be checked here: the order is random, but a shuffle may neither
    // drop nor double a note.
    NotesState held;
    holdAscending(held, 6);
    for (const auto* mode : {&Modes::RandomOther, &Modes::RandomOnce})
    {
        SCOPED_TRACE(mode->name);
        Arpeggiator arp(ArpeggiatorPlayModeList{*mode});
        arp.setNotesState(&held);
        auto indices = sequenceIndices(arp);
        // Sorting removes the random order; a doubled or lost index would still show, for example
        // as 0 1 1 3 4 5.
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
}

// A custom trance figure that cannot rise (parameter below 2) keeps the list instead of never ending.
TEST(ArpeggiatorPlayModeTest, TranceUpThatCannotRiseKeepsTheList)
{
    // Four notes are enough for the figure to move: with parameter 2 the table above expects 0 1 2
    // 0 2 3 for this n.
    NotesState held;
    holdAscending(held, 4);
    // In the table the moving part rises by 1 per figure for parameter 2 and by 2 for parameter 3.
    // Continued downwards, the rise is 0 for parameter 1 and negative for 0, so a loop waiting for
    // the top note would not finish.
    for (int parameter : {0, 1})
    {
        SCOPED_TRACE(parameter);
        Arpeggiator arp(ArpeggiatorPlayModeList{ArpeggiatorPlayMode("Flat", ArpeggiatorPlayMode::TranceUp, {}, parameter)});
        arp.setNotesState(&held);
        EXPECT_EQ(sequenceIndices(arp), (std::vector<int>{0, 1, 2, 3}));
    }
}

TEST(ArpeggiatorPlayModeTest, KeepEndsMirrorsTheEndsToo)
{
    // ThereAndBack alone turns 0 1 2 into 0 1 2 1. With KeepEnds the way back is a full mirror, 2
    // 1 0, so the top note sounds twice in a row, and so does the bottom note where two passes
    // meet.
    NotesState held;
    holdAscending(held, 3);
    Arpeggiator arp(ArpeggiatorPlayModeList{ArpeggiatorPlayMode(
        "Up and back", ArpeggiatorPlayMode::Pitch, {ArpeggiatorPlayMode::ThereAndBack, ArpeggiatorPlayMode::KeepEnds}, 0)});
    arp.setNotesState(&held);
    EXPECT_EQ(sequenceIndices(arp), (std::vector<int>{0, 1, 2, 2, 1, 0}));
}
