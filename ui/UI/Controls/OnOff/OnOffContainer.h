#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "LookAndFeel/ButtonLookAndFeel.h"
#include "UI/Controls/Button/LeftClickButton.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// One toggle button for a parameter that is off at 0 and on at 1, showing an on and an off
// text, or a power or record symbol. The parameter's listener stores the state, the editor's
// tick shows it; a click writes the opposite of the state last heard as one undo step.
class OnOffContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Button = LeftClickButton<juce::ToggleButton>;

    OnOffContainer(Parameter* parameter, std::string title, std::vector<std::string> texts);
    ~OnOffContainer() override;

    // One text: shown lit and unlit; two: the on text, then the off text; otherwise unchanged.
    void setStringValues(std::vector<std::string> texts);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Shows the state the listener stored last.
    void update() override;
    // Any thread: stores the state only.
    void parameterChanged(const juce::String& id, float value) override;
    // The click action (message thread).
    virtual void updateState();

    // The button becomes a square a third of the control's width.
    void setForceSmall(bool b);
    // The lit area becomes a square of the button's smaller side.
    void setForceSquare(bool b);
    // A section's power switch: no title, no text, the power symbol.
    void setIsStateButton();
    void setIsRecordButton();

    void resized() override;

    juce::RangedAudioParameter* getHostParameter() const { return edit.getHostParameter(); }

    std::unique_ptr<Button> button;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::atomic<bool> isDirty{false};
    bool forceSmall = false;
    std::atomic<bool> pendingState{false};
    ButtonLookAndFeel buttonLook;

protected:
    ParameterEdit edit;
    juce::String parameterId;
};
