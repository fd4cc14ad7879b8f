#pragma once

#include "Editors/Editor.h"
#include "UI/Performance/KeyboardKeyDelegate.h"
#include "UI/Performance/WheelViewDelegate.h"

class InstrumentProcessor;
class PerformanceView;

// The editor of an instrument: the editor with the keyboard strip across the bottom. Keys and
// wheels become MIDI for the engine's next block; incoming notes and wheels show on the strip
// through the processor's mirror, which the audio thread writes whether or not an editor is
// open.
class InstrumentEditor : public Editor, public KeyboardKeyDelegate, public WheelViewDelegate
{
public:
    InstrumentEditor(InstrumentProcessor& processor, PluginDesign* design, ContainerBuilder* builder);
    ~InstrumentEditor() override;

    void resized() override;
    void timerCallback() override;

    virtual void noteOnUI(int note) override;
    virtual void noteOffUI(int note) override;
    virtual void onWheelValueChanged(WheelViewDelegate::WheelType type, float value) override;

    InstrumentProcessor* instrumentProcessor = nullptr;
    PerformanceView* keyboard = nullptr;
    double startTime = 0.0;

private:
    void send(const juce::MidiMessage& message);
};
