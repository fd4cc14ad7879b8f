#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pitch and modulation wheels: a pale blue track and a thumb a fifth of the height.
class WheelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
};
