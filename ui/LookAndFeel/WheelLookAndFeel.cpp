/*
 * Draws a wheel as a full-size track with a thumb placed from the slider's own value, not from the
 * position passed in.
 */
#include "LookAndFeel/WheelLookAndFeel.h"

#include "LookAndFeel/Varnik.h"

juce::Slider::SliderLayout WheelLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

void WheelLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float, float, float,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    g.setColour(Varnik::blue.withAlpha(0.2f));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 2.0f);

    const float value = static_cast<float>(slider.valueToProportionOfLength(slider.getValue()));
    const float thumb = 0.2f * h;
    g.setColour(Varnik::blue.darker(0.1f));
    // The thumb's travel is the height minus its own, so it stays inside: at h = 100 its top is at
    // 80 for proportion 0 and at 0 for proportion 1.
    g.fillRoundedRectangle(0.0f, (h - thumb) * (1.0f - value), w, thumb, 2.0f);
}
