#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/XY/XYControlContainer.h"
#include "UI/Controls/XY/XYMidiView.h"

// A pad for two axis parameters with an optional "HOLD" switch in its bottom-right corner.
// While hold is on the pad stays where it is released; with hold off it springs back to the
// centre, and switching hold off brings it there on the next tick.
class XYMidiContainer : public XYControlContainer<XYMidiView>
{
public:
    XYMidiContainer(Parameter* x, Parameter* y, std::string title);
    XYMidiContainer(Parameter* x, Parameter* y, Parameter* hold, std::string title);
    ~XYMidiContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Applies a hold change the listener stored, then the view and the switch.
    void update() override;
    // Any thread: stores only.
    void parameterChanged(const juce::String& id, float value) override;
    void resized() override;

    std::unique_ptr<OnOffContainer> holdButton;
    std::atomic<bool> pendingHold{false};
    std::atomic<bool> holdChanged{false};

private:
    Parameter* holdParameter = nullptr;
    juce::AudioProcessorValueTreeState* holdState = nullptr;
};
