#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LookAndFeel/ButtonLookAndFeel.h"
#include "UI/Controls/Button/LeftClickButton.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A group of toggle buttons of which one is lit: the choices of a stepped parameter, in a column
// or a row, as texts or glyphs. The parameter's listener stores the chosen position, the editor's
// tick lights its button; a click writes the button's value as one undo step.
class RadioContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Button = LeftClickButton<juce::ToggleButton>;

    // One button per text (values 0, 1, ...); without texts, one per whole number of the
    // parameter's range named by its text function; otherwise none.
    RadioContainer(Parameter* parameter, std::string title, std::vector<std::string> texts);
    ~RadioContainer() override;

    void addButton(int value, std::string text);
    int buttonsCount() const { return static_cast<int>(buttons.size()); }

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Lights the button of the value the listener stored last.
    void update() override;
    // Any thread: stores the value only.
    void parameterChanged(const juce::String& id, float value) override;

    // The click action of every button (message thread).
    void updateState(juce::ToggleButton* button, int value);

    // Buttons named after a glyph ("sin", "lowpass" ...) draw it instead of their text.
    void setIsWaveform(bool b);
    void setIsHorizontal(bool b);
    void setForceAdapt(bool b);
    void setMaxTextCharacterCount(int n);
    // Button i gets the i-th colour; buttons beyond the list keep the shared look.
    void setColors(std::vector<juce::Colour> colours);

    void resized() override;

    juce::RangedAudioParameter* getHostParameter() const { return edit.getHostParameter(); }
    // The position the buttons show, -1 while none is lit.
    int getLitPosition() const;

    // Button i is worth i / (n - 1) instead of its value; set by the owner.
    bool isNormalized = false;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<std::unique_ptr<ButtonLookAndFeel>> buttonLooks;
    ButtonLookAndFeel buttonLook;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    bool forceAdapt = false;
    bool isHorizontal = false;
    // The value the listener heard last; its button is found on the tick, where the buttons
    // live.
    PendingValue pendingValue;

    // Position of a plain value among the buttons; -1 when it lies outside them.
    int positionOf(float value) const;

private:

    std::vector<int> buttonValues;
    ParameterEdit edit;
    juce::String parameterId;
};
