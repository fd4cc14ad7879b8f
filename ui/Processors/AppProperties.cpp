#include "Processors/AppProperties.h"

#include <cstdlib>

#include "Processors/SettingsFileReader.h"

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

bool AppProperties::setAside(const juce::File& file)
{
    const auto aside = file.getSiblingFile(file.getFileNameWithoutExtension() + " (unreadable)" + file.getFileExtension())
                           .getNonexistentSibling(false);
    return file.moveFileTo(aside);
}

AppProperties::AppProperties()
{
    const auto file = getSettingsFile();
    const auto legacy = getLegacySettingsFile();
    juce::StringPairArray values;
    // Settings written where earlier versions kept them move over once, when they read whole.
    if (file != legacy && !file.exists() && SettingsFileReader::read(legacy, values) == SettingsFileReader::Result::complete)
        if (file.getParentDirectory().createDirectory().wasOk())
            legacy.copyFileTo(file);

    values.clear();
    std::string bytes;
    auto result = SettingsFileReader::readBytes(file, bytes);
    if (result == SettingsFileReader::Result::complete)
        result = SettingsFileReader::parse(bytes, values);
    if (result == SettingsFileReader::Result::damaged && !setAside(file))
    {
        // It stays where it is; this instance neither reads nor writes it.
        unreadable = true;
        return;
    }
    propertiesFile = std::make_unique<juce::PropertiesFile>(file, makeOptions());
    {
        // Exactly what was checked, whatever the framework's own read found.
        const juce::ScopedLock lock(propertiesFile->getLock());
        propertiesFile->getAllProperties() = values;
    }
    propertiesFile->setValue(startUpKey, applicationName);
    if (result == SettingsFileReader::Result::complete && !propertiesFile->needsToBeSaved())
        bytesInMemory = std::move(bytes);
    propertiesFile->saveIfNeeded();
}

AppProperties::~AppProperties() = default;

void AppProperties::saveFavoritePresets(juce::String text)
{
    if (propertiesFile == nullptr || unreadable)
        return;
    propertiesFile->setValue(favoritesKey, text);
    bytesInMemory.clear();
    propertiesFile->saveIfNeeded();
}

juce::String AppProperties::retrieveFavoritePresets()
{
    if (propertiesFile == nullptr || unreadable)
        return {};
    const auto file = propertiesFile->getFile();
    // Reading the file is cheap; unpacking and taking its entries is not. A file that still
    // holds the bytes whose entries are in memory is not taken again.
    std::string bytes;
    auto result = SettingsFileReader::readBytes(file, bytes);
    if (result == SettingsFileReader::Result::complete && !bytesInMemory.empty() && bytes == bytesInMemory)
        return propertiesFile->getValue(favoritesKey, {});

    juce::StringPairArray values;
    if (result == SettingsFileReader::Result::complete)
        result = SettingsFileReader::parse(bytes, values);
    bytesInMemory.clear();
    switch (result)
    {
        case SettingsFileReader::Result::complete:
        {
            // As the framework reloads: entries of the file replace those in memory.
            const juce::ScopedLock lock(propertiesFile->getLock());
            for (int i = 0; i < values.size(); ++i)
                propertiesFile->getAllProperties().set(values.getAllKeys()[i], values.getAllValues()[i]);
            // Entries this instance holds beyond the file's keep it from standing for memory.
            if (propertiesFile->getAllProperties() == values)
                bytesInMemory = std::move(bytes);
            break;
        }
        case SettingsFileReader::Result::missing:
            break;
        case SettingsFileReader::Result::damaged:
            // Damaged since we read it: kept aside, and what this instance holds is written
            // anew; nothing of the damaged file is taken.
            if (!setAside(file))
            {
                unreadable = true;
                return {};
            }
            propertiesFile->save();
            break;
    }
    return propertiesFile->getValue(favoritesKey, {});
}
