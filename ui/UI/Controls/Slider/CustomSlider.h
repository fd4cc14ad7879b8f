#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework slider, leaving the right button to its container (the value entry): a right
// press, the drag that follows it, its release and a right double click never move the value.
class CustomSlider : public juce::Slider
{
public:
    CustomSlider() = default;
    explicit CustomSlider(const juce::String& name) : juce::Slider(name) {}

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    // The framework keeps its drag mode from the last left press; a right press must not reuse it.
    bool rightPress = false;
};

// Minimum at the far end: position p shows the value of 1 - p.
class ReverseSlider : public CustomSlider
{
public:
    using CustomSlider::CustomSlider;

    double proportionOfLengthToValue(double proportion) override
    {
        return juce::Slider::proportionOfLengthToValue(1.0 - proportion);
    }
    double valueToProportionOfLength(double value) override
    {
        return 1.0 - juce::Slider::valueToProportionOfLength(value);
    }
};
