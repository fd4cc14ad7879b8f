/*
 * Paints buttons, toggles, labels and the name button straight from the component's current size
 * and colours, so nothing is kept between draws and a resize needs no extra step. Corner radii,
 * font heights and the toggle's outline are fractions of the height. The name button inherits the
 * background drawing and replaces just the text step.
 */
#include "LookAndFeel/PresetButtonLookAndFeel.h"

#include <algorithm>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

void PresetButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool isHighlighted, bool isDown)
{
    auto fill = button.findColour(isDown ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    if (isHighlighted)
        fill = fill.brighter(0.08f);
    const auto bounds = button.getLocalBounds().toFloat();
    // The division is on integers, so a height of 30 gives a corner of 7.
    const float corner = static_cast<float>(button.getHeight() / 4);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, corner);
    auto outline = button.findColour(juce::TextButton::textColourOnId);
    if (!button.isEnabled())
        outline = outline.darker(0.4f);
    g.setColour(outline);
    g.drawRoundedRectangle(bounds, corner, 2.0f);
}

juce::Font PresetButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return Varnik::getFontLight().withHeight(0.7f * static_cast<float>(buttonHeight));
}

void PresetButtonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                               bool)
{
    auto fill = button.findColour(button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                          : juce::TextButton::buttonColourId);
    if (isHighlighted)
        fill = fill.brighter(0.08f);
    // The pill is inset by 2 pixels left and right and 1 above and below; the clamp keeps its size
    // from going negative on a very small button.
    const int w = std::max(button.getWidth() - 4, 0), h = std::max(button.getHeight() - 2, 0);
    const juce::Rectangle<int> pill(2, 1, w, h);
    const float corner = static_cast<float>(h / 2);
    g.setColour(fill);
    g.fillRoundedRectangle(pill.toFloat(), corner);
    const auto outline = button.findColour(juce::TextButton::textColourOffId);
    // Transparent black as the off-text colour means that the toggle has no outline.
    if (outline != juce::Colours::transparentBlack)
    {
        g.setColour(outline);
        g.drawRoundedRectangle(pill.toFloat(), corner, 0.04f * static_cast<float>(h));
    }
    auto font = UIMetrics::of(&button).getValueFont();
    // The editor's value font is used until it would exceed 60% of the pill: with h = 20 the text
    // is at most 12 high.
    font.setHeight(std::min(font.getHeight(), 0.6f * static_cast<float>(h)));
    g.setFont(font);
    g.setColour(juce::Colours::white);
    g.drawFittedText(button.getButtonText(), pill, juce::Justification::centred, 2);
}

juce::Font PresetButtonLookAndFeel::getLabelFont(juce::Label& label)
{
    return Varnik::getFontLight().withHeight(0.8f * static_cast<float>(label.getHeight()));
}

void AppNameButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds();
    // Both texts share one area inset by 2 pixels and are sized from its height: a button 44 high
    // gives c = 40, so the name is 28.8 high at the top and the version 16.8 at the bottom.
    const int c = std::max(bounds.getHeight() - 4, 0);
    const juce::Rectangle<int> area(bounds.getX() + 2, bounds.getY() + 2, std::max(bounds.getWidth() - 4, 0), c);
    g.setFont(Varnik::getFontLight().withHeight(0.72f * static_cast<float>(c)));
    g.setColour(juce::Colours::white);
    g.drawFittedText(productName, area, juce::Justification::topLeft, 2);
    g.setFont(Varnik::getFontLight().withHeight(0.42f * static_cast<float>(c)));
    g.setColour(Varnik::blue);
    g.drawFittedText(juce::String("v") + version, area, juce::Justification::bottomLeft, 2);
}
