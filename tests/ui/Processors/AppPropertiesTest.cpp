#include "ProcessorTestSupport.h"
#include "Processors/AppProperties.h"

using namespace quarzel::test;

namespace
{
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
    EXPECT_FALSE(file.exists());

    AppProperties properties;
    ASSERT_TRUE(file.existsAsFile());
    const auto values = storedValues(file);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[AppProperties::startUpKey], "VARNIK Quarzel");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "");
}

TEST(AppProperties, FavouritesRoundTripBetweenInstances)
{
    TemporaryHome home;
    AppProperties a;
    AppProperties b;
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
    properties.saveFavoritePresets("USER/A\n");
    EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/A\n");
}

bool isFavourite(KivoProcessor& processor, const juce::String& name)
{
    auto* library = processor.presetManager;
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
        std::lock_guard<std::recursive_mutex> lock(a->presetManager->presetsLock);
        for (auto* preset : a->presetManager->presets)
            if (preset->name == "ZEN ARP")
                preset->setIsFavorite(true);
    }
    a->presetManager->saveFavoritePresets();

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
    b.reset();
    a->retrieveFavoritePresets();
    EXPECT_TRUE(isFavourite(*a, "SUB ONE"));
    EXPECT_TRUE(isFavourite(*a, "ZEN ARP"));
}

TEST(AppProperties, HostileFavouritesTextOnlyMarksWhatItNames)
{
    TemporaryHome home;
    {
        AppProperties properties;
        juce::String text;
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
    ScopedVariable(const char* variable, const char* value) : name(variable)
    {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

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
    EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile(".config")));
    {
        ScopedVariable config("XDG_CONFIG_HOME", home.root.getChildFile("elsewhere").getFullPathName().toRawUTF8());
        EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile("elsewhere")));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"})
    {
        ScopedVariable config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(AppProperties::getSettingsFile(), inFolder(home.root.getChildFile(".config")));
    }
    EXPECT_EQ(AppProperties::getLegacySettingsFile(), home.root.getChildFile("VARNIK/VARNIK Quarzel/VARNIK Quarzel.settings"));

    AppProperties properties;
    EXPECT_TRUE(AppProperties::getSettingsFile().existsAsFile());
    EXPECT_FALSE(home.root.getChildFile("VARNIK").exists());
}

TEST(AppProperties, TheOldFileIsReadOnce)
{
    TemporaryHome home;
    const auto legacy = AppProperties::getLegacySettingsFile();
    ASSERT_TRUE(legacy.getParentDirectory().createDirectory());
    writeSettings(legacy, "USER/FROM BEFORE\n");
    {
        AppProperties properties;
        EXPECT_EQ(properties.retrieveFavoritePresets(), "USER/FROM BEFORE\n");
        properties.saveFavoritePresets("USER/NEW\n");
    }
    EXPECT_TRUE(legacy.existsAsFile());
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
    const auto aside = file.getSiblingFile("VARNIK Quarzel (unreadable).settings");
    ASSERT_TRUE(aside.existsAsFile());
    EXPECT_EQ(aside.loadFileAsString(), junk);
    EXPECT_EQ(storedValues(file)[AppProperties::favoritesKey], "USER/A\n");

    // A second unreadable file does not replace the first one kept aside.
    ASSERT_TRUE(file.replaceWithText("more junk"));
    AppProperties again;
    EXPECT_EQ(aside.loadFileAsString(), junk);
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*unreadable*"), 2);
}

TEST(AppProperties, FavouritesOfAbsentPresetsSurviveARestart)
{
    TemporaryHome home;
    const juce::String text = "GONE PACK/GONE PRESET\nVARNIK SIGNATURE/ZEN ARP\nUSER/ON ANOTHER DISK\n";
    AppProperties().saveFavoritePresets(text);

    auto processor = makeProcessor(new RecordingKernel());
    EXPECT_TRUE(isFavourite(*processor, "ZEN ARP"));
    processor.reset();

    const auto stored = AppProperties().retrieveFavoritePresets();
    juce::StringArray lines;
    lines.addLines(stored);
    lines.removeEmptyStrings();
    lines.sort(false);
    EXPECT_EQ(lines.joinIntoString("|"), "GONE PACK/GONE PRESET|USER/ON ANOTHER DISK|VARNIK SIGNATURE/ZEN ARP");
}
