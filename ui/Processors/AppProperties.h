#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <juce_data_structures/juce_data_structures.h>

// The plug-in's settings file, shared by all its instances: the favourite presets and an
// entry written at every start. Message thread only.
//
// Instances in this and other processes write the file in turns: each read-modify-write of it
// holds a record lock on a file beside the settings file and, within this process, a mutex,
// when it can have both within lockWait; otherwise it goes ahead without them. A write goes to
// a temporary file that then replaces the settings file, so a reader sees the old file or the
// new one whole.
class AppProperties
{
public:
    static constexpr const char* applicationName = "VARNIK Quarzel";
    static constexpr const char* folderName = "VARNIK/VARNIK Quarzel";
    static constexpr const char* fileSuffix = ".settings";
    static constexpr const char* startUpKey = "Product";
    static constexpr const char* favoritesKey = "FavoritePresets";
    // The longest wait for the file's lock: ample for another instance's read-modify-write.
    static constexpr std::chrono::milliseconds lockWait{500};

    // Opens (or creates) the file and writes the start-up entry. A file that cannot be read
    // whole (see SettingsFileReader: damaged, too large, not a regular file) is first moved
    // aside (" (unreadable)" before its extension), so nothing of it is lost and nothing of it
    // is written back.
    AppProperties();
    ~AppProperties();

    AppProperties(const AppProperties&) = delete;
    AppProperties& operator=(const AppProperties&) = delete;

    // Writes this instance's changes to the favourites: `text` is its whole list, and what it
    // added and removed since it last read or wrote the file goes into the favourites the
    // file holds now, so favourites other instances saved meanwhile stay. Returns that merged
    // list (`text` itself when this instance leaves the file alone). A file damaged since is
    // moved aside as above and replaced by this instance's entries.
    juce::String saveFavoritePresets(juce::String text);
    // Reloads the file first: another instance may have written it since. A file damaged
    // since is moved aside as above and replaced by what this instance holds.
    juce::String retrieveFavoritePresets();

    // The favourites texts `base` changed into `mine` and, elsewhere, into `theirs`, with
    // both changes: the lines of `mine` except those only `theirs` removed, then the lines
    // only `theirs` added. Lines end at line feeds; the result ends with one when not empty.
    // Without changes on one side, the other side's text as it is.
    static juce::String mergeFavorites(const juce::String& base, const juce::String& mine, const juce::String& theirs);

    // Where the file lives for the current user: on Linux in the XDG configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config), elsewhere the framework's place for the options.
    static juce::File getSettingsFile();
    // Where earlier versions kept it on Linux (~/VARNIK/...); read once when the file is new.
    static juce::File getLegacySettingsFile();

private:
    class FileLock;
    enum class Reload
    {
        current,  // the entries in memory are the file's (and this instance's own beyond them)
        missing,  // no file
        setAside, // damaged, and now moved aside
        unusable, // damaged, and it could not be moved: this instance leaves it alone
    };

    static juce::PropertiesFile::Options makeOptions();
    // Takes the file's entries as they are on disk now (under the file's lock).
    Reload reload();
    // Writes the entries in memory; a failed write is not left for the framework to retry
    // later, outside the lock.
    bool write(bool evenIfUnchanged);
    // Moves `file` to "<name> (unreadable)<extension>" beside it, never over an earlier one.
    static bool setAside(const juce::File& file);

    std::unique_ptr<juce::PropertiesFile> propertiesFile;
    // The file's bytes when they hold exactly the entries in memory (read, and nothing set
    // since); empty when unknown.
    std::string bytesInMemory;
    // The file could not be read nor moved aside: this instance leaves it alone.
    bool unreadable = false;
    // The favourites as last read from or written to the file: what this instance's own
    // changes are measured against.
    juce::String favoritesOnDisk;
};
