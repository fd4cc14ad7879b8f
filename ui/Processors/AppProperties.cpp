#include "Processors/AppProperties.h"

juce::PropertiesFile::Options AppProperties::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.folderName = folderName;
    options.filenameSuffix = fileSuffix;
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    return options;
}

juce::File AppProperties::getSettingsFile()
{
    return makeOptions().getDefaultFile();
}

AppProperties::AppProperties() : propertiesFile(std::make_unique<juce::PropertiesFile>(makeOptions()))
{
    propertiesFile->setValue(startUpKey, applicationName);
    propertiesFile->saveIfNeeded();
}

AppProperties::~AppProperties() = default;

void AppProperties::saveFavoritePresets(juce::String text)
{
    if (propertiesFile == nullptr)
        return;
    propertiesFile->setValue(favoritesKey, text);
    propertiesFile->saveIfNeeded();
}

juce::String AppProperties::retrieveFavoritePresets()
{
    if (propertiesFile == nullptr)
        return {};
    propertiesFile->reload();
    return propertiesFile->getValue(favoritesKey, {});
}
