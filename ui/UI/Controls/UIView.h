#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

// Base of the drawing views inside controls: a main colour and a grey flag that derived views
// read when they paint.
class UIView : public juce::Component
{
public:
    void paint(juce::Graphics&) override {}
    void resized() override {}

    // The metrics of the editor this view lives in.
    const UIMetrics& getMetrics() const { return UIMetrics::of(this); }

    bool isGrey = false;
    juce::Colour mainColor = Varnik::blue;
};
