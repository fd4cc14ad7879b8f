#pragma once

#include "UI/Controls/Button/LeftClickButton.h"

// The dropdown's step arrow: a triangle in the arrow colour with a soft shadow; a pressed arrow
// moves one pixel right and down and its shadow shrinks.
class CustomArrowButton : public LeftClickButton<juce::ArrowButton>
{
public:
    // direction: 0 points right, 0.5 left (fractions of a full turn).
    CustomArrowButton(const juce::String& name, float direction, juce::Colour colour);

    void setColor(juce::Colour colour);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour arrowColor;
    juce::Path arrowPath;
};
