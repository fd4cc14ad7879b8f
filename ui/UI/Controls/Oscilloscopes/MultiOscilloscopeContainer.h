#pragma once

#include <memory>
#include <string>

#include "UI/Controls/Oscilloscopes/MultiCurvesComponent.h"
#include "UI/Controls/UIContainer.h"

class ParameterUI;

// Frames the animated delay-line curves within its margins (over the title row, so no title is
// seen) and hands them the delay time. The curves animate on their own timer.
class MultiOscilloscopeContainer : public UIContainer
{
public:
    MultiOscilloscopeContainer(ParameterUI* parameter, std::string title);

    void attach(juce::AudioProcessorValueTreeState&) override {}
    void update() override;
    void resized() override;

    void setDelayTime(float time);

    std::unique_ptr<MultiCurvesComponent> curves;
    bool needsRepaint = false;
};
