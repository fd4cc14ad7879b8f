#pragma once

#include <memory>
#include <string>

#include <juce_data_structures/juce_data_structures.h>

// The plug-in's settings file, shared by all its instances: the favourite presets and an
// entry written at every start. Message thread only.
class AppProperties
{
public:
    static constexpr const char* applicationName = "VARNIK Quarzel";
    static constexpr const char* folderName = "VARNIK/VARNIK Quarzel";
    static constexpr const char* fileSuffix = ".settings";
    static constexpr const char* startUpKey = "Product";
    static constexpr const char* favoritesKey = "FavoritePresets";

    // Opens (or creates) the file and writes the start-up entry. A file that cannot be read
    // whole (see SettingsFileReader: damaged, too large, not a regular file) is first moved
    // aside (" (unreadable)" before its extension), so nothing of it is lost and nothing of it
    // is written back.
    AppProperties();
    ~AppProperties();

    AppProperties(const AppProperties&) = delete;
    AppProperties& operator=(const AppProperties&) = delete;

    void saveFavoritePresets(juce::String text);
    // Reloads the file first: another instance may have written it since. A file damaged
    // since is moved aside as above and replaced by what this instance holds.
    juce::String retrieveFavoritePresets();

    // Where the file lives for the current user: on Linux in the XDG configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config), elsewhere the framework's place for the options.
    static juce::File getSettingsFile();
    // Where earlier versions kept it on Linux (~/VARNIK/...); read once when the file is new.
    static juce::File getLegacySettingsFile();

private:
    static juce::PropertiesFile::Options makeOptions();
    // Moves `file` to "<name> (unreadable)<extension>" beside it, never over an earlier one.
    static bool setAside(const juce::File& file);

    std::unique_ptr<juce::PropertiesFile> propertiesFile;
    // The file's bytes when they hold exactly the entries in memory (read, and nothing set
    // since); empty when unknown.
    std::string bytesInMemory;
    // The file could not be read nor moved aside: this instance leaves it alone.
    bool unreadable = false;
};
