#pragma once

#include <juce_core/juce_core.h>

// The common shape of a browser row: a preset or a folder.
class PresetObject
{
public:
    virtual ~PresetObject() = default;

    // Upper-cased file or folder name without extension, or "ALL", "USER", "FAVOURITES", "DEFAULT".
    juce::String name;
    bool isDirectory = false;
    // Preset file (user and pack-file presets) or pack folder read from disk; empty otherwise.
    juce::String filePath;
};
