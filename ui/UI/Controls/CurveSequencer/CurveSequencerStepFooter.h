#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/Varnik.h"

// The strip under a curve sequencer step: a block of the step's colour with a small icon of the
// step's curve mode.
class CurveSequencerStepFooter : public juce::Component
{
public:
    enum CurveMode : int
    {
        Hold = 0,     // flat at the step's value
        Linear = 1,   // straight to the next step's start
        RampUp = 2,   // from the value up to the top
        RampDown = 3, // from the top down to the value
        Smooth = 4,   // S-shaped to the next step's start
    };

    void setColor(juce::Colour c);
    void setIsGrey(bool grey);

    void paint(juce::Graphics& g) override;
    void resized() override { juce::Component::resized(); }

    // The icon of `mode` in a footer of size `width` x `height`; empty for unknown modes.
    static juce::Path iconPath(int mode, float width, float height);

    int curveMode = Hold;
    juce::Colour colour = Varnik::blue;
    bool isGrey = false;

private:
    void paintButton(juce::Graphics& g);
};
