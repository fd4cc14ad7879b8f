#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "HostContext.h"
#include "Parameters/ParameterValue.h"
#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/Synths/MPEBuffers.h"
#include "ProcessBlock/Synths/NotesState.h"

class ParameterBufferList;
class ParameterList;

// A step function over one render call that holds its last value into the next call.
struct ValueBuffer
{
    struct ValueEvent
    {
        float value = 0.0f;
        uint64_t time = 0; // sample index within the render call
    };

    ValueBuffer();

    // Writes `value` into samples 0..n-1, then each event's value from its time to n-1; the last
    // event's value is held for the next call.
    void fill(const std::vector<ValueEvent>& events, unsigned long n);
    // The held value, n samples.
    void fill(unsigned long n);
    void clear();

    float value = 0.0f;
    std::vector<float> buffer;
};

// The per-sample note signals of a voice.
struct NoteBuffers
{
    NoteBuffers();
    ~NoteBuffers();

    NoteBuffers(const NoteBuffers&) = delete;
    NoteBuffers& operator=(const NoteBuffers&) = delete;

    ValueBuffer* gate = nullptr;     // 1 while a note is on
    ValueBuffer* velocity = nullptr; // note velocity / 127, held through the release
    float* pitch = nullptr;          // MIDI note number with fraction
    float* trigger = nullptr;        // 1 where a new note starts
};

// A monophonic voice: plays its pending note events at their sample times as gate, velocity,
// trigger and pitch (with glide and the notes' MPE pitch bend), and keeps the expression of the
// notes' MIDI channel. Audio thread only once built.
class MonoSynth : public ProcessBlock
{
public:
    // Room for pending notes and note events, so notes arriving on the audio thread do not
    // allocate (past it the lists still grow).
    static constexpr std::size_t eventCapacity = NotesState::noteCapacity;

    MonoSynth();
    ~MonoSynth() override;

    MonoSynth(const MonoSynth&) = delete;
    MonoSynth& operator=(const MonoSynth&) = delete;

    void init(int channels, double sampleRate) override;
    void clear() override {}
    virtual void initBuffers(unsigned long index, ParameterBufferList* buffers);
    virtual bool isFinished() = 0;
    virtual void process(float* output, unsigned long frames, unsigned long channelOffset) = 0;
    virtual void processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset)
    {
    }
    virtual void updateRetrigger() {}
    virtual bool checkIsComputing() = 0;
    virtual void releaseNow() {}

    // Turns the pending notes that fall into this call into gate, velocity, trigger and pitch.
    void preProcessNotesBuffer(unsigned long frames);
    // n pitch samples from `offset`: the note ramp (gliding over the Glide time) plus MPE bend.
    void computePitchBuffer(unsigned long n, unsigned long offset);
    // A voice that does not compute in this call still holds its gate and velocity, and follows
    // its channel's expression, for the frames of the call (the routings and the modulation
    // envelope read them).
    void holdNoteBuffers(unsigned long frames);

    std::vector<float> mpePitchBendBuffer;
    ParameterBufferList* parameterBuffers = nullptr;
    float lastVelocity = 0.0f;
    bool retrigger = false;
    std::vector<Note> pendingNotes;
    bool isComputing = true;
    std::vector<float> pressureBuffer;
    std::vector<float> timbreBuffer;
    unsigned long voiceIndex = 0;
    bool isLastPlayed = false;
    Note currentNote;
    NoteBuffers* noteBuffers = nullptr;
    MPEBuffers* mpeBuffers = nullptr;
    int channel = 0;
    int64_t lastTriggeredIdentifier = 0;
    float* glideBuffer = nullptr;
    ParameterRamper* noteRamper = nullptr;
    ParameterList* parameters = nullptr;
    float* vibratoBuffer = nullptr;
    float* modWheelBuffer = nullptr;

protected:
    // Expression of MIDI channel ch for this render call. Each channel's ramps are stepped once
    // per call, however many notes of the call read them.
    void readExpression(int ch, unsigned long frames);
    void copyExpression(int ch, unsigned long from, unsigned long frames);

    std::vector<ValueBuffer::ValueEvent> gateEvents;
    std::vector<ValueBuffer::ValueEvent> velocityEvents;
    // A note-on has played since the voice was built: the very first note starts at its pitch
    // instead of gliding up from note 0.
    bool notePlayed = false;

    uint32_t channelsRead = 0;
    const float* callPressure[MPEBuffers::channelCount] = {};
    const float* callTimbre[MPEBuffers::channelCount] = {};
    const float* callPitchBend[MPEBuffers::channelCount] = {};
};
