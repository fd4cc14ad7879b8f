#include "Processors/AppProperties.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

#include "Processors/SettingsFileReader.h"

// Held around every read-modify-write of the settings file when it can be had within
// lockWait: a plug-in never keeps its host waiting on a file. Without it the file is read,
// merged and written all the same, as it was before there was a lock; the write is atomic, so
// at worst one save misses a change another instance made at that very moment.
class AppProperties::FileLock
{
public:
    explicit FileLock(const juce::File& settings)
    {
        const auto deadline = std::chrono::steady_clock::now() + lockWait;
        inProcess = retryUntil(deadline, [] { return mutex().try_lock() ? Try::done : Try::busy; });
        if (inProcess)
            lockFile(settings.getSiblingFile(settings.getFileName() + ".lock"), deadline);
    }
    ~FileLock()
    {
        // Closing the file releases its lock.
        if (fd >= 0)
            ::close(fd);
        if (inProcess)
            mutex().unlock();
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    enum class Try
    {
        done,
        busy,   // held by someone else: worth another try
        failed, // no other try will do better
    };

    // Tries again after a short pause while the attempt finds the lock busy, until the deadline.
    template <typename Attempt>
    static bool retryUntil(std::chrono::steady_clock::time_point deadline, Attempt attempt)
    {
        for (;;)
        {
            const auto result = attempt();
            if (result != Try::busy)
                return result == Try::done;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5), deadline - now));
        }
    }

    // The lock between processes does not keep instances of one process apart, and closing
    // any handle of its file releases it for the whole process: one holder at a time here.
    static std::mutex& mutex()
    {
        static std::mutex instances;
        return instances;
    }

    // A record lock on a file beside the settings file, so each user and each settings folder
    // has a lock of its own. Any failure but another process holding it (no record locks on
    // this file system, say) ends the try at once.
    void lockFile(const juce::File& file, std::chrono::steady_clock::time_point deadline)
    {
        file.getParentDirectory().createDirectory();
        const int handle = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (handle < 0)
            return;
        struct flock region {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        const bool locked = retryUntil(deadline, [&] {
            if (::fcntl(handle, F_SETLK, &region) == 0)
                return Try::done;
            return errno == EACCES || errno == EAGAIN || errno == EINTR ? Try::busy : Try::failed;
        });
        if (locked)
            fd = handle;
        else
            ::close(handle);
    }

    bool inProcess = false;
    int fd = -1;
};

namespace
{
// The lines of a favourites text without their line feeds; empty lines are left out.
juce::StringArray linesOf(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\n", "");
    lines.removeEmptyStrings(false);
    return lines;
}
} // namespace

juce::String AppProperties::mergeFavorites(const juce::String& base, const juce::String& mine, const juce::String& theirs)
{
    if (theirs == base)
        return mine;
    if (mine == base)
        return theirs;

    const auto baseLines = linesOf(base);
    const auto mineLines = linesOf(mine);
    const auto theirLines = linesOf(theirs);
    const std::unordered_set<juce::String> inBase(baseLines.begin(), baseLines.end());
    const std::unordered_set<juce::String> inTheirs(theirLines.begin(), theirLines.end());

    juce::StringArray merged;
    std::unordered_set<juce::String> taken;
    // Mine, except what they removed.
    for (const auto& line : mineLines)
        if ((inTheirs.count(line) != 0 || inBase.count(line) == 0) && taken.insert(line).second)
            merged.add(line);
    // What they added (what I removed was in the base).
    for (const auto& line : theirLines)
        if (inBase.count(line) == 0 && taken.insert(line).second)
            merged.add(line);
    return merged.isEmpty() ? juce::String() : merged.joinIntoString("\n") + "\n";
}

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
    const FileLock fileLock(file);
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
    favoritesOnDisk = values[favoritesKey];
    propertiesFile->setValue(startUpKey, applicationName);
    if (result == SettingsFileReader::Result::complete && !propertiesFile->needsToBeSaved())
        bytesInMemory = std::move(bytes);
    write(false);
}

AppProperties::~AppProperties() = default;

bool AppProperties::write(bool evenIfUnchanged)
{
    if (!evenIfUnchanged && !propertiesFile->needsToBeSaved())
        return true;
    if (propertiesFile->save())
        return true;
    propertiesFile->setNeedsToBeSaved(false);
    return false;
}

AppProperties::Reload AppProperties::reload()
{
    const auto file = propertiesFile->getFile();
    // Reading the file is cheap; unpacking and taking its entries is not. A file that still
    // holds the bytes whose entries are in memory is not taken again.
    std::string bytes;
    auto result = SettingsFileReader::readBytes(file, bytes);
    if (result == SettingsFileReader::Result::complete && !bytesInMemory.empty() && bytes == bytesInMemory)
        return Reload::current;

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
            favoritesOnDisk = values[favoritesKey];
            return Reload::current;
        }
        case SettingsFileReader::Result::missing:
            return Reload::missing;
        case SettingsFileReader::Result::damaged:
            break;
    }
    // Nothing of a damaged file is taken; it is kept aside.
    if (!setAside(file))
    {
        unreadable = true;
        return Reload::unusable;
    }
    return Reload::setAside;
}

juce::String AppProperties::saveFavoritePresets(juce::String text)
{
    if (propertiesFile == nullptr || unreadable)
        return text;
    const FileLock fileLock(propertiesFile->getFile());
    const auto base = favoritesOnDisk;
    const auto state = reload();
    if (state == Reload::unusable)
        return text;
    // A file gone or set aside holds nobody's changes: this instance's list goes in as it is.
    const auto merged = mergeFavorites(base, text, state == Reload::current ? favoritesOnDisk : base);
    propertiesFile->setValue(favoritesKey, merged);
    if (propertiesFile->needsToBeSaved())
        bytesInMemory.clear();
    if (write(state != Reload::current))
        favoritesOnDisk = merged;
    return merged;
}

juce::String AppProperties::retrieveFavoritePresets()
{
    if (propertiesFile == nullptr || unreadable)
        return {};
    const FileLock fileLock(propertiesFile->getFile());
    switch (reload())
    {
        case Reload::current:
        case Reload::missing:
            break;
        case Reload::setAside:
            // Damaged since we read it: what this instance holds is written anew.
            if (write(true))
                favoritesOnDisk = propertiesFile->getValue(favoritesKey, {});
            break;
        case Reload::unusable:
            return {};
    }
    return propertiesFile->getValue(favoritesKey, {});
}
