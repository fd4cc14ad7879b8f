#pragma once

#include <string>

#include "UI/Controls/Compressor/CompressorWindow.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class ParameterUI;

// The compressor curve control: a CompressorWindow below the title, fed on every tick from the
// five feedback values of a display-only parameter, editing a threshold and a ratio parameter.
// Only the title dims when grey.
class CompressorViewContainer : public UIContainer
{
public:
    CompressorViewContainer(ParameterUI* display, Parameter* threshold, Parameter* ratio, std::string title);
    ~CompressorViewContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void update() override;

    CompressorWindow* window = nullptr;
    Parameter* thresholdParameter = nullptr;
    Parameter* ratioParameter = nullptr;
};
