#pragma once

#include <string>
#include <vector>

#include "UI/Controls/Slider/SliderContainer.h"

class ParameterUI;

// The slider control as a rotary knob (horizontal or vertical drags), optionally with an
// activity dot at its top right that flashes when the engine publishes a positive value for a
// display-only parameter and fades over the following ticks.
class KnobContainer : public SliderContainer
{
public:
    explicit KnobContainer(std::string title);
    KnobContainer(Parameter* parameter, std::string title, bool reversed, std::vector<std::string> texts);
    KnobContainer(Parameter* parameter, ParameterUI* activityParameter, std::string title, bool reversed,
                  std::vector<std::string> texts);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override;
    void paint(juce::Graphics& g) override;

    // Where the dot is drawn, in this control's coordinates.
    juce::Rectangle<float> getDotBounds() const;

    ParameterUI* activityParameter = nullptr;
    // The kernel's slot of the display-only parameter; the knob takes each positive pulse.
    FeedbackCells activityValue;
    float activity = 0.0f;
};

// A knob whose centre shows the waveform its value selects instead of the value text.
class WaveformKnobContainer : public KnobContainer
{
public:
    WaveformKnobContainer(Parameter* parameter, std::string title, bool reversed, std::string waveformList);
};
