#pragma once

#include <memory>
#include <string>

#include "LookAndFeel/SliderLookAndFeel.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// One column of the envelope control: a vertical bar slider bound to its parameter through the
// framework's slider attachment. A drag (relative to the value, not jumping to the press), a wheel move or a double click (back to the default) is
// one undo step inside one change gesture; the right button is left to the envelope control.
class ADSRStageSlider : public UIContainer
{
public:
    ADSRStageSlider(Parameter* parameter, std::string title);
    ~ADSRStageSlider() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void update() override {}
    void resized() override;

    // The framework slider; the right button never moves it.
    class StageSlider : public juce::Slider
    {
    public:
        void mouseDown(const juce::MouseEvent& event) override
        {
            if (!event.mods.isRightButtonDown())
                juce::Slider::mouseDown(event);
        }
        void mouseDrag(const juce::MouseEvent& event) override
        {
            if (!event.mods.isRightButtonDown())
                juce::Slider::mouseDrag(event);
        }
        void mouseUp(const juce::MouseEvent& event) override
        {
            if (!event.mods.isRightButtonDown())
                juce::Slider::mouseUp(event);
        }
    };

    StageSlider slider;
    SliderLookAndFeel look;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::AudioProcessorValueTreeState* state = nullptr;
};
