#pragma once

#include <memory>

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

    // Opens (or creates) the file and writes the start-up entry.
    AppProperties();
    ~AppProperties();

    AppProperties(const AppProperties&) = delete;
    AppProperties& operator=(const AppProperties&) = delete;

    void saveFavoritePresets(juce::String text);
    // Reloads the file first: another instance may have written it since.
    juce::String retrieveFavoritePresets();

    // Where the file lives for the current user.
    static juce::File getSettingsFile();

private:
    static juce::PropertiesFile::Options makeOptions();

    std::unique_ptr<juce::PropertiesFile> propertiesFile;
};
