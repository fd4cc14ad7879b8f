/*
 * Keeps the sounding notes as a list in order of arrival, beside a sorted set of their numbers and
 * a flag that tells whether anything changed since the last notesProcessed. Key tracking and value
 * are worked out once, when a note is added, and stay with its entry. A release either erases the
 * entries of a number or, under sustain, marks them until the pedal comes up. The arpeggiator
 * output also appends note-offs as entries and clears them away once they have been processed.
 */
#include "NotesState.h"

#include "BendCurve.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// NoteNumberSet

NoteNumberSet::NoteNumberSet(std::size_t capacity)
{
    // Inserts allocate nothing while the set stays within this capacity.
    numbers.reserve(capacity);
}

void NoteNumberSet::insert(uint32_t number)
{
    // Inserting at the lower bound keeps the numbers sorted and free of duplicates, which the
    // binary search in contains relies on.
    auto position = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (position == numbers.end() || *position != number)
        numbers.insert(position, number);
}

void NoteNumberSet::erase(uint32_t number)
{
    auto position = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (position != numbers.end() && *position == number)
        numbers.erase(position);
}

bool NoteNumberSet::contains(uint32_t number) const
{
    return std::binary_search(numbers.begin(), numbers.end(), number);
}

// ---------------------------------------------------------------------------------------------
// NotesState

std::atomic<int64_t> NotesState::noteIterator{1};

NotesState::NotesState() : heldNoteNumbers(noteCapacity)
{
    notes.reserve(noteCapacity);
}

NotesState::~NotesState() = default;

void NotesState::notesProcessed()
{
    changed = false;
}

int64_t NotesState::clampTime(int64_t time)
{
    return std::clamp<int64_t>(time, 0, 8192);
}

void NotesState::addNote(uint32_t note, uint32_t velocity, uint32_t channel, int64_t time)
{
    // A repeated key (same number, same time) replaces its old entry, which moves to the end.
    // Note-off entries (velocity 0, arpeggiator output) stay: a step that repeats a sounding
    // note sends its note-off and its note-on at the same sample.
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [&](const Note& n)
                               { return n.note == note && n.time == time && n.velocity != 0; }),
                notes.end());

    // Read as signed so numbers shifted below 0 by the arpeggiator track downwards.
    float keyTracking = (static_cast<float>(static_cast<int32_t>(note)) - 60.0f) / 60.0f;
    // Before bending, note 60 gives 0, note 72 gives 0.2 and note 0 gives -1. The curve amount is
    // read now, so a later change of it leaves this entry as it is.
    if (keyTrackingCurve != nullptr)
        keyTracking = BendCurve::apply(keyTracking, *keyTrackingCurve);

    float value = 0.0f;
    if (valueFunction)
    {
        // The argument is the index the new entry will take, counted after a repeated key has been
        // removed: with two entries left it is 2.
        value = valueFunction(static_cast<int>(notes.size()));
        if (valueCurve != nullptr)
            value = BendCurve::apply(value, *valueCurve);
    }

    Note entry;
    entry.note = note;
    entry.velocity = velocity;
    entry.channel = channel;
    entry.keyTracking = keyTracking;
    entry.value = value;
    entry.time = clampTime(time);
    // The counter is shared by all instances and starts at 1, so 0 stays free for a note-off
    // without a matching note. Relaxed order is enough because only uniqueness matters.
    entry.identifier = noteIterator.fetch_add(1, std::memory_order_relaxed);
    entry.sustained = false;
    notes.push_back(entry);

    heldNoteNumbers.insert(note);
    changed = true;
}

void NotesState::removeEntries(uint32_t note)
{
    // Entries go one by one so the entry whose removal empties the list is known.
    auto it = notes.begin();
    while (it != notes.end())
    {
        if (it->note != note)
        {
            ++it;
            continue;
        }
        // Copied first, because the erase below destroys the entry they are read from.
        const uint32_t number = it->note;
        const uint32_t channel = it->channel;
        it = notes.erase(it);
        if (notes.empty())
        {
            // Reached only for the entry that empties the list, so these fields hold the final
            // note released, not the latest of several.
            lastReleasedNote = number;
            lastReleasedChannel = channel;
        }
    }
}

void NotesState::removeNote(uint32_t note, bool force)
{
    // Under sustain the entries and the held number stay in place and changed is not set; force
    // skips this and erases at once.
    if (sustain && !force)
    {
        for (auto& n : notes)
            if (n.note == note)
                n.sustained = true;
        return;
    }

    removeEntries(note);
    heldNoteNumbers.erase(note);
    changed = true;
}

void NotesState::removeAll()
{
    // Clearing directly bypasses removeEntries, so the last released note and channel keep their
    // earlier values.
    notes.clear();
    heldNoteNumbers.clear();
    changed = true;
    sustain = false;
}

void NotesState::setSustainState(bool down)
{
    // Has to be cleared before the loop below: with sustain still set, removeNote would only mark
    // the entries again and the loop would never end.
    sustain = down;
    if (down)
        return;

    // Release the flagged keys in list order. Each removal takes every entry of its number,
    // so looking for the first flagged entry again visits the same numbers as collecting
    // them first would, without a temporary list.
    for (;;)
    {
        auto flagged = std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.sustained; });
        if (flagged == notes.end())
            break;
        removeNote(flagged->note, false);
    }
}

void NotesState::notesForChannel(uint32_t channel, std::vector<Note>& out) const
{
    out.clear();
    for (const auto& n : notes)
        if (n.channel == channel)
            out.push_back(n);
}

bool NotesState::hasNotesForChannel(uint32_t channel) const
{
    return std::any_of(notes.begin(), notes.end(), [&](const Note& n) { return n.channel == channel; });
}

// ---------------------------------------------------------------------------------------------
// NotesStateArpeggiatorOut

NotesStateArpeggiatorOut::NotesStateArpeggiatorOut(bool removeAll) : removeAllWhenProcessed(removeAll)
{
    pendingNoteOffs.reserve(noteCapacity);
}

NotesStateArpeggiatorOut::~NotesStateArpeggiatorOut() = default;

void NotesStateArpeggiatorOut::addNoteOff(uint32_t note, uint32_t channel, int64_t time, float keyTracking,
                                          float value)
{
    // The search runs from the back, so the note-off takes the identifier of the latest entry with
    // its number, or 0 if there is none.
    int64_t identifier = 0;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    {
        if (it->note == note)
        {
            identifier = it->identifier;
            break;
        }
    }

    Note entry;
    entry.note = note;
    entry.velocity = 0;
    entry.channel = channel;
    entry.keyTracking = keyTracking;
    entry.value = value;
    entry.time = clampTime(time);
    entry.identifier = identifier;
    entry.sustained = false;
    notes.push_back(entry);

    changed = true;
    // When the whole list is cleared after processing, there is no need to remember single
    // numbers.
    if (!removeAllWhenProcessed)
        pendingNoteOffs.push_back(note);
}

void NotesStateArpeggiatorOut::notesProcessed()
{
    if (removeAllWhenProcessed)
    {
        removeAll();
    }
    else
    {
        // Removal goes by number, so it takes the note-off entry along with the note it ends.
        // Without force, a held sustain only marks them.
        for (auto number : pendingNoteOffs)
            removeNote(number, false);
        pendingNoteOffs.clear();
    }
    // Cleared last, since the removals above set it again.
    changed = false;
}
