#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Processors/InstrumentProcessorDelegate.h"
#include "Processors/KeyboardMirror.h"
#include "UI/Performance/KeyboardView.h"
#include "UI/Performance/WheelView.h"

// The strip under an instrument's pages: pitch wheel, modulation wheel and keyboard. Presses and
// wheel moves go to the two delegates; incoming MIDI comes back either through the processor's
// mirror words (followMirror) or the delegate calls, and shows on the editor's tick.
class PerformanceView : public juce::Component, public InstrumentProcessorDelegate
{
public:
    PerformanceView(KeyboardKeyDelegate* keys, WheelViewDelegate* wheels);
    ~PerformanceView() override;

    // Polls `mirror` on every update(); null stops. The mirror belongs to the processor, so the
    // audio thread never touches this strip.
    void followMirror(const KeyboardMirror* mirror);
    // Editor tick: mirrored notes and wheels, then the keys' and wheels' repaints.
    void update();
    // The editor is closing: note-offs for keys the mouse still holds, and the pitch wheel back
    // to the centre when the user left it off it.
    void releaseHeldInput();

    void setSpecialKeys(std::vector<int>& keys);
    void setSpecialKeys(std::vector<std::pair<std::vector<int>, juce::Colour>>& groups);

    // InstrumentProcessorDelegate: any thread, only stores.
    void noteOnMIDI(int note, bool secondary) override { keyboard->noteOnMIDI(note, secondary); }
    void noteOffMIDI(int note, bool secondary) override { keyboard->noteOffMIDI(note, secondary); }
    void pitchWheelMIDI(float value) override { pitchWheel->setValue(value); }
    void modWheelMIDI(float value) override { modWheel->setValue(value); }

    void paint(juce::Graphics&) override {}
    void resized() override;

    KeyboardView* keyboard = nullptr;
    WheelView* pitchWheel = nullptr;
    WheelView* modWheel = nullptr;
    int margin = 2;
    int wheelWidth = 24;

private:
    void applyMirror();

    const KeyboardMirror* mirror = nullptr;
    std::array<std::array<std::uint32_t, KeyboardMirror::wordCount>, 2> shownNotes{};
    std::uint32_t shownPitchChanges = 0;
    std::uint32_t shownModChanges = 0;
};
