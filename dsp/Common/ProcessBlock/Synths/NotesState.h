#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One held note, or one event of the arpeggiator's output (velocity 0 marks a note-off entry).
struct Note
{
    uint32_t note = 0;
    uint32_t velocity = 0;
    uint32_t channel = 0;
    float keyTracking = 0.0f;
    float value = 0.0f;
    int64_t time = 0;
    int64_t identifier = 0;
    bool sustained = false;
};

// Ascending set of note numbers kept in a sorted vector with reserved room, so inserting
// and erasing on the audio thread never allocates while the set stays within its capacity.
class NoteNumberSet
{
public:
    using const_iterator = std::vector<uint32_t>::const_iterator;

    explicit NoteNumberSet(std::size_t capacity);

    void insert(uint32_t number);
    void erase(uint32_t number);
    void clear() { numbers.clear(); }

    bool contains(uint32_t number) const;
    std::size_t count(uint32_t number) const { return contains(number) ? 1 : 0; }
    std::size_t size() const { return numbers.size(); }
    bool empty() const { return numbers.empty(); }
    std::size_t capacity() const { return numbers.capacity(); }

    const_iterator begin() const { return numbers.begin(); }
    const_iterator end() const { return numbers.end(); }

private:
    std::vector<uint32_t> numbers;
};

// The notes currently held, in arrival order, as the MIDI handler builds them from note-on,
// note-off and sustain-pedal messages. Audio thread only.
class NotesState
{
public:
    // Room reserved up front: a MIDI keyboard can hold 128 keys, the arpeggiator's output
    // holds the events of one render call. Past this the lists still grow, but allocate.
    static constexpr std::size_t noteCapacity = 512;

    // Shared by every held-note set: identifiers rise by arrival and are never reused.
    static std::atomic<int64_t> noteIterator;

    // Order used wherever a copy of the held list is sorted: ascending note number.
    static bool compare(const Note& a, const Note& b) { return a.note < b.note; }

    NotesState();
    virtual ~NotesState();

    virtual void notesProcessed();

    void addNote(uint32_t note, uint32_t velocity, uint32_t channel, int64_t time);
    void removeNote(uint32_t note, bool force);
    void removeAll();
    void setSustainState(bool down);

    // Copies of one channel's entries, in list order, into `out` (cleared first). `out`
    // should have room reserved when called on the audio thread.
    void notesForChannel(uint32_t channel, std::vector<Note>& out) const;
    bool hasNotesForChannel(uint32_t channel) const;

    uint32_t lastReleasedNote = 60;
    uint32_t lastReleasedChannel = 0;
    bool sustain = false;
    float* keyTrackingCurve = nullptr;
    float* valueCurve = nullptr;
    std::function<float(int)> valueFunction;
    std::vector<Note> notes;
    NoteNumberSet heldNoteNumbers;
    bool changed = false;

protected:
    static int64_t clampTime(int64_t time);
    void removeEntries(uint32_t note);
};

// The arpeggiator's note events for one render call: note-ons and note-off entries.
class NotesStateArpeggiatorOut : public NotesState
{
public:
    // The arpeggiator builds its output with removeAll true: every event lives one render call.
    explicit NotesStateArpeggiatorOut(bool removeAll = true);
    ~NotesStateArpeggiatorOut() override;

    void notesProcessed() override;
    void addNoteOff(uint32_t note, uint32_t channel, int64_t time, float keyTracking, float value);

    bool removeAllWhenProcessed = true;
    std::vector<uint32_t> pendingNoteOffs;
};
