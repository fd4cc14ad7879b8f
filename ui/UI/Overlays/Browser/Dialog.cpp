/*
 * Paints a half-transparent backdrop over the whole component and then a rounded frame around the
 * panel rectangle, which a subclass must set in its own layout.
 */
#include "UI/Overlays/Browser/Dialog.h"

#include <algorithm>

#include "LookAndFeel/Varnik.h"

void Dialog::paint(juce::Graphics& g)
{
    const float corner = 0.015f * static_cast<float>(getHeight());
    g.setColour(Varnik::background.withAlpha(0.5f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), corner);

    // The panel plus a tenth of its size on every side.
    const float w = std::max(panel.getWidth(), 0.0f), h = std::max(panel.getHeight(), 0.0f);
    // A 400 by 100 panel gets a 480 by 120 frame.
    const auto frame = panel.withSizeKeepingCentre(1.2f * w, 1.2f * h);
    g.setColour(Varnik::blue.darker(2.0f));
    g.fillRoundedRectangle(frame, corner);
}
