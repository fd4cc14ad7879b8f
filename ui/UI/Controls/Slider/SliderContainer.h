#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LookAndFeel/SliderLookAndFeel.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/Slider/CustomSlider.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A vertical fader under the title (and, through KnobContainer, every knob): bound to its host
// parameter by the framework's slider attachment, drawn by its own SliderLookAndFeel, and showing
// the engine's modulated value, polled on the editor's tick.
class SliderContainer : public UIContainer, private juce::Slider::Listener
{
public:
    explicit SliderContainer(std::string title);
    SliderContainer(Parameter* parameter, std::string title, bool reversed, std::vector<std::string> titles);
    ~SliderContainer() override;

    void setParameter(ParameterBase* newParameter) override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void update() override;
    void resized() override;

    void setForceAdapt(bool adapt);
    void setIsHorizontal(bool horizontal, bool centered);
    // Shown instead of the value while not empty.
    void setValueText(juce::String text);

    juce::Slider& getSlider() { return *slider; }
    SliderLookAndFeel& getLook() { return look; }

    std::unique_ptr<CustomSlider> slider;
    SliderLookAndFeel look;
    bool forceAdapt = false;
    juce::AudioProcessor* processor = nullptr;
    FeedbackCells live;
    float lastLiveValue = 0.0f;

protected:
    juce::AudioProcessorValueTreeState* state = nullptr;

private:
    void build(bool reversed);
    // Each drag (and each wheel step or double click) is one undo step; the attachment sends the
    // host's change gestures.
    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};
