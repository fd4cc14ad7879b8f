#pragma once

#include <memory>
#include <string>

#include "UI/Controls/UIContainer.h"
#include "UI/Controls/Waveshaper/WaveshaperWindow.h"

// The waveshaper's curve display. The owner chooses the curve and passes its amounts; the
// control polls nothing and repaints only when the owner changes something. With output and
// input offset parameters the curve window lets the user drag them.
class WaveshaperViewContainer : public UIContainer
{
public:
    WaveshaperViewContainer(Parameter* parameter, std::string title);
    WaveshaperViewContainer(Parameter* parameter, Parameter* outputOffset, Parameter* inputOffset,
                            std::string title);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setIsGrey(bool grey) override;
    void setMainColor(juce::Colour colour) override;
    void resized() override;

    void setAlgorithm(WaveshaperWindow::Algorithm algorithm);
    void setValues(float offset, float addedSineAmount, float addedSineFrequency, float drive);

    std::unique_ptr<WaveshaperWindow> window;
};
