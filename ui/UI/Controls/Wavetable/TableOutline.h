#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

// Outlines of single-cycle frames stored one after the other in a table, shared by the wavetable
// and table-waveshaper windows. A frame at position 0..1 is interpolated between its two
// neighbouring stored frames and drawn flat (centred, 0.45 of the height as amplitude) or in a
// stack of `drawn` frames, position 0 in front (lowest), position 1 behind (highest).
namespace TableOutline
{
struct Layout
{
    float width = 0.0f;
    float height = 0.0f;
    bool stacked = false;
    std::uint64_t drawn = 1;
};

inline juce::Point<float> toScreen(float x, float value, float depth, const Layout& layout)
{
    float y = 0.5f - 0.45f * value;
    if (layout.stacked)
    {
        const float d = static_cast<float>(std::max<std::uint64_t>(layout.drawn, 1));
        y = value * -0.38f / d + (depth * d + 1.0f) / (d + 2.0f);
    }
    return {x * layout.width, y * layout.height};
}

// Adds the frame at `position` as a new sub-path. Positions outside 0..1 (and NaN) are taken at
// the nearest end, so no frame outside the table is read.
inline void addFrame(juce::Path& path, const float* table, std::uint64_t framesCount, std::uint64_t samplesPerFrame,
                     float position, const Layout& layout)
{
    if (table == nullptr || framesCount == 0 || samplesPerFrame == 0)
        return;
    position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    const auto last = framesCount - 1;
    const float p = position * static_cast<float>(last);
    const auto lower = std::min(static_cast<std::uint64_t>(std::floor(p)), last);
    const auto upper = std::min(static_cast<std::uint64_t>(std::ceil(p)), last);
    const float fraction = p - static_cast<float>(lower);
    const float depth = framesCount == 1 ? 0.5f : 1.0f - position;
    const float* a = table + lower * samplesPerFrame;
    const float* b = table + upper * samplesPerFrame;
    for (std::uint64_t i = 0; i < samplesPerFrame; ++i)
    {
        const float v = a[i] * (1.0f - fraction) + b[i] * fraction;
        const auto point =
            toScreen(static_cast<float>(i) / static_cast<float>(samplesPerFrame), v, depth, layout);
        if (i == 0)
            path.startNewSubPath(point);
        else
            path.lineTo(point);
    }
}

// The stack: `drawn` frames at evenly spaced positions from 0 to 1 (only 0 for a single frame).
inline void addStack(juce::Path& path, const float* table, std::uint64_t framesCount, std::uint64_t samplesPerFrame,
                     const Layout& layout)
{
    const auto drawn = std::max<std::uint64_t>(layout.drawn, 1);
    for (std::uint64_t k = 0; k < drawn; ++k)
    {
        const float position = drawn == 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(drawn - 1);
        addFrame(path, table, framesCount, samplesPerFrame, position, layout);
    }
}
} // namespace TableOutline
