#pragma once

#include <juce_core/juce_core.h>

// The folders the preset library reads and writes.
//   <Documents>/VARNIK/VARNIK Quarzel            legacy location of user presets
//   <Documents>/VARNIK/VARNIK Quarzel/Presets    user presets
//   /Library/Audio/Presets/VARNIK/VARNIK Quarzel/Presets   system-wide packs (unused here)
class ResourcesManager
{
public:
    // <Documents>/VARNIK/VARNIK Quarzel[/subFolder], each level created when missing; the
    // empty path when a level can be neither found nor created.
    static juce::File getUserDirectory(const juce::String& subFolder);
    // /Library/Audio/Presets/VARNIK/VARNIK Quarzel[/subFolder], same rules.
    static juce::File getResourcesDirectory(const juce::String& subFolder);
    // True when something exists at the path or a folder could be created there.
    static bool checkDirectory(const juce::File& folder);

    // Moves the two base folders (the user's Documents and "/Library") elsewhere, so tests
    // never touch the real ones. Empty files restore the system locations.
    static void setBaseDirectories(const juce::File& documents, const juce::File& library);

private:
    static juce::File walk(const juce::File& base, const juce::StringArray& levels);
};
