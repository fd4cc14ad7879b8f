/*
 * Builds presets from files, archive entries or the defaults, and keeps the link between a preset
 * and its folder. The file and archive constructors enter the preset in the folder's list, and the
 * destructor takes it out again, so a folder must outlive its presets. Ordering and equality serve
 * different questions and use different fields.
 */
#include "Preset/Preset.h"

#include <algorithm>

#include "Preset/PresetFileReader.h"
#include "Preset/PresetParser.h"

Preset::Preset(PresetKind k, const juce::String& presetName, PresetDirectory* folder,
               const std::vector<juce::String>& folderNames, const std::vector<juce::String>& presetCategories)
    : kind(k), directory(folder), categories(presetCategories)
{
    name = presetName;
    isDirectory = false;
    // Room for "ALL" and a later "FAVOURITES" besides the given names.
    directoryNames.reserve(folderNames.size() + 2);
    directoryNames.push_back("ALL");
    directoryNames.insert(directoryNames.end(), folderNames.begin(), folderNames.end());
}

Preset::Preset(const juce::File& file, const juce::String& presetName, PresetDirectory* folder,
               const std::vector<juce::String>& folderNames, const std::vector<juce::String>& presetCategories)
    : Preset(PresetKind::PackFile, presetName, folder, folderNames, presetCategories)
{
    filePath = file.getFullPathName();
    registerInFolder();
}

Preset::Preset(int entryIndex, const juce::String& presetName, PresetDirectory* folder,
               const std::vector<juce::String>& folderNames, const std::vector<juce::String>& presetCategories)
    : Preset(PresetKind::ZipEntry, presetName, folder, folderNames, presetCategories)
{
    zipEntryIndex = entryIndex;
    registerInFolder();
}

// Keeps the folder pointer without registering; the destructor's search then simply finds nothing
// to erase.
Preset::Preset(const juce::ValueTree&, PresetDirectory* allFolder)
    : Preset(PresetKind::Default, "DEFAULT", allFolder, {}, {})
{
}

Preset::~Preset()
{
    if (directory != nullptr)
    {
        auto& list = directory->presets;
        list.erase(std::remove(list.begin(), list.end(), static_cast<PresetObject*>(this)), list.end());
    }
}

Preset* Preset::MakeUserPreset(const juce::File& file, const juce::String& presetName, PresetDirectory* userFolder,
                               const std::vector<juce::String>& presetCategories)
{
    // The file constructor sets the path and registers the preset as a PackFile; the kind is
    // corrected only afterwards.
    auto* preset = new Preset(file, presetName, userFolder, {"USER"}, presetCategories);
    preset->kind = PresetKind::User;
    return preset;
}

void Preset::registerInFolder()
{
    if (directory != nullptr)
        directory->presets.push_back(this);
}

void Preset::setIsFavorite(bool favorite)
{
    isFavorite = favorite;
    if (favorite)
        directoryNames.push_back("FAVOURITES");
    else
        directoryNames.erase(std::remove(directoryNames.begin(), directoryNames.end(), juce::String("FAVOURITES")),
                             directoryNames.end());
}

void Preset::checkCategories(PresetParser* parser)
{
    if (kind == PresetKind::ZipEntry || parser == nullptr)
        return;

    // Cleared before the path test, so a preset without a file, such as DEFAULT, ends up with no
    // categories.
    categories.clear();
    if (filePath.isEmpty())
        return;

    categories = parser->categoriesFromText(PresetFileReader::readFile(juce::File(filePath)));
}

bool Preset::operator<(const Preset& other) const
{
    if (isDefault() != other.isDefault())
        return isDefault();

    // juce::String::compare works on code points, so this is the ordinal order.
    if (const int byName = name.compare(other.name); byName != 0)
        return byName < 0;

    // Two presets of one name and the same origin give false both ways, as a sort predicate must.
    return !isUser() && other.isUser();
}

bool Preset::comparePresets(Preset* a, Preset* b)
{
    return *a < *b;
}

bool Preset::operator==(const Preset& other) const
{
    // Folders are compared by name, and a missing folder counts as an empty one. Presets of the
    // same name in different folders can thus tie in the ordering and still be unequal here.
    const juce::String folder = directory != nullptr ? directory->name : juce::String();
    const juce::String otherFolder = other.directory != nullptr ? other.directory->name : juce::String();
    return name == other.name && folder == otherFolder;
}
