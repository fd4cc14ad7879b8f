#pragma once

// Helpers of the wavetable and table-waveshaper display tests.

#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace quarzel::ui_test
{
// The sub-paths of a path as lists of points.
inline std::vector<std::vector<juce::Point<float>>> subPaths(const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> result;
    juce::Path::Iterator it(path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            result.push_back({{it.x1, it.y1}});
        else if (it.elementType == juce::Path::Iterator::lineTo && !result.empty())
            result.back().push_back({it.x1, it.y1});
    }
    return result;
}

// Frames of 400 samples, each frame holding one constant value.
inline std::vector<float> constantFrames(const std::vector<float>& values)
{
    std::vector<float> table;
    for (const float v : values)
        table.insert(table.end(), 400, v);
    return table;
}

// Frames of 400 samples: frame f is a sine cycle of amplitude 0.3 + 0.6 f / (n - 1).
inline std::vector<float> sineFrames(int n)
{
    std::vector<float> table;
    for (int f = 0; f < n; ++f)
        for (int i = 0; i < 400; ++i)
            table.push_back((0.3f + 0.6f * static_cast<float>(f) / static_cast<float>(std::max(n - 1, 1))) *
                            std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / 400.0f));
    return table;
}

// Screen height (share of the window height) of value v at depth z in a stack of d frames.
inline float stackedY(float v, float z, float d)
{
    return v * -0.38f / d + (z * d + 1.0f) / (d + 2.0f);
}
} // namespace quarzel::ui_test
