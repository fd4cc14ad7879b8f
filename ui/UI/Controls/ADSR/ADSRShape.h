#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The outline of an envelope from four proportions 0..1, drawn over the envelope control's stage
// sliders; clicks pass through to them.
class ADSRShape : public juce::Component
{
public:
    ADSRShape();

    // The closed outline for a W x H area.
    juce::Path outline(float width, float height) const;
    void paint(juce::Graphics& g) override;

    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
};
