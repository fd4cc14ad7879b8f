/*
 * Linear search by juce::String equality, stopping at the first match; an empty vector gives
 * false.
 */
#pragma once

#include <algorithm>
#include <vector>

#include <juce_core/juce_core.h>

struct VectorHelper
{
    // Exact, case-sensitive membership.
    static bool contains(const std::vector<juce::String>& items, const juce::String& item)
    {
        return std::find(items.begin(), items.end(), item) != items.end();
    }
};
