#pragma once

#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "UI/Performance/KeyboardKey.h"

// The on-screen piano: 128 keys, one per MIDI note, across the whole width, black keys on top.
class KeyboardView : public juce::Component
{
public:
    explicit KeyboardView(KeyboardKeyDelegate* delegate);
    ~KeyboardView() override;

    void resized() override;
    // Editor tick: every key repaints when its state changed.
    void update();
    void setSpecialKeys(std::vector<int>& notes);
    void setSpecialKeys(std::vector<std::pair<std::vector<int>, juce::Colour>>& groups);
    // Any thread; notes outside 0..127 are ignored. Drawn at the next update().
    void noteOnMIDI(int note, bool secondary);
    void noteOffMIDI(int note, bool secondary);

    std::vector<KeyboardKey*> keys;
    float keyCount = 128.0f;
    float whiteKeyCount = 0.0f;
};
