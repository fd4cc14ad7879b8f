#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One wing of the firefly display: a fixed outline scaled to the wing's bounds, the upper or
// the lower one by index, mirrored for the left wings (0 and 2), darkened as the wing beats.
class FireflyWing : public juce::Component
{
public:
    FireflyWing() = default;

    // The wing's outline in a w x h box.
    static juce::Path outline(int wingIndex, float w, float h);
    juce::Colour fillColour() const;

    void paint(juce::Graphics& g) override;

    int wingIndex = 0;
    float flap = 0.0f;
    bool lit = false;
};
