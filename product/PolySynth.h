#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "HostContext.h"
#include "Math/SignalProcessing.h"
#include "Parameters/ParameterBufferList.h"
#include "Parameters/ParameterValue.h"
#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/Synths/MPEBuffers.h"
#include "ProcessBlock/Synths/NotesState.h"

// The voice manager over voices of type V (a MonoSynth): turns held notes into the voices'
// pending notes and builds the control signals every voice shares. Every note goes to voice 0,
// the most recent key wins; unison width comes from the voice's own copies. Audio thread only
// once built, except the rampers' targets, which other code hands over through their counters.
template <typename V>
class PolySynth : public ProcessBlock
{
public:
    static constexpr double modWheelRampTime = 0.02;   // seconds
    static constexpr double pitchBendRampTime = 0.045; // seconds

    PolySynth(unsigned long count, ParameterBufferList* buffers)
        : modWheelRamper(std::make_unique<ParameterRamper>()),
          pitchBendRamper(std::make_unique<ParameterRamper>()),
          mpeBuffers(std::make_unique<MPEBuffers>()),
          voiceCount(count),
          pitchBendBuffer(kMaxBlockFrames, 0.0f),
          voiceBuffer(kMaxBlockFrames, 0.0f),
          parameterBuffers(buffers)
    {
        notesToPlay.reserve(NotesState::noteCapacity);
        voices.reserve(count);
        for (unsigned long i = 0; i < count; ++i)
        {
            voices.push_back(std::make_unique<V>());
            voices.back()->initBuffers(i, parameterBuffers);
        }
    }

    ~PolySynth() override = default;

    PolySynth(const PolySynth&) = delete;
    PolySynth& operator=(const PolySynth&) = delete;

    void init(int newChannels, double newSampleRate) override
    {
        ProcessBlock::init(newChannels, newSampleRate);
        for (auto& voice : voices)
        {
            voice->init(newChannels, newSampleRate);
            voice->mpeBuffers = mpeBuffers.get();
        }
        mpeBuffers->init(newSampleRate);
    }

    void clear() override
    {
        for (auto& voice : voices)
            voice->clear();
    }

    virtual void processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset)
    {
        for (auto& voice : voices)
            voice->processContext(context, transport, offset);
    }

    // Shared control signals, then the voices' note buffers.
    virtual void preProcess(unsigned long frames)
    {
        frames = std::min(frames, kMaxBlockFrames);
        rampModWheel(frames);
        rampPitchBend(frames);
        glideBuffer = nullptr;
        prepareVoices(frames);
    }

    // Hands the notes of a held-note set, or of the arpeggiator's output, to the voice.
    void setNotesState(NotesState* set)
    {
        if (set == nullptr || !set->changed)
            return;

        notesToPlay.clear();
        if (dynamic_cast<NotesStateArpeggiatorOut*>(set) != nullptr)
            collectEvents(*set);
        else
            collectLastNote(*set);

        if (!notesToPlay.empty() && !voices.empty())
        {
            V& voice = *voices.front();
            voice.currentNote = notesToPlay.back();
            voice.pendingNotes.insert(voice.pendingNotes.end(), notesToPlay.begin(), notesToPlay.end());
            voice.channel = static_cast<int>(voice.currentNote.channel);
        }

        // The sounding voice with the newest note is the one whose modulated values are shown.
        V* winner = nullptr;
        for (auto& voice : voices)
        {
            if (voice->currentNote.velocity == 0 || voice->currentNote.identifier == 0)
                continue;
            if (winner == nullptr || voice->currentNote.identifier > winner->currentNote.identifier)
                winner = voice.get();
        }
        if (winner != nullptr)
        {
            if (parameterBuffers != nullptr)
                parameterBuffers->setLastPlayedVoice(winner->voiceIndex);
            for (auto& voice : voices)
                voice->isLastPlayed = false;
            winner->isLastPlayed = true;
            lastPlayedVoice = winner;
        }

        set->notesProcessed();
    }

    std::unique_ptr<ParameterRamper> modWheelRamper;
    std::unique_ptr<ParameterRamper> pitchBendRamper;
    std::unique_ptr<MPEBuffers> mpeBuffers;
    unsigned long voiceCount = 1;
    bool retrigger = false;
    float pitchBendRange = 2.0f;     // semitones of full pitch bend
    std::vector<float> pitchBendBuffer; // global bend in semitones plus master detune
    std::vector<float> voiceBuffer;  // each voice renders into it
    float* modWheelBuffer = nullptr;
    ParameterBufferList* parameterBuffers = nullptr;
    std::vector<std::unique_ptr<V>> voices;
    V* lastPlayedVoice = nullptr;
    float outputGain = 0.501f;
    float* glideBuffer = nullptr;

protected:
    // The ramp length of a controller ramp at the current sample rate.
    unsigned long rampLength(double seconds) const
    {
        return static_cast<unsigned long>(std::trunc(sampleRate * seconds));
    }

    void rampModWheel(unsigned long frames)
    {
        modWheelRamper->prepare(rampLength(modWheelRampTime));
        bool changed = false;
        modWheelBuffer = modWheelRamper->getAndStep(frames, changed);
    }

    void rampPitchBend(unsigned long frames)
    {
        pitchBendRamper->prepare(rampLength(pitchBendRampTime));
        bool changed = false;
        const float* bend = pitchBendRamper->getAndStep(frames, changed);
        SignalProcessing::mul_s(bend, pitchBendRange, pitchBendBuffer.data(), frames);
    }

    // Computing flags and note buffers of every voice; the global bend joins the pitch.
    void prepareVoices(unsigned long frames)
    {
        for (auto& voice : voices)
        {
            voice->glideBuffer = glideBuffer;
            voice->isComputing = voice->checkIsComputing();
            SignalProcessing::clear(voice->noteBuffers->trigger, frames);
            if (voice->isComputing)
            {
                voice->preProcessNotesBuffer(frames);
                SignalProcessing::add(voice->noteBuffers->pitch, pitchBendBuffer.data(), voice->noteBuffers->pitch,
                                      frames);
            }
            else
            {
                voice->holdNoteBuffers(frames);
            }
        }
    }

    // Held notes: every entry of the most recently pressed key still held (last-note priority);
    // with nothing held, a note-off for the key released last.
    void collectLastNote(const NotesState& set)
    {
        if (set.notes.empty())
        {
            Note off;
            off.note = set.lastReleasedNote;
            off.velocity = 0;
            off.channel = set.lastReleasedChannel;
            notesToPlay.push_back(off);
            return;
        }
        const uint32_t number = set.notes.back().note;
        for (const Note& note : set.notes)
            if (note.note == number)
                notesToPlay.push_back(note);
    }

    // The arpeggiator's events of one render call, each at its own sample: every note-on, and
    // every note-off that ends the note sounding at that point (a note-off of a note already
    // replaced would cut the newer one short).
    void collectEvents(const NotesState& set)
    {
        const V* voice = voices.empty() ? nullptr : voices.front().get();
        bool sounding = voice != nullptr && voice->currentNote.velocity != 0;
        uint32_t soundingNote = voice != nullptr ? voice->currentNote.note : 0;
        for (const Note& note : set.notes)
        {
            if (note.velocity != 0)
            {
                notesToPlay.push_back(note);
                sounding = true;
                soundingNote = note.note;
            }
            else if (sounding && note.note == soundingNote)
            {
                notesToPlay.push_back(note);
                sounding = false;
            }
        }
    }

    std::vector<Note> notesToPlay;
};
