#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"

// Base of the browser's dialogs: dims the browser behind it and draws a rounded panel around
// the content area its subclass lays out.
class Dialog : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;

    PresetButtonLookAndFeel lookAndFeel;
    juce::Rectangle<float> panel;
};
