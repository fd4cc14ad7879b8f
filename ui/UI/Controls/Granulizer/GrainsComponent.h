#pragma once

#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "UI/Controls/Granulizer/GranulizerGrain.h"

// The grains of the granulizer display as streaks in a perspective space, faded with depth and
// at both ends of each grain. Repaints itself 30 times a second from the last list it received.
class GrainsComponent : public juce::AnimatedAppComponent
{
public:
    GrainsComponent();

    // Copies `count` grains of ten floats each; null entries are skipped, and a count of 0 or
    // less empties the list.
    void setGrains(int count, float** grains);
    const std::vector<GranulizerGrain>& getGrains() const { return grains; }

    // (x, y, z) -> screen point for a view of width x height; (-1, -1) for z = 0 or a result that
    // is not a number.
    static juce::Point<float> spaceToScreen(float width, float height, const float* point);
    // How far each end of a grain fades, as a share of its progress.
    static float fadeFraction(const GranulizerGrain& grain);
    // Stroke width of a grain in line widths: 0 at its start and end, 6 x thickness in between.
    static float strokeWidthFactor(const GranulizerGrain& grain);

    void update() override {}
    void paint(juce::Graphics& g) override;
    void resized() override {}

    std::vector<juce::Colour> kindColours;

private:
    std::vector<GranulizerGrain> grains;
};
