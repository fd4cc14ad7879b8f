#pragma once

#include <vector>

#include <juce_core/juce_core.h>

class Preset;
class PresetDirectory;

// What the header reports: the preset browser's choices, relayed, and its own buttons.
class PluginHeaderDelegate
{
public:
    virtual ~PluginHeaderDelegate() = default;

    virtual void onPresetDirectorySelected(PresetDirectory* folder) = 0;
    virtual void onPresetSelected(Preset* preset) = 0;
    virtual void savePreset(Preset* preset) = 0;
    virtual void savePresetAs(juce::String name, std::vector<juce::String> categories) = 0;
    virtual void deletePreset(Preset* preset) = 0;
    virtual void onSelectedCategoriesChanged(std::vector<juce::String> categories) = 0;
    virtual void onSearchStringChanged(juce::String text) = 0;
    virtual void onPresetFav(Preset* preset) = 0;
    virtual void onRandomize() = 0;
    virtual void onUndo() = 0;
    virtual void onRedo() = 0;
    // The preset name button has just closed the browser.
    virtual void onPresetBrowserOpened() = 0;
};
