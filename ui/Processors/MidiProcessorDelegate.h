#pragma once

// Base of the interfaces through which a processor reports the MIDI it plays to an open editor.
class MidiProcessorDelegate
{
public:
    virtual ~MidiProcessorDelegate() = default;
};
