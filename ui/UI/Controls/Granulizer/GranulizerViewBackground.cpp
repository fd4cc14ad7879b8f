/*
 * Strokes a floor grid from a path kept between paints. An empty path means it has to be built:
 * the first paint after a resize projects the lines for the current size, and later ones reuse
 * them. The projection is the one the grains use, so both share one perspective as long as the two
 * views have equal bounds.
 */
#include "UI/Controls/Granulizer/GranulizerViewBackground.h"

#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Granulizer/GrainsComponent.h"

GranulizerViewBackground::GranulizerViewBackground() = default;

void GranulizerViewBackground::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (gridPath.isEmpty())
    {
        const auto line = [&](float x0, float z0, float x1, float z1) {
            const float a[3] = {x0, -4.0f, z0};
            const float b[3] = {x1, -4.0f, z1};
            gridPath.startNewSubPath(GrainsComponent::spaceToScreen(w, h, a));
            gridPath.lineTo(GrainsComponent::spaceToScreen(w, h, b));
        };
        // Lines running into the distance, then cross lines at increasing depth.
        for (int i = -8; i <= 8; ++i)
            line(3.0f * static_cast<float>(i), 0.1f, 3.0f * static_cast<float>(i), 14.0f);
        // With y = -4 the line at depth 4 falls on the bottom edge and the one at depth 14 at
        // about 64 % of the height; the line at depth 2 lies below the view.
        for (int i = 1; i <= 7; ++i)
            line(-24.0f, 2.0f * static_cast<float>(i), 24.0f, 2.0f * static_cast<float>(i));
    }
    g.setColour(Varnik::blue.darker(0.4f));
    g.strokePath(gridPath, juce::PathStrokeType(0.5f));
}
