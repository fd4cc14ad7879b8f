#pragma once

#include <string>
#include <vector>

#include "LookAndFeel/CommonLookAndFeel.h"

// Draws sliders (a filled bar in a frame with the value text) and knobs (a ring whose gap
// points at the value), with an optional bar or arc showing how far the engine moves the value,
// and for waveform knobs a picture of the selected wave in place of the text. Each slider
// control owns one. Paths are cached until the value, the area or the modulation changes.
class SliderLookAndFeel : public CommonLookAndFeel
{
public:
    enum class Oscillators
    {
        cos,
        sin,
        tri,
        saw,
        sqr
    };

    SliderLookAndFeel();

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    // The whole slider, no text box.
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;

    // The fixed text, else the title at the value's integer part, else the parameter's text.
    juce::String textValue(juce::Slider& slider);
    // The engine's modulated value (0..1) and whether it is modulated; empties the caches.
    void setModulatedValue(float value, bool modulated);

    void drawImage(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);
    void drawWaveForm(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider,
                      std::vector<Oscillators> oscillators, bool duty);
    void drawShape(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);
    void drawWarmth(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);
    void drawDoubleFilter(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);

    juce::String valueText;
    std::vector<std::string> titles;
    bool hasImage = false;
    bool isCentered = false;
    std::string imageName;
    float cachedValue = 0.0f;
    bool isModulated = false;
    float modulatedValue = 0.0f;
    int cachedX = 0;
    int cachedY = 0;
    int cachedWidth = 0;
    int cachedHeight = 0;
    juce::Path valuePath;
    juce::Path imagePath;
    juce::Path modulationPath;

private:
    // Empties the paths when the value or the area changed since they were built.
    void checkCache(juce::Slider& slider, int x, int y, int width, int height);
};
