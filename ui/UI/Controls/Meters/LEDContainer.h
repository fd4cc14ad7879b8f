#pragma once

#include <memory>
#include <string>

#include "UI/Controls/Meters/LEDView.h"
#include "UI/Controls/UIContainer.h"

class ParameterUI;

// Activity lights of a display-only parameter, one per feedback value it publishes. A section
// that adopts the control hides its title and switches it to trigger mode.
class LEDContainer : public UIContainer
{
public:
    LEDContainer(ParameterUI* parameter, std::string title);
    ~LEDContainer() override;

    // Points the view at the kernel's feedback values of the parameter; no listener.
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override { view->update(); }
    void setMainColor(juce::Colour colour) override;
    void setLEDCount(int count) { view->setLEDCount(count); }
    void setTrigMode(bool trigger) { view->trigMode = trigger; }
    void resized() override;

    std::unique_ptr<LEDView> view;
};
