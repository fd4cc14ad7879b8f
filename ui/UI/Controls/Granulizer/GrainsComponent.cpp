/*
 * Projects the latest list of grains onto the view and draws them as streaks from their start
 * depth to the depth they have reached. setGrains replaces the list, and paint turns each drawable
 * grain into two space points, a colour and a width. Both use the same vector without a lock, so
 * setGrains belongs on the message thread, where paint runs.
 */
#include "UI/Controls/Granulizer/GrainsComponent.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

GrainsComponent::GrainsComponent()
    : kindColours{Varnik::red, Varnik::green, Varnik::yellow, Varnik::blue}
{
    setOpaque(false);
    setFramesPerSecond(30);
}

void GrainsComponent::setGrains(int count, float** newGrains)
{
    // Cleared before the checks, so that a null array also removes the old grains.
    grains.clear();
    if (count <= 0 || newGrains == nullptr)
        return;
    grains.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (newGrains[i] != nullptr)
            grains.push_back(GranulizerGrain::fromValues(newGrains[i]));
}

juce::Point<float> GrainsComponent::spaceToScreen(float width, float height, const float* point)
{
    const float x = point[0], y = point[1], z = point[2];
    if (z == 0.0f)
        return {-1.0f, -1.0f};
    // Dividing by z pulls far points toward the centre, and y is flipped because screen y grows
    // downward: (1, 1, 2) in a 200 x 100 view gives (150, 25).
    const float sx = (x / z + 1.0f) * 0.5f * width;
    const float sy = (1.0f - (y / z + 1.0f) * 0.5f) * height;
    if (std::isnan(sx) || std::isnan(sy))
        return {-1.0f, -1.0f};
    return {sx, sy};
}

float GrainsComponent::fadeFraction(const GranulizerGrain& grain)
{
    // Grains of length 2000 or more get the full steepness. With windowShape 1, length 2000 fades
    // over 1/22 of the progress at each end and length 500 over 1/12; with windowShape 0 the two
    // fades meet in the middle.
    const float steepness = std::min(std::sqrt(grain.length / 2000.0f), 1.0f);
    return 1.0f / (2.0f * (1.0f + 10.0f * grain.windowShape * steepness));
}

float GrainsComponent::strokeWidthFactor(const GranulizerGrain& grain)
{
    const float f = fadeFraction(grain);
    const float t = grain.progress;
    const float pi = juce::MathConstants<float>::pi;
    float k = 1.0f;
    // Half a cosine wave from -1 to 1: the width is 0 at t = 0, 3 x thickness at t = f / 2 and 6 x
    // thickness at t = f.
    if (t < f)
        k = std::cos(t * pi / f + pi);
    else if (t > 1.0f - f)
        k = std::cos((1.0f - t) * pi / f + pi);
    return grain.thickness * (k + 1.0f) * 3.0f;
}

void GrainsComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float lineWidth = UIMetrics::of(this).getLineWidth();

    for (const auto& grain : grains)
    {
        // Kinds name one of the four colours; others are not drawn.
        if (grain.kind < 0 || static_cast<std::size_t>(grain.kind) >= kindColours.size())
            continue;
        const float z0 = grain.depth / 10000.0f + 0.1f;
        if (!std::isfinite(z0))
            continue;
        const float x = grain.horizontal * 0.1f;
        const float y = (grain.vertical - 0.5f) * 0.2f + 0.01f;
        float dz = grain.length / 10000.0f * grain.progress;
        if (grain.reverse)
            dz = -dz;
        const float tail[3] = {x, y, z0};
        // x and y stay the same along the streak and only the depth moves with progress, so the
        // perspective alone gives its direction on screen.
        const float head[3] = {x, y, z0 + dz};
        const auto from = spaceToScreen(w, h, tail);
        const auto to = spaceToScreen(w, h, head);
        const float width = lineWidth * strokeWidthFactor(grain);
        // spaceToScreen lets infinities through, and !(width > 0) also catches NaN.
        if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y) ||
            !(width > 0.0f) || !std::isfinite(width))
            continue;

        juce::Path streak;
        streak.startNewSubPath(from);
        streak.lineTo(to);
        // Full opacity at depth 0, half at 50000, none from 100000 on.
        const float alpha = std::clamp(1.0f - (z0 - 0.1f) / 10.0f, 0.0f, 1.0f);
        g.setColour(kindColours[static_cast<std::size_t>(grain.kind)].withAlpha(alpha));
        g.strokePath(streak, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour(juce::Colours::white);
    g.drawRect(0, 0, getWidth(), getHeight(), static_cast<int>(lineWidth));
}
