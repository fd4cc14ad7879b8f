#pragma once

#include <juce_core/juce_core.h>

// What the browser's pack panel shows about a folder.
struct PackInfo
{
    enum DirectoryType : int
    {
        All = 0,
        User = 1,
        Favorites = 2,
        Pack = 3
    };

    DirectoryType directoryType = Pack;
    juce::String name;
    juce::String description;
    juce::URL webURL;
    // Packs from the plug-in's maker sort before the other packs.
    bool isVarnikPack = false;
};
