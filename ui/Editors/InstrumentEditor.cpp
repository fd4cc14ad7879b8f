/*
 * Turns input on the keyboard strip into MIDI and keeps the strip along the bottom edge. The strip
 * calls back through the note and wheel methods, which build channel 1 messages; send stamps each
 * one and queues it on the processor. The timer tick refreshes the strip.
 */
#include "Editors/InstrumentEditor.h"

#include <cmath>

#include "Processors/InstrumentProcessor.h"
#include "UI/Performance/PerformanceView.h"

InstrumentEditor::InstrumentEditor(InstrumentProcessor& owner, PluginDesign* design, ContainerBuilder* builder)
    : Editor(owner, design, builder), instrumentProcessor(&owner)
{
    keyboard = new PerformanceView(this, this);
    // The strip polls the processor's mirror; the audio thread never reaches the strip.
    keyboard->followMirror(&owner.keyboardMirror);
    addAndMakeVisible(keyboard);
    if (resizableCorner != nullptr)
        resizableCorner->toFront(false);
    // Calls made while the base was being constructed could not reach this override, so the strip
    // gets its bounds here.
    resized();
    startTime = juce::Time::getMillisecondCounterHiRes() * 10.0;
}

InstrumentEditor::~InstrumentEditor()
{
    stopListening();
    // Must come before the delete, because timerCallback uses the strip without a null check.
    stopTimer();
    // Keys and the pitch wheel the mouse still holds are let go, so no note keeps sounding.
    keyboard->releaseHeldInput();
    keyboard->followMirror(nullptr);
    delete keyboard;
    keyboard = nullptr;
}

void InstrumentEditor::resized()
{
    Editor::resized();
    if (keyboard == nullptr)
        return;
    const float k = metrics.getKeyboardHeight();
    keyboard->setBounds(0, static_cast<int>(static_cast<float>(getHeight()) - k), getWidth(), static_cast<int>(k));
}

void InstrumentEditor::timerCallback()
{
    Editor::timerCallback();
    keyboard->update();
}

void InstrumentEditor::send(const juce::MidiMessage& message)
{
    // Tenths of a millisecond since construction: a key pressed 2.5 s after that is stamped 25000.
    const auto noteTime = static_cast<long long>(juce::Time::getMillisecondCounterHiRes() * 10.0 - startTime);
    instrumentProcessor->enqueueInterfaceMidi(message, noteTime);
}

void InstrumentEditor::noteOnUI(int note)
{
    send(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)));
}

void InstrumentEditor::noteOffUI(int note)
{
    send(juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0)));
}

void InstrumentEditor::onWheelValueChanged(WheelViewDelegate::WheelType type, float value)
{
    // A pitch value of 0.5 gives 8191.5, rounded to 8192, the centre of MIDI's 14-bit range; 1.0
    // gives 16383.
    if (type == WheelViewDelegate::pitch)
        send(juce::MidiMessage::pitchWheel(1, static_cast<int>(std::round(value * 16383.0f))));
    else if (type == WheelViewDelegate::modulation)
        send(juce::MidiMessage::controllerEvent(1, 1, static_cast<int>(std::round(value * 127.0f))));
}
