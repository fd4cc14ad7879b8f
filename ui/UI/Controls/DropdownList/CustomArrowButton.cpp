/*
 * Turns a unit-square triangle once at construction and scales a copy of it to the button at each
 * paint.
 */
#include "UI/Controls/DropdownList/CustomArrowButton.h"

CustomArrowButton::CustomArrowButton(const juce::String& name, float direction, juce::Colour colour)
    : LeftClickButton<juce::ArrowButton>(name, direction, colour), arrowColor(colour)
{
    // The tip is at (1, 0.5); a direction of 0.5 turns it about the centre to (0, 0.5).
    arrowPath.addTriangle(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    arrowPath.applyTransform(
        juce::AffineTransform::rotation(juce::MathConstants<float>::twoPi * direction, 0.5f, 0.5f));
}

void CustomArrowButton::setColor(juce::Colour colour)
{
    arrowColor = colour;
    repaint();
}

void CustomArrowButton::paintButton(juce::Graphics& g, bool, bool down)
{
    const float d = down ? 1.0f : 0.0f;
    // Five pixels stay free on either side: at 30 x 40 the arrow is 20 wide and starts at (5, 10),
    // or at (6, 11) when pressed.
    const float side = static_cast<float>(getWidth()) - 10.0f;
    if (side <= 0.0f)
        return;
    auto path = arrowPath;
    path.applyTransform(path.getTransformToScaleToFit(5.0f + d, (static_cast<float>(getHeight()) - side) * 0.5f + d,
                                                      side, side, false, juce::Justification::centred));
    juce::DropShadow(juce::Colours::black.withAlpha(0.3f), down ? 2 : 4, {0, 0}).drawForPath(g, path);
    g.setColour(arrowColor);
    g.fillPath(path);
}
