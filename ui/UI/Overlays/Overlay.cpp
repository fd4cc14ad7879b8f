/*
 * Paints and hit-tests against one shared rectangle, panel; while resized() keeps it at the full
 * bounds, no click inside the component counts as outside and hides it.
 */
#include "UI/Overlays/Overlay.h"

#include "LookAndFeel/Varnik.h"

Overlay::Overlay() = default;

void Overlay::mouseDown(const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    if (at.x < panel.getX() || at.y < panel.getY() || at.x >= panel.getRight() || at.y >= panel.getBottom())
        setVisible(false);
}

void Overlay::paint(juce::Graphics& g)
{
    g.setColour(Varnik::background.withAlpha(alpha));
    g.fillRoundedRectangle(panel.toFloat(), 0.015f * static_cast<float>(panel.getHeight()));
}

void Overlay::resized()
{
    panel = getLocalBounds();
}
