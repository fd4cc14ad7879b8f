#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Buttons and labels of the header, the value entry and the preset browser: rounded rectangles
// in the colours the owner sets on each button (the framework's button colour ids), white
// fitted text in Oswald Light.
class PresetButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;
    juce::Font getLabelFont(juce::Label& label) override;
};

// The header's name button: the product name above its version instead of the button text.
class AppNameButtonLookAndFeel : public PresetButtonLookAndFeel
{
public:
    static constexpr const char* productName = "VARNIK Quarzel";
    static constexpr const char* version = "1.4.0";

    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;
};
