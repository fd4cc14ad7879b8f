/*
 * Builds preset folders one level at a time beneath a base folder, creating the missing ones on
 * the way down. The two bases are process-wide state behind one mutex, held only while a base is
 * copied out or replaced, not during the disk work.
 */
#include "Preset/ResourcesManager.h"

#include <mutex>

namespace
{
std::mutex baseLock;
juce::File documentsOverride;
juce::File libraryOverride;

juce::File documentsBase()
{
    std::lock_guard<std::mutex> lock(baseLock);
    // A default-constructed File has an empty path and stands for no override.
    if (documentsOverride != juce::File())
        return documentsOverride;
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

juce::File libraryBase()
{
    std::lock_guard<std::mutex> lock(baseLock);
    if (libraryOverride != juce::File())
        return libraryOverride;
    return juce::File("/Library");
}
} // namespace

void ResourcesManager::setBaseDirectories(const juce::File& documents, const juce::File& library)
{
    std::lock_guard<std::mutex> lock(baseLock);
    documentsOverride = documents;
    libraryOverride = library;
}

bool ResourcesManager::checkDirectory(const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    return folder.exists() || folder.createDirectory().wasOk();
}

juce::File ResourcesManager::walk(const juce::File& base, const juce::StringArray& levels)
{
    if (base.getFullPathName().isEmpty())
        return {};

    juce::File folder = base;
    for (const auto& level : levels)
    {
        // An empty subFolder adds no level, so the walk ends at "VARNIK Quarzel".
        if (level.isEmpty())
            continue;
        folder = folder.getChildFile(level);
        // Stops at the first level that fails; folders created above it stay on disk.
        if (!checkDirectory(folder))
            return {};
    }
    return folder;
}

juce::File ResourcesManager::getUserDirectory(const juce::String& subFolder)
{
    return walk(documentsBase(), {"VARNIK", "VARNIK Quarzel", subFolder});
}

juce::File ResourcesManager::getResourcesDirectory(const juce::String& subFolder)
{
    return walk(libraryBase(), {"Audio", "Presets", "VARNIK", "VARNIK Quarzel", subFolder});
}
