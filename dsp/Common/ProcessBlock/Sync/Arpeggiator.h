#pragma once

#include "ArpeggiatorPlayMode.h"
#include "HostContext.h"
#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/Synths/NotesState.h"
#include "RandomGenerator.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace VarnikDSP
{

// Turns the held notes into a repeating sequence of note groups and plays it: every positive sample
// of a trigger buffer plays the next step, and each note ends after a gate length. It renders no
// sound; its note-ons and note-off entries go to outputNotes, which the owner hands on after each
// render call.
//
// Nothing here allocates once built: the sequence, the step and the sounding notes live in storage
// reserved for 128 held notes over six octaves. Only beyond that do the lists grow.
class Arpeggiator : public ProcessBlock
{
public:
    static constexpr float kNoteOnValue = 1.0f;   // play a step
    static constexpr float kNoteOffValue = -1.0f; // end all sounding notes (with noteOffFromTrigger)
    static constexpr float kMuteValue = 0.5f;     // advance the sequence silently

    // A group of notes played together: `count` notes of the note store from `first`.
    struct ArpNoteGroup
    {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    struct ArpNote
    {
        Note note;           // the source note, copied from its group
        int outNote = 0;     // the group note's number plus transpose
        uint64_t age = 0;    // samples since the step
        bool sounding = true;
    };

    explicit Arpeggiator(ArpeggiatorPlayModeList list);
    // Builds its own list: with full, 16 modes; otherwise Normal, Up, Down, UpAndDown, Random.
    explicit Arpeggiator(bool full);

    void clear() override {}

    // Attaches the held notes (not owned), takes over their key-tracking and value curves for the
    // note-ons sent, and rebuilds the sequence.
    void setNotesState(NotesState* state);

    // Keeps the host tempo for the tempo-synced step length.
    void updateContext(MusicalContextStruct context, TransportStateStruct transport);

    // Runs samples offset .. offset + n - 1 of the trigger buffer (and of restart); event times in
    // outputNotes are those indices. restart (may be null) restarts from the first group where it is > 0.
    void process(float* triggers, unsigned long n, unsigned long offset, const float* restart);

    // Rebuilds the sequence from the held notes and the settings that shape it.
    void computeArpNotes();

    void trigNextNoteOn(uint64_t sample, bool mute);
    void trigNoteOff(ArpNote* note, uint64_t sample);
    void allNotesOff(uint64_t sample);
    bool testChance();
    int clampIndex(int index, int size, bool reflect) const;

    // The notes of one group of the sequence (or of bassGroup).
    std::span<const Note> notesOf(const ArpNoteGroup& group) const;

    // Settings; the owning stage writes them directly. Buffers, where set, override the value beside
    // them and are read at the step's sample.
    bool noteOffFromTrigger = false;
    bool tempoSynced = false;
    double gate = 0.5;
    int cyclesToPlay = 0;
    int repeat = 1;
    double stepsPerBeat = 4.0;
    float periodMs = 250.0f;
    uint64_t fixedStepLength = 0; // when not 0, the step length in samples, whatever the timing above
    double velocityRandomAmount = 0.0;
    const float* velocityRandomBuffer = nullptr;
    bool fixedVelocity = false;
    double fixedVelocityValue = 100.0;
    const float* fixedVelocityBuffer = nullptr;
    double chance = 100.0;
    int positionStep = 1;
    int positionOffset = 0;
    int notesPerStep = 1;
    int notesPerStepInterval = 1;
    float velocitySpread = 0.0f;
    int indexOverflowMode = 0;
    bool advanceOnFailedChance = false;
    bool forceReverse = false;
    bool forceThereAndBack = false;
    int playModeIndex = 0;
    int64_t octaveShift = 0;
    int64_t octaveRange = 0;
    bool chordMode = false;
    int bassOctaves = 0;
    ArpeggiatorPlayModeList playModes;

    // Attached input, output and running state.
    NotesState* notesState = nullptr;
    NotesStateArpeggiatorOut outputNotes;
    int position = 0;
    uint64_t stepLength = 0;
    int cycleCount = 0;
    bool finished = false;
    int repeatCount = 0;
    double tempo = 120.0;
    int transpose = 0;
    bool restartRequested = false;
    std::vector<ArpNoteGroup> sequence;
    ArpNoteGroup bassGroup;
    std::vector<ArpNote> stepNotes;
    std::vector<ArpNote> soundingNotes;

    // Chance, Random and velocity draws; and the shuffles of the random orders. Both are seeded once
    // at construction so drawing never opens a device or takes a lock on the audio thread.
    RandomGenerator random;
    std::mt19937 shuffleGenerator;

private:
    void reserveStorage();
    const ArpeggiatorPlayMode* currentPlayMode() const;
    void updateStepLength();
    void endNotesAtGate(uint64_t sample);
    void appendGroupToStep(const ArpNoteGroup& group);
    int velocityFor(const ArpNote& note, std::size_t place, std::size_t count, uint64_t sample);

    // The held notes in the order the mode starts from, the notes of every group (the groups after
    // the octave range, then the bass note), those groups, and the reordering's index list.
    std::vector<Note> workNotes;
    std::vector<Note> groupNotes;
    std::vector<ArpNoteGroup> groups;
    std::vector<int> order;

    double lastUsableTempo = 120.0;
    double lastUsableStepsPerBeat = 4.0;
    double lastUsablePeriodMs = 250.0;
};

} // namespace VarnikDSP
