#pragma once

#include "Processors/MidiProcessorDelegate.h"

// The keyboard-and-wheels strip of an open editor, as the instrument processor sees it.
// Every operation is called on the audio thread: implementations only store what they get in
// single words or flags and apply it on their next editor tick.
class InstrumentProcessorDelegate : public MidiProcessorDelegate
{
public:
    ~InstrumentProcessorDelegate() override = default;

    // A note starts; `secondary` marks a key drawn in the second highlight.
    virtual void noteOnMIDI(int note, bool secondary) = 0;
    virtual void noteOffMIDI(int note, bool secondary) = 0;
    // Pitch wheel of MIDI channel 1, 0..1 (0.5 is the centre).
    virtual void pitchWheelMIDI(float position) = 0;
    // Controller 1 of MIDI channel 1, 0..1.
    virtual void modWheelMIDI(float position) = 0;
};
