/*
 * Builds a play order from the held notes and steps through it on triggers. computeArpNotes copies
 * the notes into one store, describes each group as an index range into it, and lists those ranges
 * in the sequence. process drives trigNextNoteOn, which copies the chosen groups into stepNotes,
 * queues their note-ons and adds them to soundingNotes, where they stay until the gate length, a
 * note-off trigger or a new copy of the same note ends them. Settings that shape the sequence
 * count from the next rebuild, whereas transpose, repeat and the velocity settings are read while
 * playing.
 */
#include "Arpeggiator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VarnikDSP
{

namespace
{
// Room reserved at construction: a keyboard's 128 keys over the product's six octaves. The orderings
// play at most six times as many groups as they are given, and the mirror doubles that.
constexpr std::size_t kReservedHeldNotes = 128;
constexpr std::size_t kReservedGroups = kReservedHeldNotes * 6;
constexpr std::size_t kReservedSequence = kReservedGroups * 12 + 16;
constexpr std::size_t kReservedStepNotes = 1024;
constexpr std::size_t kReservedOutputEvents = 4096;

// Remainder in 0..b-1 for positive b. The built-in % keeps the sign of a, so floorMod(-1, 4) has
// to turn -1 into 3 to give a usable index.
int floorMod(int64_t a, int64_t b)
{
    const int64_t r = a % b;
    return static_cast<int>(r < 0 ? r + b : r);
}

uint32_t shifted(uint32_t number, int64_t semitones)
{
    // Note numbers wrap as unsigned; readers take them as signed, so shifts below 0 stay below 0.
    return number + static_cast<uint32_t>(semitones);
}

std::random_device::result_type deviceSeed()
{
    std::random_device device;
    return device();
}

// The order matters because playModeIndex selects by place: index 4 is DownAndUp in the full list
// but Random in the short one.
ArpeggiatorPlayModeList builtInList(bool full)
{
    namespace Modes = ArpeggiatorPlayModes;
    if (full)
        return {Modes::Normal,     Modes::Up,          Modes::Down,      Modes::UpAndDown,
                Modes::DownAndUp,  Modes::Walk,        Modes::Climb,     Modes::Trance3,
                Modes::Converge,   Modes::Diverge,     Modes::ConDiverge, Modes::Pinky,
                Modes::Thumb,      Modes::Random,      Modes::RandomOther, Modes::RandomOnce};
    return {Modes::Normal, Modes::Up, Modes::Down, Modes::UpAndDown, Modes::Random};
}
} // namespace

Arpeggiator::Arpeggiator(ArpeggiatorPlayModeList list)
    : playModes(std::move(list)),
      outputNotes(true),
      random(engineSeed((static_cast<uint64_t>(deviceSeed()) << 32) ^ deviceSeed(), 2)),
      shuffleGenerator(static_cast<std::random_device::result_type>(engineSeed(deviceSeed(), 3)))
{
    reserveStorage();
}

Arpeggiator::Arpeggiator(bool full) : Arpeggiator(builtInList(full)) {}

void Arpeggiator::reserveStorage()
{
    workNotes.reserve(kReservedHeldNotes);
    // One more than the groups, for the bass note that computeArpNotes appends last.
    groupNotes.reserve(kReservedGroups + 1);
    groups.reserve(kReservedGroups);
    order.reserve(kReservedSequence);
    sequence.reserve(kReservedSequence);
    stepNotes.reserve(kReservedStepNotes);
    soundingNotes.reserve(kReservedStepNotes);
    outputNotes.notes.reserve(kReservedOutputEvents);
}

// Returns null only for an empty list. The pointer refers into playModes, so it must not be kept
// across a change of that list.
const ArpeggiatorPlayMode* Arpeggiator::currentPlayMode() const
{
    if (playModes.empty())
        return nullptr;
    // The index comes from a parameter value; one outside the list selects the nearest mode.
    const auto last = static_cast<int>(playModes.size()) - 1;
    return &playModes[static_cast<std::size_t>(std::clamp(playModeIndex, 0, last))];
}

std::span<const Note> Arpeggiator::notesOf(const ArpNoteGroup& group) const
{
    // A range that no longer fits the store yields no notes. A default group has count 0 and
    // yields none either.
    if (group.first + group.count > groupNotes.size())
        return {};
    return {groupNotes.data() + group.first, group.count};
}

// The state is read again at every step and rebuild, so it must outlive its attachment. Null
// detaches it: the curves copied earlier stay and the rebuild leaves the sequence empty.
void Arpeggiator::setNotesState(NotesState* state)
{
    notesState = state;
    if (state != nullptr)
    {
        outputNotes.keyTrackingCurve = state->keyTrackingCurve;
        outputNotes.valueCurve = state->valueCurve;
        outputNotes.valueFunction = state->valueFunction;
    }
    computeArpNotes();
}

void Arpeggiator::updateContext(MusicalContextStruct context, TransportStateStruct transport)
{
    tempo = context.tempo;
}

void Arpeggiator::computeArpNotes()
{
    // Cleared before the early returns, so that with nothing held or no mode the sequence is
    // empty, which trigNextNoteOn takes as nothing to play.
    sequence.clear();
    if (notesState == nullptr || notesState->notes.empty())
        return;
    const ArpeggiatorPlayMode* playMode = currentPlayMode();
    if (playMode == nullptr)
        return;

    const bool reverse = playMode->hasFlag(ArpeggiatorPlayMode::Reverse) || forceReverse;
    const bool thereAndBack = playMode->hasFlag(ArpeggiatorPlayMode::ThereAndBack) || forceThereAndBack;

    const auto& held = notesState->notes;
    workNotes.assign(held.begin(), held.end());

    groupNotes.clear();
    groups.clear();

    Note bass;
    if (bassOctaves != 0)
    {
        // Searched by comparison because the notes are still in arrival order here. With 60 as the
        // lowest note and bassOctaves 2, the bass becomes 36.
        bass = *std::min_element(workNotes.begin(), workNotes.end(), NotesState::compare);
        bass.note = shifted(bass.note, -12 * static_cast<int64_t>(bassOctaves));
    }

    if (playMode->mode != ArpeggiatorPlayMode::Played)
        std::sort(workNotes.begin(), workNotes.end(), NotesState::compare);
    // The shuffle reorders the notes before the octave copies are made, so each octave repeats the
    // same shuffled order.
    if (playMode->mode == ArpeggiatorPlayMode::RandomOther || playMode->mode == ArpeggiatorPlayMode::RandomOnce)
        std::shuffle(workNotes.begin(), workNotes.end(), shuffleGenerator);

    const std::size_t noteCount = workNotes.size();
    groupNotes.insert(groupNotes.end(), workNotes.begin(), workNotes.end());
    if (chordMode)
        groups.push_back({0, noteCount});
    else
        for (std::size_t i = 0; i < noteCount; ++i)
            groups.push_back({i, 1});

    // Octave copies of the groups above, a fresh copy of their notes each.
    const std::size_t baseGroups = groups.size();
    // Two single-note groups with octaveRange 2 become 2 + 2 * 2 = 6 groups. A range of 0 or less
    // adds none.
    for (int64_t k = 1; k <= octaveRange; ++k)
    {
        for (std::size_t g = 0; g < baseGroups; ++g)
        {
            // Taken by value, since the push_back calls below may move the storage of both
            // vectors.
            const ArpNoteGroup source = groups[g];
            const std::size_t first = groupNotes.size();
            for (std::size_t i = 0; i < source.count; ++i)
            {
                Note copy = groupNotes[source.first + i];
                copy.note = shifted(copy.note, 12 * k);
                copy.time = 0;
                copy.identifier = 0;
                copy.sustained = false;
                groupNotes.push_back(copy);
            }
            groups.push_back({first, source.count});
        }
    }

    // The bass goes into the note store but not into groups, so the ordering never sees it;
    // trigNextNoteOn adds it to each new step instead.
    bassGroup = {};
    if (bassOctaves != 0)
    {
        bassGroup = {groupNotes.size(), 1};
        groupNotes.push_back(bass);
    }

    // The order may name a group several times. The sequence then repeats the range, not the
    // notes.
    arpeggiatorOrder(playMode->mode, playMode->parameter, static_cast<int>(groups.size()), order);
    for (int index : order)
        sequence.push_back(groups[static_cast<std::size_t>(index)]);

    // Reversing comes before mirroring, so a mode with both flags runs down first and then back
    // up.
    if (reverse)
        std::reverse(sequence.begin(), sequence.end());

    // For A B C D the mirror appends C B, so a looping sequence doesn't double its ends; with
    // KeepEnds it appends D C B A.
    if (thereAndBack && sequence.size() >= 2)
    {
        const bool keepEnds = playMode->hasFlag(ArpeggiatorPlayMode::KeepEnds);
        const std::size_t size = sequence.size();
        const std::size_t from = keepEnds ? size : size - 1; // one past the first mirrored group
        const std::size_t to = keepEnds ? 0 : 1;             // the last mirrored group
        for (std::size_t j = from; j-- > to;)
        {
            const ArpNoteGroup group = sequence[j];
            sequence.push_back(group);
        }
    }

    // Applied to the store rather than the sequence, so a note whose group occurs repeatedly is
    // shifted just once. The bass moves along with the rest.
    if (octaveShift != 0)
        for (auto& note : groupNotes)
            note.note = shifted(note.note, 12 * octaveShift);
}

void Arpeggiator::updateStepLength()
{
    // A tempo, step size or period that cannot time a step keeps the last one that could.
    if (std::isfinite(tempo) && tempo > 0.0)
        lastUsableTempo = tempo;
    if (std::isfinite(stepsPerBeat) && stepsPerBeat > 0.0)
        lastUsableStepsPerBeat = stepsPerBeat;
    if (std::isfinite(periodMs) && periodMs > 0.0f)
        lastUsablePeriodMs = periodMs;

    // A fixed length wins over tempo sync, which wins over the period. At 44100 Hz, tempo 120 and
    // 4 steps per beat give floor(5512.5) = 5512 samples; a period of 250 ms gives 11025.
    double length;
    if (fixedStepLength > 0)
        length = static_cast<double>(fixedStepLength);
    else if (tempoSynced)
        length = std::floor(60.0 / lastUsableTempo * sampleRate / lastUsableStepsPerBeat);
    else
        length = std::trunc(static_cast<double>(static_cast<float>(lastUsablePeriodMs) / 1000.0f) * sampleRate);
    // Clamped while still a double, because converting a value outside the integer's range is
    // undefined.
    stepLength = static_cast<uint64_t>(std::clamp(length, 0.0, 9.0e18));
}

// The step length is worked out once per call, so tempo changes count from the next call. The
// trigger buffer is also an output: a trigger that fails the chance test is overwritten with 0.
void Arpeggiator::process(float* triggers, unsigned long n, unsigned long offset, const float* restart)
{
    updateStepLength();

    for (unsigned long i = offset; i < offset + n; ++i)
    {
        // Remembered in a member, so a restart between two triggers, or in an earlier call, still
        // applies to the next step.
        if (restart != nullptr && restart[i] > 0.0f)
            restartRequested = true;

        if (triggers[i] > 0.0f)
        {
            if (testChance())
            {
                trigNextNoteOn(i, triggers[i] == kMuteValue);
            }
            else
            {
                if (advanceOnFailedChance)
                    trigNextNoteOn(i, true);
                triggers[i] = 0.0f;
            }
        }

        // This runs after the trigger, so a step's notes already reach age 1 on the sample that
        // started them. A note-off value is negative and never starts a step.
        if (noteOffFromTrigger)
        {
            if (triggers[i] == kNoteOffValue)
                allNotesOff(i);
        }
        else
        {
            endNotesAtGate(i);
        }
    }
}

void Arpeggiator::endNotesAtGate(uint64_t sample)
{
    // With a step of 5512 samples and gate 0.5, a note ends when its age reaches 2756.
    const double gateLength = static_cast<double>(stepLength) * gate;
    bool anyEnded = false;
    for (auto& sounding : soundingNotes)
    {
        sounding.age += 1;
        if (static_cast<double>(sounding.age) >= gateLength)
        {
            trigNoteOff(&sounding, sample);
            anyEnded = true;
        }
    }
    // Ended notes leave at once, so no note gets a second note-off later in the same call.
    if (anyEnded)
        std::erase_if(soundingNotes, [](const ArpNote& note) { return !note.sounding; });
}

// Draws from 0 to 1000 and compares in tenths of a percent: chance 100 always passes, and 50
// passes for 501 of the 1001 values.
bool Arpeggiator::testChance()
{
    const auto r = static_cast<double>(random.nextInt() % 1001u);
    return std::round(chance * 10.0) >= r;
}

int Arpeggiator::clampIndex(int index, int size, bool reflect) const
{
    if (size <= 0)
        return 0;
    if (indexOverflowMode == 1 && reflect)
    {
        // Runs back and forth over the sequence.
        const int64_t a = std::abs(static_cast<int64_t>(index));
        // The quotient tells the direction of the run. With size 4, index 5 gives q = 1 and r = 1,
        // hence 2, and index 4 gives 3, so the end is played twice. Without reflection, 5 wraps to
        // 1.
        const int64_t q = a / size;
        const auto r = static_cast<int>(a % size);
        return q % 2 == 1 ? size - 1 - r : r;
    }
    return floorMod(index, size);
}

void Arpeggiator::appendGroupToStep(const ArpNoteGroup& group)
{
    for (const Note& note : notesOf(group))
    {
        ArpNote step;
        step.note = note;
        // The signed cast brings back numbers that were shifted below 0. Transpose is added here,
        // so a change is heard from the next newly built step without a rebuild.
        step.outNote = static_cast<int>(static_cast<int32_t>(note.note)) + transpose;
        step.age = 0;
        step.sounding = true;
        stepNotes.push_back(step);
    }
}

// Either builds a new step or replays stepNotes, then ends overlapping notes, queues the note-ons
// and registers the notes as sounding. With repeat 2, each step is played on two triggers before
// the sequence moves on.
void Arpeggiator::trigNextNoteOn(uint64_t sample, bool mute)
{
    if (notesState == nullptr || notesState->notes.empty())
        return;
    // Held notes that arrived without a rebuild (switched on with keys down) are taken in now.
    if (sequence.empty())
        computeArpNotes();
    if (sequence.empty())
        return;
    const ArpeggiatorPlayMode* playMode = currentPlayMode();

    bool advance;
    if (restartRequested)
    {
        // Makes this trigger build a new step whatever repeats were left. Position 0 is within
        // range, so the restart isn't counted as a completed cycle.
        repeatCount = repeat;
        cycleCount = 0;
        finished = false;
        position = 0;
        restartRequested = false;
        advance = true;
    }
    else
    {
        advance = repeatCount >= repeat;
    }

    if (advance)
    {
        repeatCount = 0;
        const auto size = static_cast<int>(sequence.size());
        // position is left unwrapped after each step, so a difference here means a pass has ended.
        // With 4 groups, position 4 wraps to 0 and counts one cycle. Once finished is set, steps
        // go on without note-ons until a restart.
        const int p = floorMod(position, size);
        if (cyclesToPlay > 0 && p != position)
        {
            cycleCount += 1;
            if (cycleCount >= cyclesToPlay)
            {
                cycleCount = 0;
                finished = true;
            }
        }
        position = p;

        int count = 1;
        if (size >= 2 && notesPerStep >= 2 && !chordMode)
            count = std::min(size, notesPerStep);

        stepNotes.clear();
        for (int j = 0; j < count; ++j)
        {
            // Position 1 with three notes per step and interval 2 asks for 1, 3 and 5. In a
            // sequence of 4 the last becomes 1, or 2 when reflecting. The first note of a step
            // always wraps.
            const int e = p + j * notesPerStepInterval;
            int groupIndex;
            // Each note of the step draws its own group, so one can come up twice. The position
            // still advances, which keeps cycle counting working.
            if (playMode->mode == ArpeggiatorPlayMode::Random)
                groupIndex = size < 2 ? 0 : static_cast<int>(random.nextInt() % static_cast<uint32_t>(size));
            else
                groupIndex = clampIndex(positionOffset + e, size, j > 0);
            appendGroupToStep(sequence[static_cast<std::size_t>(groupIndex)]);
        }
        appendGroupToStep(bassGroup);

        // Reshuffles once this step has its copies and the next position would leave the sequence,
        // so the new order starts with the next pass.
        if (playMode->mode == ArpeggiatorPlayMode::RandomOther
            && (position + positionStep >= size || position + positionStep < 0))
            computeArpNotes();

        position += positionStep;
    }

    // A copy of a step note still sounding ends first, at this same sample.
    bool anyEnded = false;
    // Matches by output number alone, not by channel. The sounding flag prevents a second note-off
    // when the step holds the same number twice; removal waits until both loops are done.
    for (const ArpNote& step : stepNotes)
        for (auto& sounding : soundingNotes)
            if (sounding.sounding && sounding.outNote == step.outNote)
            {
                trigNoteOff(&sounding, sample);
                anyEnded = true;
            }
    if (anyEnded)
        std::erase_if(soundingNotes, [](const ArpNote& note) { return !note.sounding; });

    const std::size_t count = stepNotes.size();
    for (std::size_t k = 0; k < count; ++k)
    {
        const ArpNote& step = stepNotes[k];
        // Computed even for silent steps, so muting doesn't change how many random numbers are
        // drawn.
        const int velocity = velocityFor(step, k, count, sample);
        if (!finished && !mute)
            outputNotes.addNote(static_cast<uint32_t>(step.outNote), static_cast<uint32_t>(velocity),
                                step.note.channel, static_cast<int64_t>(sample));
    }

    // Muted and finished steps sound too, as far as their gate goes: their note-offs still follow.
    soundingNotes.insert(soundingNotes.end(), stepNotes.begin(), stepNotes.end());
    repeatCount += 1;
}

int Arpeggiator::velocityFor(const ArpNote& note, std::size_t place, std::size_t count, uint64_t sample)
{
    double base;
    if (fixedVelocity)
    {
        const double percent = fixedVelocityBuffer != nullptr ? fixedVelocityBuffer[sample] : fixedVelocityValue;
        // Maps percent to velocity: 0 gives 1, 50 gives 64 and 100 gives 127.
        base = std::trunc(percent * 1.26 + 1.0);
    }
    else
    {
        base = note.note.velocity;
    }

    // From +0.5 for the first note of the step to -0.5 for the last.
    double tilt = 0.0;
    // Three notes get +0.5, 0 and -0.5, which a spread of 100 turns into +63, 0 and -63. A single
    // note has no tilt.
    if (count >= 2)
    {
        const double last = static_cast<double>(count - 1);
        tilt = ((last - static_cast<double>(place)) - last / 2.0) / last;
    }
    tilt *= static_cast<double>(velocitySpread) * 0.01 * 126.0;

    const double amount = velocityRandomBuffer != nullptr ? velocityRandomBuffer[sample] : velocityRandomAmount;
    const double range = std::round(amount * 1.27);
    const double x = static_cast<double>(random.nextInt()) * (1.0 / 2147483648.0);
    const double offset = (range - (-range)) * x + (-range);

    const double velocity = base + std::round(tilt) + std::round(offset);
    // Written as a negated comparison so that NaN also ends up as 1. The result stays within
    // 1..127 and never becomes 0, which MIDI reads as a note-off.
    if (!(velocity >= 2.0))
        return 1;
    if (velocity >= 127.0)
        return 127;
    return static_cast<int>(velocity);
}

// Uses the number stored at the step, so the note-off matches its note-on even if transpose has
// changed since. The entry is only marked here; the caller removes it from the list.
void Arpeggiator::trigNoteOff(ArpNote* note, uint64_t sample)
{
    outputNotes.addNoteOff(static_cast<uint32_t>(note->outNote), note->note.channel, static_cast<int64_t>(sample),
                           note->note.keyTracking, note->note.value);
    note->sounding = false;
}

// Leaves the position and stepNotes alone, so the next trigger carries on from the same place.
void Arpeggiator::allNotesOff(uint64_t sample)
{
    for (auto& sounding : soundingNotes)
        if (sounding.sounding)
            trigNoteOff(&sounding, sample);
    soundingNotes.clear();
}

} // namespace VarnikDSP
