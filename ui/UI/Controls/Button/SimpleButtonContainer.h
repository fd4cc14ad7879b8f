#pragma once

#include <memory>
#include <string>

#include "LookAndFeel/ButtonLookAndFeel.h"
#include "UI/Controls/Button/LeftClickButton.h"
#include "UI/Controls/Button/SimpleButtonContainerDelegate.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A push button captioned with the control's title (in its own letter case) whose clicks go to
// a delegate. It writes no parameter; the parameter only serves the right-click report.
class SimpleButtonContainer : public UIContainer, public juce::Button::Listener
{
public:
    SimpleButtonContainer(Parameter* parameter, std::string title);
    ~SimpleButtonContainer() override;

    void attach(juce::AudioProcessorValueTreeState&) override {}
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;

    // Not owned. Named apart from the base's right-click delegate, which the editor sets.
    void setDelegate(SimpleButtonContainerDelegate* newDelegate) { clickDelegate = newDelegate; }

    SimpleButtonContainerDelegate* clickDelegate = nullptr;
    std::unique_ptr<LeftClickButton<juce::TextButton>> button;
    ButtonLookAndFeel look;
};
