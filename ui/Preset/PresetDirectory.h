#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "Preset/PackInfo.h"
#include "Preset/PresetObject.h"

// A folder of the browser: ALL, USER, FAVOURITES or a pack.
class PresetDirectory : public PresetObject
{
public:
    // Types All, User and Favorites always carry "ALL", "USER" and "FAVOURITES"; a pack its name.
    PresetDirectory(PackInfo::DirectoryType type, const juce::String& name);
    // A pack folder on disk: upper-cased folder name.
    explicit PresetDirectory(const juce::File& folder);
    ~PresetDirectory() override = default;

    // Drops null entries and returns how many presets are left.
    int presetCount();

    // ALL, USER, FAVOURITES, then maker packs, then the other packs; by name within each.
    bool operator<(const PresetDirectory& other) const;
    static bool compareDirectories(PresetDirectory* a, PresetDirectory* b);

    PackInfo packInfo;
    juce::Image image;
    // Presets whose `directory` is this folder, in creation order; not owned. ALL and
    // FAVOURITES stay empty: their contents come from each preset's directoryNames.
    std::vector<PresetObject*> presets;
};
