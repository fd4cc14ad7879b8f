#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/Slider/DoubleSliderView.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// The range control of two frequency parameters, low and high: a DoubleSliderView below the
// title, bound to both host parameters and listening to both; the view takes its colours from
// the colour list (low, middle, high part), not from the main colour.
class DoubleSliderContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    DoubleSliderContainer(Parameter* low, Parameter* high, std::string title, std::vector<juce::Colour> colours);
    ~DoubleSliderContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setIsGrey(bool grey) override;
    void update() override;
    // Any thread.
    void parameterChanged(const juce::String& id, float value) override;
    // Low, then high.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    // Fades the low, middle and high part; shown on the next tick.
    void setIsGrey(std::vector<bool> parts);

    std::unique_ptr<DoubleSliderView> view;

private:
    void detach();
};
