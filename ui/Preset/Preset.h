#pragma once

#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "Preset/PresetDirectory.h"
#include "Preset/PresetObject.h"

class PresetParser;

// Where a preset's values come from.
enum class PresetKind : int
{
    User = 1,     // a file in the user's preset folder (or the legacy folder)
    Default = 2,  // the parameter defaults
    ZipEntry = 3, // an entry of the factory archive
    PackFile = 4  // a file in a pack folder of the system-wide resources folder
};

class Preset : public PresetObject
{
public:
    // A preset file (kind PackFile).
    Preset(const juce::File& file, const juce::String& name, PresetDirectory* folder,
           const std::vector<juce::String>& folderNames, const std::vector<juce::String>& categories);
    // An archive entry (kind ZipEntry).
    Preset(int entryIndex, const juce::String& name, PresetDirectory* folder,
           const std::vector<juce::String>& folderNames, const std::vector<juce::String>& categories);
    // The DEFAULT preset, listed under ALL only and never entered in a folder's list.
    Preset(const juce::ValueTree& defaults, PresetDirectory* allFolder);
    ~Preset() override;

    Preset(const Preset&) = delete;
    Preset& operator=(const Preset&) = delete;

    // A preset of the user's preset folder, listed under ALL and USER.
    static Preset* MakeUserPreset(const juce::File& file, const juce::String& name, PresetDirectory* userFolder,
                                  const std::vector<juce::String>& categories);

    // True appends "FAVOURITES" to directoryNames; false removes every "FAVOURITES".
    void setIsFavorite(bool favorite);
    bool isUser() const { return kind == PresetKind::User; }
    bool isDefault() const { return kind == PresetKind::Default; }

    // Re-reads the categories from the preset's file; archive entries keep theirs.
    void checkCategories(PresetParser* parser);

    // DEFAULT first, then by name (ordinal, code point by code point); of two presets of the
    // same name the factory one comes first.
    bool operator<(const Preset& other) const;
    static bool comparePresets(Preset* a, Preset* b);
    // Same name in the same folder.
    bool operator==(const Preset& other) const;

    PresetKind kind = PresetKind::PackFile;
    PresetDirectory* directory = nullptr;
    bool isFavorite = false;
    // "ALL", the names given at construction, and "FAVOURITES" while a favourite.
    std::vector<juce::String> directoryNames;
    // Lower-case category words, in file order.
    std::vector<juce::String> categories;
    int zipEntryIndex = -1;

private:
    Preset(PresetKind kind, const juce::String& name, PresetDirectory* folder,
           const std::vector<juce::String>& folderNames, const std::vector<juce::String>& categories);
    void registerInFolder();
};
