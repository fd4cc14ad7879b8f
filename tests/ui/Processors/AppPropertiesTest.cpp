/*
 * Exercises the settings store that keeps a start-up entry and the favourites text: where its file
 * lives, how changes from several instances are merged, and what becomes of damaged, odd or locked
 * files. Tests that touch the disk create a TemporaryHome first, so that the settings path lies
 * below a private folder. Helpers build the file's bytes by hand to damage them precisely, and
 * results are read back with the framework's own class. Later tests let several instances,
 * processors and child processes work on one file.
 */
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProcessorTestSupport.h"
#include "Processors/AppProperties.h"
#include "Processors/SettingsFileReader.h"

using namespace quarzel::test;

namespace
{
// Reads the file with the framework and not with the code under test, so a mistake shared by its
// reading and writing would still show. Nothing is changed here, so the reader has nothing to save
// when it goes.
juce::StringPairArray storedValues(const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    juce::PropertiesFile reader(file, options);
    return reader.getAllProperties();
}

TEST(AppProperties, FirstStartWritesOnlyTheStartUpEntry)
{
    TemporaryHome home;
    const auto file = AppProperties::getSettingsFile();
    EXPECT_TRUE(file.isAChildOf(home.root)) << file.getFullPathName();
    // Asking for the path creates nothing; constructing AppProperties below does.
    EXPECT_FALSE(file.exists());

    AppProperties properties;
    ASSERT_TRUE(file.existsAsFile());
    const auto values = storedValues(file);
    // Exactly one entry: an instance without favourites stores no empty favourites value.
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[AppProperties::startUpKey], "VARNIK Quarzel");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "");
}

TEST(AppProperties, FavouritesRoundTripBetweenInstances)
{
    TemporaryHome home;
    // Both stay open on the same file throughout, so `b` has to notice each save made by `a`.
    AppProperties a;
    AppProperties b;
    // Each favourite is one line of folder, slash and preset name. The list covers one line,
    // several, non-ASCII names and a text of 5000 times 7, that is 35000 characters.
    const std::vector<juce::String> texts = {
        "VARNIK ESSENTIALS/ELECTRICITY\n",
        "USER/MY PRESET\nBASSES/SUB ONE\n",
        juce::String(juce::CharPointer_UTF8("USER/\xc3\x89T\xc3\x89 \xe2\x99\xab\n")),
        juce::String::repeatedString("USER/X\n", 5000),
    };
    for (const auto& text : texts)
    {
        a.saveFavoritePresets(text);
        EXPECT_EQ(a.retrieveFavoritePresets(), text);
        EXPECT_EQ(b.retrieveFavoritePresets(), text);
    }
    // `b` has just read the long text, so saving nothing removes lines it knew, and `a` must see
    // them gone.
    b.saveFavoritePresets("");
    EXPECT_EQ(a.retrieveFavoritePresets(), "");
}

TEST(AppProperties, UnreadableFileReadsAsNoFavourites)
{
    TemporaryHome home;
    const auto file = AppProperties::getSettingsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("not a settings file \x01\x02"));
    AppProperties properties;
    EXPECT_EQ(properties.retrieveFavoritePresets(), "");
    // The unreadable start does not disable the instance: it can save and read as usual
    // afterwards.
    properties.saveFavoritePresets("USER/A\n");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/A\n");
}

// Returns the state of the first listed preset with this name. An absent preset is reported as a
// failure, because the returned false alone would satisfy an EXPECT_FALSE.
bool isFavourite(KivoProcessor& processor, const juce::String& name)
{
    auto* library = processor.presetManager;
    // Held for the whole walk over the list and released on each return.
    std::lock_guard<std::recursive_mutex> lock(library->presetsLock);
    for (auto* preset : library->presets)
        if (preset->name == name)
            return preset->isFavorite;
    ADD_FAILURE() << "no preset " << name;
    return false;
}

TEST(AppProperties, FavouritesWrittenByOneInstanceAreReadByAnother)
{
    TemporaryHome home;
    auto a = makeProcessor(new RecordingKernel());
    {
        // The inner block ends the lock before the favourites are saved below.
        std::lock_guard<std::recursive_mutex> lock(a->presetManager->presetsLock);
        for (auto* preset : a->presetManager->presets)
            if (preset->name == "ZEN ARP")
                preset->setIsFavorite(true);
    }
    a->presetManager->saveFavoritePresets();

    // Created after the save, so it starts with the star that `a` wrote.
    auto b = makeProcessor(new RecordingKernel());
    EXPECT_TRUE(isFavourite(*b, "ZEN ARP"));
    EXPECT_FALSE(isFavourite(*b, "SUB ONE"));

    // The processor saves its favourites when it closes, too.
    {
        std::lock_guard<std::recursive_mutex> lock(b->presetManager->presetsLock);
        for (auto* preset : b->presetManager->presets)
            if (preset->name == "SUB ONE")
                preset->setIsFavorite(true);
    }
    // Destroying the processor is the save under test. `a` then has to ask for the stored text, as
    // its own presets still carry the older state.
    b.reset();
    a->retrieveFavoritePresets();
    EXPECT_TRUE(isFavourite(*a, "SUB ONE"));
    // The star that `b` read at its start is still in the file after `b` saved on closing.
    EXPECT_TRUE(isFavourite(*a, "ZEN ARP"));
}

TEST(AppProperties, HostileFavouritesTextOnlyMarksWhatItNames)
{
    TemporaryHome home;
    {
        // This instance is gone before the processor starts, so the text reaches the processor
        // through the file.
        AppProperties properties;
        juce::String text;
        // One line names a preset of the library. The others are shaped like a path, have a folder
        // name of 100000 characters, hold control characters, or carry no slash, two slashes or a
        // slash alone.
        text << "../../etc/passwd\n"
             << "VARNIK SIGNATURE/ZEN ARP\n"
             << juce::String::repeatedString("A", 100000) << "/" << "B\n"
             << "\x01\x02/\x7f\n"
             << "no slash at all\n"
             << "a/b/c\n"
             << "/\n";
        properties.saveFavoritePresets(text);
    }
    auto processor = makeProcessor(new RecordingKernel());
    std::lock_guard<std::recursive_mutex> lock(processor->presetManager->presetsLock);
    // Looks at each listed preset, so a star set by mistake on another one fails too.
    for (auto* preset : processor->presetManager->presets)
        EXPECT_EQ(preset->isFavorite, preset->name == "ZEN ARP") << preset->name;
}
} // namespace

namespace
{
// Restores one environment variable when it goes.
class ScopedVariable
{
public:
    // A null `value` removes the variable for the lifetime of the object; an empty string sets it
    // to empty. The two are separate cases below.
    ScopedVariable(const char* variable, const char* value) : name(variable)
    {
        // The old value is copied into a std::string before the change, since the pointer from
        // getenv may not survive setenv.
        if (const char* old = std::getenv(name))
            saved = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // An empty `saved` means the variable did not exist, so it is removed again and not left
        // behind as an empty one.
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // Holds the pointer only, so the name must outlive the object. The callers pass literals.
    const char* name;
    std::optional<std::string> saved;
};

// Stores the favourites alone, without a start-up entry, in the compressed form. ASSERT_TRUE
// leaves only this helper when saving fails; the calling test goes on with the failure recorded.
void writeSettings(const juce::File& file, const juce::String& favourites)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    juce::PropertiesFile writer(file, options);
    writer.setValue(AppProperties::favoritesKey, favourites);
    ASSERT_TRUE(writer.save());
}
} // namespace

TEST(AppProperties, SettingsLiveInTheConfigurationFolder)
{
    TemporaryHome home;
    const auto inFolder = [](const juce::File& base) {
        return base.getChildFile("VARNIK/VARNIK Quarzel/VARNIK Quarzel.settings");
    };
    // Without XDG_CONFIG_HOME the file belongs below .config in the home folder.
    EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile(".config")));
    {
        // An absolute folder takes the place of .config. The string behind toRawUTF8 is a
        // temporary, which is enough because setenv copies the value before this statement ends.
        ScopedVariable config("XDG_CONFIG_HOME", home.root.getChildFile("elsewhere").getFullPathName().toRawUTF8());
        EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile("elsewhere")));
    }
    // An unset, an empty and a relative value all fall back to .config. The cast gives the list's
    // first element the type of the others, without which the loop would not compile.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"})
    {
        ScopedVariable config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile(".config")));
    }
    EXPECT_EQ(AppProperties::getLegacySettingsFile(), home.root.getChildFile("VARNIK/VARNIK Quarzel/VARNIK Quarzel.settings"));

    AppProperties properties;
    EXPECT_TRUE(AppProperties::getSettingsFile().existsAsFile());
    // The old location sits directly in the home folder, and starting an instance does not create
    // it.
    EXPECT_FALSE(home.root.getChildFile("VARNIK").exists());
}

TEST(AppProperties, TheOldFileIsReadOnce)
{
    TemporaryHome home;
    const auto legacy = AppProperties::getLegacySettingsFile();
    ASSERT_TRUE(legacy.getParentDirectory().createDirectory());
    // No file exists at the current location yet, so the first instance takes its favourites from
    // this one.
    writeSettings(legacy, "USER/FROM BEFORE\n");
    {
        AppProperties properties;
        EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/FROM BEFORE\n");
        properties.saveFavoritePresets("USER/NEW\n");
    }
    // The old file is left in place after its content was taken over.
    EXPECT_TRUE(legacy.existsAsFile());
    // Changed after the new file exists: the next instance must go by the new file and ignore this
    // one.
    writeSettings(legacy, "USER/CHANGED LATER\n");
    AppProperties properties;
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/NEW\n");
}

TEST(AppProperties, AnUnreadableFileIsKeptAside)
{
    TemporaryHome home;
    const auto file = AppProperties::getSettingsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    const juce::String junk = "not a settings file \x01\x02";
    ASSERT_TRUE(file.replaceWithText(junk));
    {
        AppProperties properties;
        properties.saveFavoritePresets("USER/A\n");
    }
    // The name under which the store keeps what it could not read, next to the settings file.
    const auto aside = file.getSiblingFile("VARNIK Quarzel (unreadable).settings");
    ASSERT_TRUE(aside.existsAsFile());
    EXPECT_EQ(aside.loadFileAsString(), junk);
    EXPECT_EQ(storedValues(file)[AppProperties::favoritesKey], "USER/A\n");

    // A second unreadable file does not replace the first one kept aside.
    ASSERT_TRUE(file.replaceWithText("more junk"));
    // Constructing the instance is enough to set the second file aside; no save is needed.
    AppProperties again;
    EXPECT_EQ(aside.loadFileAsString(), junk);
    // The first file keeps its name and the second gets a different one that still contains
    // "unreadable", hence two matches.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*unreadable*"), 2);
}

TEST(AppProperties, FavouritesOfAbsentPresetsSurviveARestart)
{
    TemporaryHome home;
    // Only ZEN ARP is in the library. The other two lines name presets that the processor cannot
    // match.
    const juce::String text = "GONE PACK/GONE PRESET\nVARNIK SIGNATURE/ZEN ARP\nUSER/ON ANOTHER DISK\n";
    AppProperties().saveFavoritePresets(text);

    auto processor = makeProcessor(new RecordingKernel());
    EXPECT_TRUE(isFavourite(*processor, "ZEN ARP"));
    // Closing saves. If the processor wrote only the presets it has listed, the two unmatched
    // lines would be lost here.
    processor.reset();

    const auto stored = AppProperties().retrieveFavoritePresets();
    juce::StringArray lines;
    lines.addLines(stored);
    lines.removeEmptyStrings();
    // Sorted because the order of the stored lines is not what is being tested.
    lines.sort(false);
    EXPECT_EQ(lines.joinIntoString("|"), "GONE PACK/GONE PRESET|USER/ON ANOTHER DISK|VARNIK SIGNATURE/ZEN ARP");
}

namespace
{
// A properties file's content as the framework writes it: an entry count, then each key and
// value as zero-terminated UTF-8.
juce::MemoryBlock settingsContent(int count, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // `count` is passed separately from the entries so that a test can announce more than it
    // stores, such as 3 with 2 entries following.
    juce::MemoryOutputStream out;
    out.writeInt(count);
    for (const auto& [key, value] : entries)
    {
        out.writeString(key);
        out.writeString(value);
    }
    return out.getMemoryBlock();
}

// The compressed file around `content`: "CPRP", then the zlib stream.
juce::MemoryBlock packedSettings(const juce::MemoryBlock& content)
{
    juce::MemoryOutputStream out;
    out.write("CPRP", 4);
    {
        // The block matters: the compressor writes the end of its stream when it is destroyed,
        // which has to happen before the bytes are taken below.
        juce::GZIPCompressorOutputStream zipped(out, 9);
        zipped.write(content.getData(), content.getSize());
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock slice(const juce::MemoryBlock& bytes, size_t size)
{
    // A size beyond the end gives the whole block, so the result can be no longer than the input.
    return juce::MemoryBlock(bytes.getData(), std::min(size, bytes.getSize()));
}

juce::File asideFile()
{
    return AppProperties::getSettingsFile().getSiblingFile("VARNIK Quarzel (unreadable).settings");
}

// Runs `start`; if it has not ended after 20 s, every open of `pipe` that waits for a writer
// is given one, so a test that would hang fails instead.
bool endsWithoutWaitingOn(const juce::File& pipe, const std::function<void()>& start)
{
    // Fulfilled once `start` has returned; the watchdog learns from it that it can stop.
    std::promise<void> done;
    auto finished = done.get_future();
    // A plain bool is enough: the watchdog writes it, and it is read only after join().
    bool blocked = false;
    std::thread watchdog([&] {
        if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return;
        // Noted before the waiting reader is released, so the result is false even though `start`
        // ends in the end.
        blocked = true;
        // Succeeds only while a reader waits in open().
        while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (const int fd = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    });
    // Runs on the calling thread, while the watchdog stands by on its own.
    start();
    done.set_value();
    watchdog.join();
    return !blocked;
}
} // namespace

TEST(AppProperties, AFileThatDoesNotReadWholeIsKeptAsideAndNothingOfItWrittenBack)
{
    juce::String favourites;
    for (int i = 0; i < 3000; ++i)
        favourites << "PACK " << (i % 11) << "/PRESET " << i << "\n";
    const std::vector<std::pair<juce::String, juce::String>> entries = {{AppProperties::startUpKey, "VARNIK Quarzel"},
                                                                       {AppProperties::favoritesKey, favourites}};
    const auto good = packedSettings(settingsContent(2, entries));
    auto flipped = good;
    // XOR with a non-zero value is certain to change the byte, whatever it was.
    flipped[good.getSize() / 2] ^= 0x55;
    auto withJunk = good;
    withJunk.append("junk", 4);
    auto lastStringCut = settingsContent(2, entries);
    // Takes away the last string's terminating zero. The content is compressed after that, so the
    // packed stream is intact and only a check of the content can notice.
    lastStringCut.setSize(lastStringCut.getSize() - 1);
    // The uncompressed form: "PROP" followed by the content as it is.
    const auto plain = [](const juce::MemoryBlock& content) {
        juce::MemoryBlock file("PROP", 4);
        file.append(content.getData(), content.getSize());
        return file;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // "checksum missing" drops the last four bytes, where a zlib stream keeps the checksum of its
    // data. The favourites could still be unpacked in full then, yet the file has to count as
    // damaged.
    const Case cases[] = {
        {"cut in the middle", slice(good, good.getSize() / 2)},
        {"last byte missing", slice(good, good.getSize() - 1)},
        {"checksum missing", slice(good, good.getSize() - 4)},
        {"a byte changed", flipped},
        {"bytes after the end", withJunk},
        {"more entries announced than stored", packedSettings(settingsContent(3, entries))},
        {"last value cut", packedSettings(lastStringCut)},
        {"uncompressed, cut", slice(plain(settingsContent(2, entries)), 4000)},
        {"header only", slice(good, 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto file = AppProperties::getSettingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        // Lines that could have been recovered from the damaged file are not reported either.
        EXPECT_TRUE(AppProperties().retrieveFavoritePresets().isEmpty());
        juce::MemoryBlock kept;
        EXPECT_TRUE(asideFile().loadFileAsData(kept));
        // What is set aside equals the damaged file byte for byte.
        EXPECT_TRUE(kept == c.bytes);
        const auto stored = storedValues(file);
        // The new file starts over with the start-up entry alone, so no partial favourites were
        // written into it.
        EXPECT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[AppProperties::startUpKey], "VARNIK Quarzel");
    }

    // The same file whole reads whole, in either form.
    for (const auto& bytes : {good, plain(settingsContent(2, entries))})
    {
        TemporaryHome home;
        const auto file = AppProperties::getSettingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        EXPECT_TRUE(AppProperties().retrieveFavoritePresets() == favourites);
        // A file that reads whole must not be set aside, whether compressed or not.
        EXPECT_FALSE(asideFile().exists());
    }
}

TEST(AppProperties, AFileDamagedWhileInUseIsKeptAsideAndReplacedByWhatTheInstanceHolds)
{
    TemporaryHome home;
    AppProperties properties;
    properties.saveFavoritePresets("USER/MINE\n");

    // Another program leaves a file cut short, of favourites this instance never saw.
    juce::String others;
    for (int i = 0; i < 3000; ++i)
        others << "USER/OTHER " << i << "\n";
    const auto whole = packedSettings(settingsContent(2, {{AppProperties::startUpKey, "VARNIK Quarzel"}, {AppProperties::favoritesKey, others}}));
    // Two thirds of the file keep the header and part of the stream but not its end.
    const auto cut = slice(whole, whole.getSize() * 2 / 3);
    const auto file = AppProperties::getSettingsFile();
    ASSERT_TRUE(file.replaceWithData(cut.getData(), cut.getSize()));

    // The instance falls back on the text it holds in memory and reports none of the damaged
    // file's lines.
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/MINE\n");
    juce::MemoryBlock kept;
    EXPECT_TRUE(asideFile().loadFileAsData(kept));
    EXPECT_TRUE(kept == cut);
    // No save was called since the damage: reading the favourites set the file aside and wrote a
    // new one.
    EXPECT_EQ(storedValues(file)[AppProperties::favoritesKey], "USER/MINE\n");
}

TEST(AppProperties, WhatIsNoSettingsFileIsSetAsideUnread)
{
    struct Case
    {
        const char* name;
        // `make` puts something at the settings path, and `isWhatWasMade` is then asked about the
        // path aside, to show that the same thing was moved there.
        std::function<void(const juce::File&)> make;
        std::function<bool(const juce::File&)> isWhatWasMade;
    };
    const auto isPipe = [](const juce::File& f) {
        struct stat info {};
        // lstat looks at the entry without opening it, so this check cannot block on a pipe that
        // has no writer.
        return ::lstat(f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO(info.st_mode);
    };
    const Case cases[] = {
        {"a pipe", [](const juce::File& f) { ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0); }, isPipe},
        {"a folder", [](const juce::File& f) { ASSERT_TRUE(f.createDirectory()); }, [](const juce::File& f) { return f.isDirectory(); }},
        {"a file larger than any settings",
         [](const juce::File& f) {
             juce::PropertiesFile::Options options;
             options.storageFormat = juce::PropertiesFile::storeAsBinary;
             juce::PropertiesFile writer(f, options);
             // Stored uncompressed, so the value alone has maxFileBytes characters and the header
             // and key push the file over the limit.
             writer.setValue(AppProperties::favoritesKey, juce::String::repeatedString("A", static_cast<int>(SettingsFileReader::maxFileBytes)));
             ASSERT_TRUE(writer.save());
         },
         [](const juce::File& f) { return f.getSize() > SettingsFileReader::maxFileBytes; }},
        {"more entries than any settings",
         [](const juce::File& f) {
             std::vector<std::pair<juce::String, juce::String>> entries;
             // The announced count is the true one here and the file is well formed; the number of
             // entries is what rules it out.
             for (int i = 0; i < 20000; ++i)
                 entries.emplace_back("key " + juce::String(i), "value");
             const auto bytes = packedSettings(settingsContent(static_cast<int>(entries.size()), entries));
             ASSERT_TRUE(f.replaceWithData(bytes.getData(), bytes.getSize()));
         },
         [](const juce::File& f) { return f.existsAsFile(); }},
        {"a small file that unpacks to more than any settings",
         [](const juce::File& f) {
             // One repeated letter compresses very well: the file stays under 100000 bytes while
             // its content exceeds maxContentBytes.
             writeSettings(f, juce::String::repeatedString("A", static_cast<int>(SettingsFileReader::maxContentBytes)));
         },
         [](const juce::File& f) { return f.getSize() < 100000; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto file = AppProperties::getSettingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        c.make(file);
        // A start value that cannot come from the store, so the comparison with "" also shows that
        // the callback assigned its result.
        juce::String favourites = "not read";
        EXPECT_TRUE(endsWithoutWaitingOn(file, [&] { favourites = AppProperties().retrieveFavoritePresets(); }));
        EXPECT_EQ(favourites, "");
        EXPECT_TRUE(c.isWhatWasMade(asideFile()));
        // existsAsFile() asks only for something that is not a folder, which a pipe would satisfy,
        // hence the second condition.
        EXPECT_TRUE(file.existsAsFile() && !isPipe(file));
        EXPECT_EQ(storedValues(file).size(), 1);
    }

    // Where earlier versions kept the file, a pipe is left alone and not waited on.
    TemporaryHome home;
    const auto legacy = AppProperties::getLegacySettingsFile();
    ASSERT_TRUE(legacy.getParentDirectory().createDirectory());
    ASSERT_EQ(::mkfifo(legacy.getFullPathName().toRawUTF8(), 0600), 0);
    // Constructing the instance and saving are both covered by the time limit.
    EXPECT_TRUE(endsWithoutWaitingOn(legacy, [] { AppProperties().saveFavoritePresets("USER/A\n"); }));
    EXPECT_TRUE(isPipe(legacy));
    EXPECT_EQ(storedValues(AppProperties::getSettingsFile())[AppProperties::favoritesKey], "USER/A\n");
}

TEST(AppProperties, EveryChangeOfTheFileIsSeenWhateverItsSize)
{
    TemporaryHome home;
    const auto file = AppProperties::getSettingsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // Uncompressed, so that texts of one length give files of one length; written in place, as
    // another program may, so that only the bytes tell the files apart.
    const auto writeInPlace = [&](const juce::String& favourites) {
        juce::MemoryBlock bytes("PROP", 4);
        const auto content = settingsContent(2, {{AppProperties::startUpKey, "VARNIK Quarzel"}, {AppProperties::favoritesKey, favourites}});
        bytes.append(content.getData(), content.getSize());
        // Opening an existing file this way positions the stream at its end, so it is moved to the
        // start and the file truncated before writing.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(out.setPosition(0));
        ASSERT_TRUE(out.truncate().wasOk());
        ASSERT_TRUE(out.write(bytes.getData(), bytes.getSize()));
    };
    writeInPlace("USER/AAAA\n");
    AppProperties properties;
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/AAAA\n");
    const auto size = file.getSize();

    writeInPlace("USER/BBBB\n");
    // Confirms the setup: the two texts have equal length, so a comparison of file sizes would
    // miss this change.
    EXPECT_EQ(file.getSize(), size);
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/BBBB\n");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/BBBB\n");

    // After a save of this instance, the file it read before is read again as it is.
    properties.saveFavoritePresets("USER/CCCC\n");
    // These are the bytes the instance read before its own save. If it compared the file only with
    // what it last read, it would take it for unchanged and answer with USER/CCCC.
    writeInPlace("USER/BBBB\n");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/BBBB\n");
}

namespace
{
// A favourites text's lines, sorted, joined by "|".
juce::String sortedLines(const juce::String& text)
{
    juce::StringArray lines;
    // Splits at line feeds only, so a carriage return stays part of its line.
    lines.addTokens(text, "\n", "");
    lines.removeEmptyStrings();
    lines.sort(false);
    return lines.joinIntoString("|");
}

juce::String storedFavourites()
{
    // Taken from the disk, so it shows what was written and not what an instance holds in memory.
    return storedValues(AppProperties::getSettingsFile())[AppProperties::favoritesKey];
}
} // namespace

TEST(AppProperties, ChangesOnBothSidesAreMerged)
{
    struct Case
    {
        const char* name;
        // `base` is the text both sides started from, `mine` and `theirs` what each made of it.
        juce::String base, mine, theirs, merged;
    };
    const Case cases[] = {
        {"nothing changed elsewhere: mine as it is", "A/1\n", "B/2\nB/2\nA/1\n", "A/1\n", "B/2\nB/2\nA/1\n"},
        {"nothing changed here: theirs as it is", "A/1\n", "A/1\n", "C/3\nA/1\n", "C/3\nA/1\n"},
        {"both added", "A/1\n", "A/1\nB/2\n", "A/1\nC/3\n", "A/1\nB/2\nC/3\n"},
        {"both added the same", "", "B/2\n", "C/3\nB/2\n", "B/2\nC/3\n"},
        {"they removed, I added", "A/1\nB/2\n", "A/1\nB/2\nC/3\n", "A/1\n", "A/1\nC/3\n"},
        {"I removed, they added", "A/1\nB/2\n", "B/2\n", "A/1\nB/2\nD/4\n", "B/2\nD/4\n"},
        {"both removed everything", "A/1\nB/2\n", "B/2\n", "A/1\n", ""},
        {"lines of any form", "A/1\n", "A/1\nX/Y\r\n", "A/1\nno slash\nZ/W", "A/1\nX/Y\r\nno slash\nZ/W\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppProperties::mergeFavorites(c.base, c.mine, c.theirs), c.merged) << c.name;
}

TEST(AppProperties, ASaveKeepsWhatAnotherInstanceSavedSinceItRead)
{
    TemporaryHome home;
    AppProperties a;
    AppProperties b;
    // Both browsers open on no favourites.
    ASSERT_EQ(a.retrieveFavoritePresets(), "");
    // Each instance now has the empty text as its base, so what either saves next counts as an
    // addition.
    ASSERT_EQ(b.retrieveFavoritePresets(), "");

    a.saveFavoritePresets("VARNIK SIGNATURE/ZEN ARP\n");
    // B has not read A's star, and stars one of its own.
    b.saveFavoritePresets("BASSES/SUB ONE\n");
    EXPECT_EQ(sortedLines(storedFavourites()), "BASSES/SUB ONE|VARNIK SIGNATURE/ZEN ARP");

    // A removes its star, still without having read B's.
    a.saveFavoritePresets("");
    // `a` had saved ZEN ARP and now saves nothing, so only that line counts as removed. SUB ONE,
    // which `a` has not seen, stays.
    EXPECT_EQ(storedFavourites(), "BASSES/SUB ONE\n");
    EXPECT_EQ(a.retrieveFavoritePresets(), "BASSES/SUB ONE\n");

    // B takes its star back without having read A's new one: A's stays.
    ASSERT_EQ(b.retrieveFavoritePresets(), "BASSES/SUB ONE\n");
    // `b` last read SUB ONE alone. Its empty save below therefore removes that line, while
    // LEADS/MOON counts as an addition by the other side.
    a.saveFavoritePresets("BASSES/SUB ONE\nLEADS/MOON\n");
    b.saveFavoritePresets("");
    EXPECT_EQ(storedFavourites(), "LEADS/MOON\n");
}

TEST(AppProperties, AFileDamagedWhileInUseIsKeptAsideWhenFavouritesAreSaved)
{
    const auto whole = packedSettings(
        settingsContent(2, {{AppProperties::startUpKey, "VARNIK Quarzel"}, {AppProperties::favoritesKey, "USER/OTHER\n"}}));
    // Three bytes less cut into the four-byte checksum at the end of the stream.
    const auto cut = slice(whole, whole.getSize() - 3);
    const auto isPipe = [](const juce::File& f) {
        struct stat info {};
        return ::lstat(f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO(info.st_mode);
    };
    struct Case
    {
        const char* name;
        std::function<void(const juce::File&)> damage;
        std::function<bool(const juce::File&)> isWhatWasMade;
    };
    const Case cases[] = {
        {"cut short", [&](const juce::File& f) { ASSERT_TRUE(f.replaceWithData(cut.getData(), cut.getSize())); },
         [&](const juce::File& f) {
             juce::MemoryBlock kept;
             return f.loadFileAsData(kept) && kept == cut;
         }},
        {"a pipe",
         [](const juce::File& f) {
             // The regular file has to go first, since mkfifo fails on a path that exists. The
             // same holds for the folder below.
             ASSERT_TRUE(f.deleteFile());
             ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0);
         },
         isPipe},
        {"a folder",
         [](const juce::File& f) {
             ASSERT_TRUE(f.deleteFile());
             ASSERT_TRUE(f.createDirectory());
         },
         [](const juce::File& f) { return f.isDirectory(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto file = AppProperties::getSettingsFile();
        AppProperties properties;
        // Creates the file and gives the instance a known state before the damage is done.
        properties.saveFavoritePresets("USER/MINE\n");
        c.damage(file);

        // Saving, not reading, is the first call to meet the damaged file here, so it must detect
        // the damage itself and must not wait on the pipe.
        EXPECT_TRUE(endsWithoutWaitingOn(file, [&] { properties.saveFavoritePresets("USER/MINE\nUSER/NEW\n"); }));
        EXPECT_TRUE(c.isWhatWasMade(asideFile()));
        const auto stored = storedValues(file);
        // There is nothing readable to merge with, so the saved text goes in as it is and
        // USER/OTHER from the cut file does not appear.
        EXPECT_EQ(stored[AppProperties::favoritesKey], "USER/MINE\nUSER/NEW\n");
        EXPECT_EQ(stored[AppProperties::startUpKey], "VARNIK Quarzel");
        EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/MINE\nUSER/NEW\n");
    }
}

namespace
{
// Changes the presets in memory only, and each one of that name; the caller saves afterwards.
void setFavourite(KivoProcessor& processor, const juce::String& name, bool on)
{
    std::lock_guard<std::recursive_mutex> lock(processor.presetManager->presetsLock);
    for (auto* preset : processor.presetManager->presets)
        if (preset->name == name)
            preset->setIsFavorite(on);
}

// The favourites line of the listed preset `name`.
juce::String favouriteLine(KivoProcessor& processor, const juce::String& name)
{
    // The folder name is taken from the preset itself, so the tests need not know which pack holds
    // it. Presets without a folder are passed over, as they cannot form a line.
    std::lock_guard<std::recursive_mutex> lock(processor.presetManager->presetsLock);
    for (auto* preset : processor.presetManager->presets)
        if (preset->name == name && preset->directory != nullptr)
            return preset->directory->name + "/" + preset->name;
    ADD_FAILURE() << "no preset " << name;
    return {};
}
} // namespace

TEST(AppProperties, AStarSavedByAProcessorKeepsWhatOtherInstancesSavedMeanwhile)
{
    TemporaryHome home;
    // Both processors start before any star exists, so neither has read what is saved later.
    auto a = makeProcessor(new RecordingKernel());
    auto b = makeProcessor(new RecordingKernel());
    const auto zen = favouriteLine(*a, "ZEN ARP");
    const auto sub = favouriteLine(*a, "SUB ONE");

    setFavourite(*a, "ZEN ARP", true);
    a->presetManager->saveFavoritePresets();
    // Another program adds a favourite of a pack neither processor has.
    {
        // Reads first and appends, so the star saved by `a` is part of the text it writes.
        AppProperties other;
        other.saveFavoritePresets(other.retrieveFavoritePresets() + "GONE PACK/GONE PRESET\n");
    }

    // B has read none of them and stars a preset.
    b->presetManager->presetsListNeedsUpdate = false;
    setFavourite(*b, "SUB ONE", true);
    b->presetManager->saveFavoritePresets();
    // The file must now hold the lines of all three writers, although `b` itself set only one
    // star.
    EXPECT_EQ(sortedLines(storedFavourites()), sortedLines("GONE PACK/GONE PRESET\n" + sub + "\n" + zen + "\n"));
    // B shows A's star now, and its list is drawn again.
    EXPECT_TRUE(isFavourite(*b, "ZEN ARP"));
    // The flag was cleared before the star was set, so the value true arose in the steps since
    // then.
    EXPECT_TRUE(b->presetManager->presetsListNeedsUpdate);

    // A takes its star back: the others stay.
    setFavourite(*a, "ZEN ARP", false);
    a->presetManager->saveFavoritePresets();
    // Only the line that `a` took back is gone. The preset of the pack it does not have stays, and
    // so does the star set by `b`.
    EXPECT_EQ(sortedLines(storedFavourites()), sortedLines("GONE PACK/GONE PRESET\n" + sub + "\n"));
    EXPECT_TRUE(isFavourite(*a, "SUB ONE"));

    // Closing saves no change of its own over the file.
    b.reset();
    // `b` took over the star on ZEN ARP earlier and has not read its removal. Writing its own
    // stars outright on closing would bring that line back.
    EXPECT_EQ(sortedLines(storedFavourites()), sortedLines("GONE PACK/GONE PRESET\n" + sub + "\n"));
}

TEST(AppProperties, ProcessesStarringAtOnceAllKeepTheirStars)
{
    TemporaryHome home;
    // Four processes with 20 stars each make 80 distinct lines, "WRITER 0/STAR 0" to "WRITER
    // 3/STAR 19".
    constexpr int processes = 4;
    constexpr int stars = 20;
    // The common signal: the writers are given this path, and the file is created once they are
    // ready.
    const auto start = home.root.getChildFile("start");
    // Writers still running when the test ends early end with it.
    struct Writers : std::vector<std::unique_ptr<juce::ChildProcess>>
    {
        // Also runs when a failed ASSERT leaves the test early, so no writer stays behind.
        ~Writers()
        {
            for (auto& writer : *this)
                if (writer->isRunning())
                    writer->kill();
        }
    } writers;
    juce::Array<juce::File> ready;
    for (int i = 0; i < processes; ++i)
    {
        // One file per writer, whose appearance tells that this writer is ready.
        ready.add(home.root.getChildFile("ready " + juce::String(i)));
        auto writer = std::make_unique<juce::ChildProcess>();
        const juce::StringArray command {QUARZEL_FAVOURITES_WRITER, "WRITER " + juce::String(i), juce::String(stars),
                                         ready.getLast().getFullPathName(), start.getFullPathName()};
        ASSERT_TRUE(writer->start(command, 0)) << command.joinIntoString(" ");
        writers.push_back(std::move(writer));
    }
    // All of them star at once, once each has opened the settings file (or ended).
    for (int i = 0; i < processes; ++i)
        for (int wait = 0; wait < 12000 && !ready[i].exists() && writers[static_cast<size_t>(i)]->isRunning(); ++wait)
            juce::Thread::sleep(5);
    // The loop above waits at most 12000 times 5 ms, that is 60 s, for each writer, and stops
    // early for one that has ended. The signal is given in any case.
    ASSERT_TRUE(start.create());
    for (auto& writer : writers)
    {
        // Bounds a hang only.
        ASSERT_TRUE(writer->waitForProcessToFinish(120000));
        EXPECT_EQ(writer->getExitCode(), 0u);
    }

    juce::StringArray stored;
    stored.addTokens(storedFavourites(), "\n", "");
    stored.removeEmptyStrings();
    // Collects the missing lines instead of failing on each, so one message can give their number
    // and some examples.
    juce::StringArray lost;
    for (int i = 0; i < processes; ++i)
        for (int n = 0; n < stars; ++n)
            if (const auto line = "WRITER " + juce::String(i) + "/STAR " + juce::String(n); !stored.contains(line))
                lost.add(line);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost, among them: " << lost.joinIntoString("|").substring(0, 200);
    // Catches duplicates and foreign lines, which the search for lost ones does not see.
    EXPECT_EQ(stored.size(), processes * stars);
}

namespace
{
// The settings file's lock as another process holds it: a frozen host, a backup or sync tool.
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere(const juce::File& settings)
    {
        // The lock is taken before any instance has run, so the folder may not exist yet.
        settings.getParentDirectory().createDirectory();
        // The lock lies on a separate file beside the settings, named like them with ".lock"
        // added.
        fd = ::open((settings.getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // Start and length stay 0, and a length of 0 means up to the end of the file, so the whole
        // file is locked.
        struct flock region {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        // F_SETLK returns at once instead of waiting. The test checks `held` before it relies on
        // the lock.
        held = fd >= 0 && ::fcntl(fd, F_SETLK, &region) == 0;
    }
    ~LockHeldElsewhere()
    {
        // Closing releases the lock. Record locks belong to the process, and closing any
        // descriptor of that file in this process would release it too, so the plug-in instance
        // has to run in a process of its own.
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    bool held = false;

private:
    int fd = -1;
};

// The number after `key` and a space at the start of a line of `output`, or -1.
double numberAfter(const juce::String& output, const juce::String& key)
{
    // The key must be followed by a space, so a longer word that begins with it does not match.
    // "created 812.5" with the key "created" gives 812.5.
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(key + " "))
            return line.substring(key.length() + 1).getDoubleValue();
    return -1.0;
}
} // namespace

// A plug-in instance in a process of its own, while its settings file cannot be locked: it is
// created, saves a star and closes without waiting longer than the lock's wait, and the star is
// written. A lock held elsewhere is waited for that long at each step; a file system without
// record locks is not waited for at all.
TEST(AppProperties, AnInstanceNeverWaitsForALockItCannotHave)
{
    struct Case
    {
        const char* name;
        bool lockHeldElsewhere;
        bool recordLocksFail;
    };
    const Case cases[] = {
        {"lock held by another process", true, false},
        {"record locks fail (ENOLCK)", false, true},
    };
    const auto waitMs = static_cast<double>(AppProperties::lockWait.count());
    // Creating the instance takes the lock twice (start-up entry, favourites) besides its work.
    constexpr double creationLimitMs = 10000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto settings = AppProperties::getSettingsFile();
        // Filled only in the case that needs it. It is declared after `home`, so the lock is
        // released before the temporary folder goes.
        std::optional<LockHeldElsewhere> lock;
        if (c.lockHeldElsewhere)
        {
            lock.emplace(settings);
            ASSERT_TRUE(lock->held);
        }
        // Running the instance through env sets LD_PRELOAD for the child alone, so this test
        // process keeps its working locks.
        juce::StringArray command;
        if (c.recordLocksFail)
            command.addArray({"env", juce::String("LD_PRELOAD=") + QUARZEL_NO_RECORD_LOCKS});
        command.add(QUARZEL_PLUGIN_INSTANCE);

        juce::ChildProcess instance;
        ASSERT_TRUE(instance.start(command, juce::ChildProcess::wantStdOut)) << command.joinIntoString(" ");
        if (!instance.waitForProcessToFinish(60000))
        {
            instance.kill();
            // The process is ended before its output is read, so the reading cannot wait for a
            // child that hangs.
            ADD_FAILURE() << "the instance still waits after a minute; it printed:\n" << instance.readAllProcessOutput();
            continue;
        }
        const auto output = instance.readAllProcessOutput();
        EXPECT_EQ(instance.getExitCode(), 0u) << output;
        // The instance reports whether record locks work for it. This confirms that the preloaded
        // library took effect; without it the second case could pass without testing anything.
        EXPECT_TRUE(output.contains(c.recordLocksFail ? "record locks: no" : "record locks: yes")) << output;
        EXPECT_LT(numberAfter(output, "created"), creationLimitMs) << output;
        // Fails on the -1 that stands for a missing line, which the upper limit alone would let
        // through.
        EXPECT_GE(numberAfter(output, "created"), 0.0) << output;
        for (const auto* step : {"saved", "closed"})
        {
            const auto ms = numberAfter(output, step);
            // With the lock held elsewhere each step has to take at least the full wait, which
            // shows that it did try for the lock. Without record locks the bound of 0 only rules
            // out a missing line.
            EXPECT_GE(ms, c.lockHeldElsewhere ? waitMs : 0.0) << step << ":\n" << output;
            EXPECT_LT(ms, 4 * waitMs) << step;
        }
        if (c.recordLocksFail)
        {
            // Each lock is asked for once: a retrying lock asks every few milliseconds while it waits.
            const auto attempts = numberAfter(output, "lock attempts");
            EXPECT_GT(attempts, 1.0) << output;
            EXPECT_LT(attempts, 20.0) << output;
        }
        // The instance prints which line it starred, so the test does not depend on a particular
        // preset.
        const auto starred = output.fromFirstOccurrenceOf("starred ", false, false).upToFirstOccurrenceOf("\n", false, false);
        ASSERT_TRUE(starred.isNotEmpty()) << output;
        juce::StringArray stored;
        stored.addTokens(storedFavourites(), "\n", "");
        // The star must be in the file although the lock could not be had: the wait delays the
        // save but does not cancel it.
        EXPECT_TRUE(stored.contains(starred)) << storedFavourites();
    }
}
