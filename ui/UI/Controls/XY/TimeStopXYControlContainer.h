#pragma once

#include <memory>
#include <string>

#include "UI/Controls/XY/TimeStopXYControlView.h"
#include "UI/Controls/XY/XYControlContainer.h"

// The time-stop pad: the XY pad over two axis parameters plus the trigger parameter its view
// switches on while pressed.
class TimeStopXYControlContainer : public XYControlContainer<TimeStopXYControlView>
{
public:
    TimeStopXYControlContainer(Parameter* x, Parameter* y, Parameter* trigger, std::string title);
    ~TimeStopXYControlContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;

    void setSpeed(float speed) { view->setSpeed(speed); }
    void setIsTriggerHolding(bool holding) { view->setIsTriggerHolding(holding); }

private:
    std::unique_ptr<XYControlView::ParameterSettings> triggerSettings;
    juce::AudioProcessorValueTreeState* triggerState = nullptr;
};
