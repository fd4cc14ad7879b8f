/*
 * Builds the browser's folders and gives them their order. Both constructors set the directory
 * type, which operator< compares first, so sorting forms groups by type and the name decides only
 * inside a group.
 */
#include "Preset/PresetDirectory.h"

#include <algorithm>

PresetDirectory::PresetDirectory(PackInfo::DirectoryType type, const juce::String& folderName)
{
    isDirectory = true;
    packInfo.directoryType = type;
    switch (type)
    {
        case PackInfo::All: name = "ALL"; break;
        case PackInfo::User: name = "USER"; break;
        case PackInfo::Favorites: name = "FAVOURITES"; break;
        case PackInfo::Pack: name = folderName; break;
    }
}

PresetDirectory::PresetDirectory(const juce::File& folder)
{
    isDirectory = true;
    packInfo.directoryType = PackInfo::Pack;
    name = folder.getFileName().toUpperCase();
    filePath = folder.getFullPathName();
}

int PresetDirectory::presetCount()
{
    // Compacts the vector in place, so indices and iterators into presets are stale after the
    // call.
    presets.erase(std::remove(presets.begin(), presets.end(), nullptr), presets.end());
    return static_cast<int>(presets.size());
}

bool PresetDirectory::operator<(const PresetDirectory& other) const
{
    if (packInfo.directoryType != other.packInfo.directoryType)
        return packInfo.directoryType < other.packInfo.directoryType;
    // Reached only with equal types; the side that has the flag sorts first.
    if (packInfo.isVarnikPack != other.packInfo.isVarnikPack)
        return packInfo.isVarnikPack;
    return name.compare(other.name) < 0;
}

bool PresetDirectory::compareDirectories(PresetDirectory* a, PresetDirectory* b)
{
    return *a < *b;
}
