#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ParameterList;

// What the preset library needs from its owner (the host processor).
class PresetManagerDelegate
{
public:
    virtual ~PresetManagerDelegate() = default;

    // Make this the new parameter state; the parameter listeners run before the call returns.
    virtual void replaceTreeState(juce::ValueTree state) = 0;
    // Store the favourites text in the settings file: the changes since it was last read go
    // into what the file holds now. When that differs from `text`, the owner hands it to
    // PresetManager::retrieveFavoritePresets.
    virtual void saveFavoritePresets(juce::String text) = 0;
    // Read the stored favourites text and, when it is not empty, hand it to
    // PresetManager::retrieveFavoritePresets.
    virtual void retrieveFavoritePresets() = 0;
    virtual ParameterList* getParameters() = 0;
    // A deep copy of the current parameter state.
    virtual juce::ValueTree getCurrentTreeState() = 0;
};
