#include "Processors/AppProperties.h"

#include <cstdlib>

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

juce::File AppProperties::getLegacySettingsFile()
{
    return makeOptions().getDefaultFile();
}

juce::File AppProperties::getSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    // The configuration folder of the XDG base directories; a relative setting is ignored.
    juce::File base;
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome != nullptr && juce::File::isAbsolutePath(configHome))
        base = juce::File(configHome);
    else
        base = juce::File("~/.config");
    return base.getChildFile(folderName).getChildFile(juce::String(applicationName) + fileSuffix);
#else
    return getLegacySettingsFile();
#endif
}

AppProperties::AppProperties()
{
    const auto file = getSettingsFile();
    const auto legacy = getLegacySettingsFile();
    // Settings written where earlier versions kept them move over once.
    if (file != legacy && !file.exists() && legacy.existsAsFile())
        if (file.getParentDirectory().createDirectory().wasOk())
            legacy.copyFileTo(file);

    propertiesFile = std::make_unique<juce::PropertiesFile>(file, makeOptions());
    if (!propertiesFile->isValidFile() && file.exists())
    {
        // A file we cannot read may still matter to someone: it is kept aside, never replaced.
        const auto aside = file.getSiblingFile(file.getFileNameWithoutExtension() + " (unreadable)" + file.getFileExtension())
                               .getNonexistentSibling(false);
        if (!file.moveFileTo(aside))
        {
            // It stays where it is; this instance does not write over it.
            unreadable = true;
            return;
        }
        propertiesFile = std::make_unique<juce::PropertiesFile>(file, makeOptions());
    }
    propertiesFile->setValue(startUpKey, applicationName);
    propertiesFile->saveIfNeeded();
}

AppProperties::~AppProperties() = default;

void AppProperties::saveFavoritePresets(juce::String text)
{
    if (propertiesFile == nullptr || unreadable)
        return;
    propertiesFile->setValue(favoritesKey, text);
    propertiesFile->saveIfNeeded();
}

juce::String AppProperties::retrieveFavoritePresets()
{
    if (propertiesFile == nullptr || unreadable)
        return {};
    propertiesFile->reload();
    return propertiesFile->getValue(favoritesKey, {});
}
