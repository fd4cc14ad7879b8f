#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "BufferList.h"
#include "Instrument/InstrumentDSPKernel.h"
#include "Processors/InstrumentProcessorDelegate.h"
#include "Processors/KeyboardMirror.h"
#include "Processors/PluginProcessor.h"

// The host processor of an instrument: renders through the MIDI kernel into the host's output
// channels, announces MPE and an on-screen keyboard, and mirrors incoming notes and wheels to
// the keyboard strip of an open editor.
class InstrumentProcessor : public PluginProcessor
{
public:
    InstrumentProcessor(InstrumentDSPKernel* kernel, std::string productCode, PresetManager* presetManager,
                        const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings webService = {});
    ~InstrumentProcessor() override;

    bool supportsMPE() const override { return true; }
    bool hasKeyboard() override { return true; }

    // Message thread: registers the editor's strip (null unregisters it). Waits for the audio
    // thread's mirroring of the current event block, if one is under way.
    void setKeyboardDelegate(InstrumentProcessorDelegate* delegate);

    void process(juce::AudioBuffer<float>& buffer, unsigned long frames, unsigned long offset) override;
    void handleMidiMessages(const std::vector<juce::MidiMessage>& messages) override;
    void midiPanic() override;

    // Controllers 113 to 116 (two axes of two pads), -1..1; hooks for subclasses.
    virtual void xAxisValueChanged(float value, unsigned long pad) {}
    virtual void yAxisValueChanged(float value, unsigned long pad) {}

    BufferList* bufferList = nullptr;
    InstrumentProcessorDelegate* keyboardDelegate = nullptr;
    // Incoming notes and wheels for the keyboard strip, written by the audio thread whether or
    // not an editor is open.
    KeyboardMirror keyboardMirror;

private:
    InstrumentDSPKernel* instrumentKernel = nullptr;
    // Guards keyboardDelegate; the audio thread only ever tries it.
    std::mutex delegateLock;
};
