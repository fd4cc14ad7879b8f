#pragma once

#include <bitset>
#include <cstddef>

#include "DSPKernel.h"
#include "ProcessBlock/Synths/NotesState.h"

// The kernel frame of an instrument: decodes MIDI into the held notes and per-channel
// expression, and tells the product kernel what changed through its hooks. Everything here
// runs on the audio thread.
class MidiKernel : public DSPKernel
{
public:
    static constexpr int channelCount = 16;

    MidiKernel();
    ~MidiKernel() override;

    void setup() override;
    void midiPanic() override;
    // While bypassed the instrument follows the keys without starting notes: a note-on that
    // would start a note is dropped, and so is the note-off that ends it (whenever it comes);
    // note-offs of notes held before, the pedal and every controller act as ever. So nothing
    // hangs when the bypass ends, and nothing struck during it sounds afterwards.
    void setBypassed(bool bypassed) override;
    void process(unsigned long frames, unsigned long offset, long third) override;
    // Decodes one message of `length` bytes. A message shorter than its kind needs (three
    // bytes for notes, controllers and pitch bend, two for channel pressure) is ignored.
    void handleMIDIEvent(const unsigned char* bytes, std::size_t length, long long noteTime,
                         long long sampleOffset) override;

    // Hooks, empty here.
    virtual void didAddNote(long long noteTime);
    virtual void didRemoveNote(long long noteTime);
    virtual void updateNoteOffVelocity();
    virtual void updatePitchBendState();
    virtual void updateChannelPitchBendState();
    virtual void updateMPETimbreState();
    virtual void updateChannelPressureState();
    virtual void updateChannelExtraModulationState();
    virtual void updateModWheelState();
    virtual void updateXAxisState();
    virtual void updateYAxisState();
    virtual void checkNotesStateUpdate();
    virtual bool acceptsMidi();
    // Controller 120 (all sound off) after the held notes of its channel are gone: the sound
    // must stop. Here at once, through clear(); a product may fade over a few milliseconds.
    virtual void allSoundOff();

    // Marks the held notes changed, so the next render call hands them on again.
    void updateNotesState() { notesChanged = true; }
    // The output channels of the next render call.
    void setBuffers(BufferList* list) { outputs = list; }

    NotesState heldNotes;
    float pitchBend = 0.0f;   // MIDI channel 1, -1..1
    float modWheel = 0.0f;    // controller 1, 0..1
    float xAxis = 0.0f;       // controller 113, -1..1
    float yAxis = 0.0f;       // controller 114, -1..1
    bool notesChanged = false;
    float noteOffVelocities[channelCount] = {};
    float channelPitchBends[channelCount] = {};  // semitones, -48..48
    float pressures[channelCount] = {};          // squared, 0..1
    float timbres[channelCount] = {};            // controller 74
    float extraModulations[channelCount] = {};   // controller 75, -1..1
    float keyTrackingCurve = 0.0f;
    float valueCurve = 0.0f;
    bool mpeRelativeTimbre = false;
    float timbresAtNoteOn[channelCount] = {};
    float lastTimbres[channelCount] = {};

private:
    void handleNoteOff(int channel, unsigned char note, unsigned char velocity, long long noteTime);
    void handleNoteOn(int channel, unsigned char note, unsigned char velocity, long long noteTime);
    void handleController(int channel, unsigned char controller, unsigned char value, long long noteTime);
    // Controller 123 (and the first half of 120): every note of the channel ends, the ones the
    // pedal holds included.
    void releaseChannel(int channel, long long noteTime);
    // Controller 121: pitch bend, pressure, mod wheel and pedal back at rest.
    void resetControllers(int channel);
    // True (and forgotten) when the note's start on that channel was dropped during a bypass.
    bool takeDroppedNote(int channel, unsigned char note);
    static std::size_t droppedBit(int channel, unsigned char note) { return static_cast<std::size_t>(channel) * 128 + note; }
    bool isHeldOnChannel(int channel, unsigned char note) const;

    bool bypassed = false;
    // One bit per channel and note number: MPE plays one number on several channels.
    std::bitset<channelCount * 128> droppedNotes;
};
