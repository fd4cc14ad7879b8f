#pragma once

#include "LookAndFeel/CommonLookAndFeel.h"

// Draws toggle buttons (a filled or framed rectangle with a text, or a glyph chosen by the
// button's text: wave shapes, filter responses, ramps, routings, a power or a record symbol) and
// text buttons (a pill). Each owner holds its own and sets the options directly.
class ButtonLookAndFeel : public CommonLookAndFeel
{
public:
    ButtonLookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // The glyph of a button text in a sw x sh box at the origin: `stroke` gets the lines,
    // `fill` the solid parts. False when the text names no glyph.
    static bool glyphFor(const juce::String& text, float sw, float sh, float lineWidth, juce::Path& stroke,
                         juce::Path& fill);

    juce::String onText = "ON";
    juce::String offText = "OFF";
    bool useCustomColors = false;
    juce::Colour onTextColor = juce::Colours::black;
    juce::Colour offTextColor = juce::Colours::black;
    juce::Colour onFillColor = juce::Colours::black;
    juce::Colour offFillColor = juce::Colours::black;
    bool forceSquare = false;
    bool isStateButton = false;
    bool isRecordButton = false;
    bool isWaveform = false;
    bool drawFrame = true;
    bool useGradient = false;
    bool largeFont = false;
    int maxTextCharacterCount = -1;
};
