#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "Preset/Preset.h"
#include "Preset/PresetDirectory.h"
#include "Preset/PresetManagerDelegate.h"
#include "Preset/PresetParser.h"

class DSPKernel;

// The preset library: factory presets read in place from the archive stored in the program,
// user presets from the user's preset folder, folders, filters and favourites.
//
// Threads: everything runs on the message thread except the background category scan and
// parameterHasChanged (any thread). presetsLock guards `presets` (the list and the lifetime
// of its presets), each preset's categories, directoryNames and isFavorite, and
// currentPreset and selectedPreset; code outside the library that reads them while the scan
// may run holds it too. The library never holds it while it calls the delegate.
class PresetManager
{
public:
    struct PresetsBinData
    {
        const void* data = nullptr;
        int size = 0;
    };

    // One parsed line of the favourites text.
    struct FavoritePresetData
    {
        FavoritePresetData(juce::String directory, juce::String preset);
        juce::String directoryName;
        juce::String presetName;
    };

    // Factory presets from a zip archive in memory (not copied; it must outlive the manager).
    PresetManager(std::string extension, PresetsBinData archive, std::string defaultPresetName, PresetParser* parser);
    // Factory presets from the system-wide resources folder.
    PresetManager(std::string extension, std::string defaultPresetName, PresetParser* parser);
    // No factory presets, no extension, no default preset.
    PresetManager();
    // Stops the scan (waiting for the preset it is reading), then deletes everything.
    virtual ~PresetManager();

    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    // Loading (message thread).
    // Loads a preset over the defaults through the delegate. False for null and for the
    // current preset (never reloaded, even while modified).
    virtual bool setPreset(Preset* preset);
    // The first preset named `name` (any case): loads it, or with load false only makes it
    // current and selected. False when there is none.
    bool setPreset(juce::String name, bool load);

    virtual void initKernel(DSPKernel* kernel);
    virtual void onPresetLoading(Preset* preset, PresetParser::PresetData data);
    virtual void retrieveExtraFactoryResources();
    virtual void retrieveExtraUserResources();

    // Start-up: index the factory presets, read the user presets, load the default preset,
    // start the background category scan.
    void init(PresetManagerDelegate* delegate, DSPKernel* kernel, juce::ValueTree defaults);
    // Starts reading the factory archive (folders, categories, pack descriptions and pictures)
    // on worker threads, so the owner can build other things meanwhile; init adds what was
    // read. Call at most once, before init; without it init reads the archive itself.
    void startReadingFactoryArchive();
    void retrieveFactoryPresetsFromBinData();
    void retrieveFactoryPresetsFromResourcesDir();
    void retrievePresetFromZipEntry(int index, PresetDirectory* folder, juce::String name, juce::ZipFile* zip);
    void retrievePresetFromFile(juce::File file, PresetDirectory* folder);
    void sortPresetsAfterRetrieving();
    // Re-reads the user preset folder and the legacy folder; after every save and delete too.
    void retrieveUserPresets();
    void createUserPresetFromFile(juce::File file, juce::String name);
    juce::Image drawUserImage();

    // Saving and deleting (message thread).
    // Writes the current state as a user preset. An existing user preset of that name (any
    // case) is overwritten in its own file; the write goes to a temporary file that replaces
    // the target only when complete. False for a refused name or a failed write.
    bool savePresetAs(juce::String name, std::vector<juce::String> categories);
    // Where savePresetAs writes `name`; empty when the name is refused or the user preset
    // folder is unavailable. Creates nothing.
    juce::String createPresetFile(juce::String name);
    // The listed user preset read from the file at `path`, or null.
    Preset* findUserPresetByFile(const juce::String& path);
    // selectedPreset, read under presetsLock.
    Preset* getSelectedPreset();
    // Deletes the legacy folder's presets of that name (any case).
    void removeFileFromLegacyLocationIfNeeded(juce::String name);
    // Deletes the file a user preset was read from. False when it is not a user preset, its
    // file is gone or cannot be deleted.
    bool deletePreset(Preset* preset);
    void getExtraStateInformation(juce::ValueTree* hostState);
    void setExtraStateInformation(juce::XmlElement* hostStateXml);

    // A name a user may give a preset: not empty, not "." or "..", no '/', '\\', '"' or
    // control character, not starting with '~', at most 200 bytes of UTF-8.
    static bool isAcceptablePresetName(const juce::String& name);

    // Filtering, favourites and flags.
    // The presets of selectedDirectory (ALL when null) that carry one of selectedCategories
    // (when any) and whose name contains searchText (when any, ignoring case).
    std::vector<Preset*> filterPresets();
    void saveFavoritePresets();
    void retrieveFavoritePresets(juce::String text);
    // The one deferred re-sort after start-up, from the owner's timer.
    void sortPresets();
    // Any thread: marks the current preset modified.
    void parameterHasChanged();

    std::atomic<bool> presetModified{false};
    std::atomic<bool> presetNameNeedsUpdate{true};
    std::atomic<bool> presetsListNeedsUpdate{false};
    std::atomic<bool> presetsNeedSorting{true};

    juce::String restoredPresetName;
    PresetDirectory* userDirectory = nullptr;
    std::vector<PresetDirectory*> directories;
    std::vector<Preset*> presets;
    std::vector<juce::String> selectedCategories;
    juce::String searchText;
    PresetDirectory* selectedDirectory = nullptr;
    Preset* currentPreset = nullptr;
    Preset* selectedPreset = nullptr;
    PresetParser* parser = nullptr;
    std::atomic<bool> keepRunning{true};
    // PresetKind::ZipEntry, PresetKind::PackFile, or 0 for no factory presets.
    int factoryKind = 0;
    PresetManagerDelegate* delegate = nullptr;
    juce::ValueTree defaultState;
    std::string extension;
    std::string defaultPresetName;
    PresetsBinData presetsBinData;
    // The archive read in place: each entry is read through a stream of its own over
    // presetsBinData, so start-up can read entries on several threads.
    std::unique_ptr<juce::ZipFile> archive;
    std::vector<std::future<void>> scanTasks;
    // The background scan's rest after each preset, so that it stays light; set before init.
    std::chrono::milliseconds scanPause{4};
    std::recursive_mutex presetsLock;
    // Lines of the last favourites text read that name no listed preset; saved again with the
    // favourites, so a preset missing for a while keeps its star. Guarded by presetsLock.
    juce::StringArray unresolvedFavorites;

private:
    // What the archive holds, read without touching the library's lists: pack folders in
    // stored order and, per entry of interest, what was read from it.
    struct ArchiveEntry
    {
        enum Kind { PresetEntry, Description, Picture } kind;
        int index;
        PresetDirectory* folder;
        juce::String name;
        std::vector<juce::String> categories;
        PackInfo info;
        juce::Image image;
    };
    struct ArchiveContents
    {
        std::vector<std::unique_ptr<PresetDirectory>> folders;
        std::vector<ArchiveEntry> entries;
    };

    PresetManager(std::string extension, std::string defaultPresetName, PresetParser* parser, int factoryKind);
    void openArchive();
    // Any thread: uses only the archive, the parser and the extension.
    ArchiveContents readArchive();
    // Appends the folders and presets read, in stored order.
    void addArchiveContents(ArchiveContents contents);
    // The archive being read by startReadingFactoryArchive, until init takes it.
    std::future<ArchiveContents> archiveReading;
    void scanCategories();
    // One line of the favourites text, without its line feed.
    static juce::String favoriteLine(const juce::String& directoryName, const juce::String& presetName);
    void addZipPreset(int index, PresetDirectory* folder, const juce::String& name, std::vector<juce::String> categories);
    void addUserPreset(const juce::File& file, const juce::String& name, std::vector<juce::String> categories);
    std::vector<juce::String> categoriesOfFile(const juce::File& file);
    // The user preset listed under `upperName`, or null.
    Preset* findUserPreset(const juce::String& upperName);
    juce::File userPresetFile(const juce::File& folder, const juce::String& fileName) const;
    static bool writeAtomically(const juce::XmlElement& document, const juce::File& target);
};
