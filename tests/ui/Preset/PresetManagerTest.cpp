/*
 * Exercises a PresetManager end to end with Google Test, mostly against an archive embedded in the
 * test program and against user preset files that a test writes to temporary folders. A test
 * usually prepares files and favourites text, starts the manager, acts through its public methods,
 * then compares the preset list, the delegate's parameter state and the files on disk. The
 * delegate stands in for the host side: it holds the parameter tree, stores the favourites text
 * and counts the calls it receives. A background scan shares the preset list with the test thread,
 * so tests that race with it hold presetsLock. Saving, deleting and re-reading replace the user
 * preset objects, so such pointers have to be looked up again afterwards.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include "PresetData.h"
#include "PresetTestData.h"
#include "PresetTestSupport.h"

using namespace quarzel::test;
using Names = std::vector<juce::String>;

namespace
{
PresetManager::PresetsBinData testPresetsArchive()
{
    return {PresetTestData::TestPresets_zip, PresetTestData::TestPresets_zipSize};
}

// Kept in upper case and in list order, because the name checks compare whole sequences. DEFAULT
// is left out and put in front by withDefault(); a preset added to the test archive needs its name
// inserted here at its sorted place.
const Names factoryNames = {"7TH HEAVEN",       "BROKEN",        "DEEP LEAD BASS",     "ELECTRICITY",
                            "ONLY CATEGORIES",  "PULSE BASS",    "SAME VALUES TOOL",   "SAME VALUES WRITER",
                            "SUB ONE",          "UNKNOWN KEY",   "ZEN ARP"};

// Google Test builds a new fixture for each test, so folders, delegate state and manager do not
// carry over from one test to the next.
struct ManagerFixture : ::testing::Test
{
    // The declaration order matters: members are destroyed in reverse, so the manager stops its
    // scan thread while the delegate and the folders still exist.
    TemporaryDocuments folders;
    TestDelegate delegate;
    // Empty until start() or the test itself creates the manager, which leaves room to write
    // preset files and set favoritesText beforehand.
    std::unique_ptr<PresetManager> manager;

    // Creates and initialises the manager on the test archive. The default name is given in mixed
    // case and still finds the entry listed as ELECTRICITY.
    void start(const std::string& defaultName = "Electricity")
    {
        manager = std::make_unique<PresetManager>("kvprs", testPresetsArchive(), defaultName, new PresetParser());
        // Set before init(), because init() already calls the delegate: it loads the default
        // preset and replaces the state once.
        delegate.manager = manager.get();
        manager->init(&delegate, nullptr, delegate.defaults);
    }

    // User preset files, written before start().
    void userPreset(const juce::String& fileName, const juce::String& text, bool legacy = false)
    {
        // The product folder is the legacy location and the preset folder the present one. A file
        // of the same name in both forms a twin, which the manager lists once.
        writeFile((legacy ? folders.productFolder() : folders.presetFolder()).getChildFile(fileName), text);
    }

    // Preset names in list order; user presets marked "/user".
    Names presetNames(const std::vector<Preset*>& list) const
    {
        // The suffix keeps a user preset apart from a factory preset of the same name, which plain
        // names could not do in a comparison.
        Names names;
        for (auto* p : list)
            names.push_back(p->name + (p->isUser() ? "/user" : ""));
        return names;
    }
    Names presetNames() const { return presetNames(manager->presets); }

    Names folderNames() const
    {
        Names names;
        for (auto* folder : manager->directories)
            names.push_back(folder->name);
        return names;
    }

    // Compares the stored upper-case name exactly and returns null when nothing matches. It takes
    // no lock itself. A returned user preset becomes stale once a save, a delete or
    // retrieveUserPresets() has rebuilt the user presets.
    Preset* find(const juce::String& name, bool user = false) const
    {
        for (auto* p : manager->presets)
            if (p->name == name && p->isUser() == user)
                return p;
        return nullptr;
    }

    // Folder names are compared exactly and in upper case; null means there is no such folder, so
    // callers that go on to use the result check it first.
    PresetDirectory* folder(const juce::String& name) const
    {
        for (auto* f : manager->directories)
            if (f->name == name)
                return f;
        return nullptr;
    }

    // Looks at plain files directly in the folder, not in subfolders. The sort is case-sensitive,
    // so the result does not depend on the order in which the file system returns entries.
    juce::StringArray filesIn(const juce::File& dir) const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles(juce::File::findFiles, false))
            names.add(f.getFileName());
        names.sort(false);
        return names;
    }

    // Takes its argument by value so that the caller's list, often the shared factoryNames, stays
    // as it was. DEFAULT stands first whatever its letters would sort to.
    Names withDefault(Names names) const
    {
        names.insert(names.begin(), "DEFAULT");
        return names;
    }

    // Builds the expected full list from the factory names and the given user names, which carry
    // the "/user" mark.
    Names merged(Names extra) const
    {
        Names all = factoryNames;
        all.insert(all.end(), extra.begin(), extra.end());
        // Compares only the part before the slash, then puts the factory preset ahead of its user
        // namesake. With the mark left in, "A/user" would sort after "A B", since a slash has a
        // higher code than a space, although the name A comes first.
        std::sort(all.begin(), all.end(), [](const juce::String& a, const juce::String& b)
                  { return a.upToFirstOccurrenceOf("/", false, false).compare(b.upToFirstOccurrenceOf("/", false, false)) < 0
                           || (a.upToFirstOccurrenceOf("/", false, false) == b.upToFirstOccurrenceOf("/", false, false)
                               && !a.contains("/user") && b.contains("/user")); });
        return withDefault(all);
    }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(ManagerFixture, StartsFromTheArchive)
{
    start();

    // The three fixed folders come first, followed by the packs of the archive.
    EXPECT_EQ(folderNames(), (Names{"ALL", "USER", "FAVOURITES", "VARNIK ESSENTIALS", "VARNIK SIGNATURE", "ANNA SOUND", "BASSES"}));
    EXPECT_EQ(presetNames(), withDefault(factoryNames));

    auto* electricity = find("ELECTRICITY");
    ASSERT_NE(electricity, nullptr);
    EXPECT_EQ(manager->currentPreset, electricity);
    EXPECT_EQ(manager->selectedPreset, electricity);
    EXPECT_FALSE(manager->presetModified);
    // After start-up the name display has to be refreshed but the list does not. The sort is still
    // pending; sortPresets() carries it out later and clears that flag.
    EXPECT_TRUE(manager->presetNameNeedsUpdate);
    EXPECT_FALSE(manager->presetsListNeedsUpdate);
    EXPECT_TRUE(manager->presetsNeedSorting);
    // Exactly one state replacement: start-up loads the default preset and nothing else.
    EXPECT_EQ(delegate.replaceCount, 1);
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -3.0f);
    EXPECT_EQ(valueOf(delegate.state, "UnisonTarget"), 1.0f);
    EXPECT_EQ(valueOf(delegate.state, "ModWheelDestination1"), 20.0f);
    EXPECT_EQ(valueOf(delegate.state, "ArpeggiatorSyncRate"), 7.0f);
    EXPECT_EQ(valueOf(delegate.state, "LfoSyncRate"), 7.0f);
    EXPECT_EQ(valueOf(delegate.state, "FilterCutoff"), 826.52f);
    EXPECT_EQ(valueOf(delegate.state, "AmpDecay"), 100.0f); // not in the file: default

    // Folders and the presets they list.
    auto* essentials = folder("VARNIK ESSENTIALS");
    ASSERT_NE(essentials, nullptr);
    EXPECT_EQ(electricity->directory, essentials);
    EXPECT_EQ(electricity->directoryNames, (Names{"ALL", "VARNIK ESSENTIALS"}));
    EXPECT_EQ(electricity->kind, PresetKind::ZipEntry);
    EXPECT_GE(electricity->zipEntryIndex, 0);
    EXPECT_EQ(essentials->presetCount(), 2);
    // ELECTRICITY names ALL among its directoryNames, yet ALL counts no presets: membership of ALL
    // is recorded on the preset, not in the folder's count.
    EXPECT_EQ(folder("ALL")->presetCount(), 0);
    EXPECT_EQ(folder("FAVOURITES")->presetCount(), 0);
    // DEFAULT belongs to ALL, which is why the favourites text refers to it as ALL/DEFAULT.
    EXPECT_EQ(manager->presets.front()->directory, folder("ALL"));

    // Categories read from the archive at start-up.
    EXPECT_EQ(electricity->categories, (Names{"lead"}));
    EXPECT_EQ(find("PULSE BASS")->categories, (Names{"bass", "mpe"}));
    // Presets without categories, and the one that cannot be read properly, get an empty list and
    // do not stop the start-up.
    EXPECT_EQ(find("SUB ONE")->categories, Names{});
    EXPECT_EQ(find("BROKEN")->categories, Names{});
    EXPECT_EQ(find("ONLY CATEGORIES")->categories, (Names{"fxs", "experimental"}));
}

TEST_F(ManagerFixture, ReadsPackDescriptionsAndPictures)
{
    start();
    struct Case
    {
        const char* folder;
        const char* name;
        const char* description;
        const char* url;
        bool maker;
        bool picture;
    };
    // The columns are the folder as listed, then the display name, description, web address, maker
    // flag and whether a picture is expected. The USER folder has a description and a picture too,
    // though it is not a pack.
    const Case cases[] = {
        {"VARNIK ESSENTIALS", "Varnik Essentials", "The sounds we reach for first, on the desktop.",
         "https://varnik.example/packs/essentials", true, true},
        {"VARNIK SIGNATURE", "Varnik Signature", "Signature sounds, desktop text.", "", true, true},
        {"ANNA SOUND", "Anna Sound", "Textures by Anna.", "https://anna.example/", false, false},
        {"BASSES", "Basses", "Low end.", "", false, true},
        {"USER", "User Presets", "Your own amazing presets!", "", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        auto* f = folder(c.folder);
        // A fatal check, since the lines below dereference the folder; it ends the whole test, not
        // just this round.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->packInfo.name, c.name);
        EXPECT_EQ(f->packInfo.description, c.description);
        EXPECT_EQ(f->packInfo.webURL.toString(false), c.url);
        EXPECT_EQ(f->packInfo.isVarnikPack, c.maker);
        EXPECT_EQ(f->image.isValid(), c.picture);
        // The size is checked only where a picture is expected, as an invalid image has no width
        // to compare.
        if (c.picture)
        {
            EXPECT_EQ(f->image.getWidth(), 64);
        }
    }
    EXPECT_EQ(folder("USER")->packInfo.directoryType, PackInfo::User);
    EXPECT_EQ(folder("BASSES")->packInfo.directoryType, PackInfo::Pack);
    EXPECT_TRUE(manager->drawUserImage().isValid());
}

TEST_F(ManagerFixture, ListsUserPresetsFromBothFolders)
{
    // Seven files are written here and four presets are expected. The legacy twin folds into My
    // Lead, notes.txt has another extension, and Deep.kvprs lies in a subfolder, which is not
    // searched.
    userPreset("My Lead.kvprs", presetText({{"Volume", "-2"}}, {"Lead"}));
    userPreset("MY LEAD.kvprs", presetText({{"Volume", "-9"}}), true);   // legacy twin
    userPreset("Old Pad.kvprs", presetText({{"Volume", "-4"}}, {"fxs"}), true);  // legacy only
    userPreset("Trailing .kvprs", presetText({}));
    userPreset("notes.txt", "not a preset");
    userPreset("Caps.KVPRS", presetText({})); // the extension matches in any case, as on macOS
    writeFile(folders.presetFolder().getChildFile("Sub").getChildFile("Deep.kvprs"), presetText({}));
    start();

    // The listed name is the file name without its extension in upper case, with spaces kept, so
    // "Trailing .kvprs" becomes "TRAILING " with the space at its end.
    EXPECT_EQ(presetNames(), merged({"CAPS/user", "MY LEAD/user", "OLD PAD/user", "TRAILING /user"}));

    auto* lead = find("MY LEAD", true);
    ASSERT_NE(lead, nullptr);
    // The path keeps the spelling found on disk, and the file in the preset folder wins over the
    // legacy one.
    EXPECT_EQ(lead->filePath, folders.presetFolder().getChildFile("My Lead.kvprs").getFullPathName());
    // The file says "Lead"; categories are turned to lower case when read, so filters can compare
    // them directly.
    EXPECT_EQ(lead->categories, (Names{"lead"}));
    EXPECT_EQ(lead->directory, folder("USER"));
    EXPECT_EQ(lead->directoryNames, (Names{"ALL", "USER"}));

    auto* pad = find("OLD PAD", true);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->filePath, folders.productFolder().getChildFile("Old Pad.kvprs").getFullPathName());
    EXPECT_EQ(pad->directoryNames, (Names{"ALL", "USER"}));
    EXPECT_EQ(folder("USER")->presetCount(), 4);

    // Loading reads the file the preset came from, not its twin.
    EXPECT_TRUE(manager->setPreset(lead));
    // -2 comes from the preset folder's file; the twin would have given -9.
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -2.0f);
}

TEST_F(ManagerFixture, WithoutAUserFolderThereAreNoUserPresets)
{
    // A plain file is used as the base directory, so no folder can be created below it and the
    // manager finds no place for user presets.
    const auto blocked = folders.root.getChildFile("Blocked");
    writeFile(blocked, "x");
    // Has to come before start(), because the manager looks for its user folders during init().
    ResourcesManager::setBaseDirectories(blocked, folders.library);
    delegate.favoritesText = "BASSES/SUB ONE\n";
    start();

    EXPECT_EQ(presetNames(), withDefault(factoryNames));
    // Without a user folder the delegate is not even asked for the stored favourites, so the line
    // set above marks nothing.
    EXPECT_EQ(delegate.retrieveFavoritesCount, 0);
    EXPECT_FALSE(find("SUB ONE")->isFavorite);
    EXPECT_FALSE(manager->savePresetAs("Mine", {}));
}

TEST_F(ManagerFixture, AMissingDefaultPresetLoadsNothing)
{
    start("No Such Preset");
    // An unknown default name is not replaced by some other preset: there is no current preset and
    // the delegate keeps its initial values.
    EXPECT_EQ(manager->currentPreset, nullptr);
    EXPECT_EQ(delegate.replaceCount, 0);
    EXPECT_TRUE(delegate.state.isEquivalentTo(delegate.defaults));
}

TEST_F(ManagerFixture, PlainManagerHasOnlyTheFixedFolders)
{
    // The default constructor takes neither archive nor default name, so init() lists the fixed
    // folders and DEFAULT and loads nothing.
    manager = std::make_unique<PresetManager>();
    delegate.manager = manager.get();
    manager->init(&delegate, nullptr, delegate.defaults);
    EXPECT_EQ(folderNames(), (Names{"ALL", "USER", "FAVOURITES"}));
    EXPECT_EQ(presetNames(), (Names{"DEFAULT"}));
    EXPECT_EQ(manager->currentPreset, nullptr);
}

TEST_F(ManagerFixture, ReadsPacksFromTheResourcesFolder)
{
    // Packs on disk are subfolders of this path below the library folder; each subfolder becomes
    // one directory named after it in upper case.
    const auto packs = folders.library.getChildFile("Audio/Presets/VARNIK/VARNIK Quarzel/Presets");
    writeFile(packs.getChildFile("Keys/Soft Keys.kvprs"), presetText({{"Volume", "-8"}}, {"lead"}));
    writeFile(packs.getChildFile("Keys/packInfo.plist"),
              "<plist><dict><key>PackName</key><string>Keys</string><key>VarnikPack</key><true/></dict></plist>");
    writeFile(packs.getChildFile("Drums/Kick.kvprs"), presetText({}, {"drum"}));

    // This constructor takes no archive, so the packs come from the resources folder instead.
    manager = std::make_unique<PresetManager>("kvprs", "Soft Keys", new PresetParser());
    delegate.manager = manager.get();
    {
        // Holding the lock keeps the background scan from reading categories until we look.
        std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
        // presetsLock is recursive, so this thread may take it again inside init() while the scan
        // thread has to wait.
        manager->init(&delegate, nullptr, delegate.defaults);

        // The folder order is not alphabetical: KEYS, whose plist sets the VarnikPack key, is
        // expected before DRUMS, which has no plist.
        EXPECT_EQ(folderNames(), (Names{"ALL", "USER", "FAVOURITES", "KEYS", "DRUMS"}));
        // Presets are sorted by name across folders, so KICK from the last folder precedes SOFT
        // KEYS.
        EXPECT_EQ(presetNames(), (Names{"DEFAULT", "KICK", "SOFT KEYS"}));
        EXPECT_EQ(find("SOFT KEYS")->kind, PresetKind::PackFile);
        // Unlike archive entries, pack files have no categories yet when init() returns; those are
        // left to the scan.
        EXPECT_TRUE(find("SOFT KEYS")->categories.empty());
        EXPECT_EQ(folder("KEYS")->filePath, packs.getChildFile("Keys").getFullPathName());
        // The default preset's values, in contrast, are loaded by init() itself, so they are in
        // place while the scan is still held up.
        EXPECT_EQ(valueOf(delegate.state, "Volume"), -8.0f);
    }

    // The scan fills the categories in.
    for (int i = 0; i < 1000; ++i)
    {
        {
            // The lock covers just the check. Leaving this block releases it, also through the
            // break, so the scan can get at the list between two looks.
            std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
            if (!find("KICK")->categories.empty() && !find("SOFT KEYS")->categories.empty())
                break;
        }
        // At most 1000 waits of 10 ms, about ten seconds. If the scan has not finished by then,
        // the checks below fail instead of the test hanging.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
    EXPECT_EQ(find("KICK")->categories, (Names{"drum"}));
    EXPECT_EQ(find("SOFT KEYS")->categories, (Names{"lead"}));
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(ManagerFixture, LoadingSetsStateAndFlags)
{
    start();
    auto* pulse = find("PULSE BASS");
    auto* electricity = find("ELECTRICITY");

    EXPECT_TRUE(manager->setPreset(pulse));
    EXPECT_EQ(manager->currentPreset, pulse);
    EXPECT_EQ(manager->selectedPreset, pulse);
    EXPECT_FALSE(manager->presetModified);
    EXPECT_TRUE(manager->presetNameNeedsUpdate);
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -4.5f);
    EXPECT_EQ(valueOf(delegate.state, "SlideDestination1"), 9.0f);
    // The cutoff was 826.52 under the preset loaded at start-up, so 420 shows that the new file
    // was really read.
    EXPECT_EQ(valueOf(delegate.state, "FilterCutoff"), 420.0f);
    // Values of the previous preset that this one does not name are back at their defaults.
    EXPECT_EQ(valueOf(delegate.state, "UnisonTarget"), 0.0f);

    // The current preset is never reloaded, even while modified.
    manager->presetNameNeedsUpdate = false;
    // A change made through the delegate reaches the manager and sets presetModified, which the
    // next line confirms.
    delegate.setParameter("Volume", 3.0f);
    EXPECT_TRUE(manager->presetModified);
    // Counting replacements tells a declined load from one that happened to load equal values.
    const int replaced = delegate.replaceCount;
    EXPECT_FALSE(manager->setPreset(pulse));
    EXPECT_EQ(delegate.replaceCount, replaced);
    EXPECT_EQ(valueOf(delegate.state, "Volume"), 3.0f);
    EXPECT_TRUE(manager->presetModified);

    // Another one and back reloads it.
    EXPECT_TRUE(manager->setPreset(electricity));
    EXPECT_TRUE(manager->setPreset(pulse));
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -4.5f);
    EXPECT_FALSE(manager->presetModified);

    // The cast selects the overload that takes a preset pointer rather than the one that takes a
    // name. Null is declined and the current preset stays.
    EXPECT_FALSE(manager->setPreset(static_cast<Preset*>(nullptr)));
    EXPECT_EQ(manager->currentPreset, pulse);
}

TEST_F(ManagerFixture, LoadingEachKindOfPreset)
{
    userPreset("Mine.kvprs", presetText({{"Glide", "77"}, {"Volume", "-11"}}));
    start();

    struct Case
    {
        const char* name;
        bool user;
        // Holds the parameters a preset is expected to change, by id; an empty map means that
        // loading it gives the defaults throughout.
        std::map<juce::String, float> values; // the rest are defaults
    };
    // BROKEN and ONLY CATEGORIES load successfully and give pure defaults, and UNKNOWN KEY still
    // applies the keys that are known. Successive cases name different presets, because
    // setPreset() declines the one that is already current.
    const Case cases[] = {
        {"DEFAULT", false, {}},
        {"BROKEN", false, {}},
        {"ONLY CATEGORIES", false, {}},
        {"UNKNOWN KEY", false, {{"AmpAttack", 10.0f}, {"Volume", -1.0f}}},
        {"SUB ONE", false, {{"Volume", -2.0f}, {"Osc1Octave", -2.0f}, {"Osc1SquareGain", -90.0f}, {"Osc1TriangleGain", 0.0f}}},
        {"MINE", true, {{"Glide", 77.0f}, {"Volume", -11.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* preset = find(c.name, c.user);
        ASSERT_NE(preset, nullptr);
        // Leaves a changed value and the modified flag behind before each load. No case lists
        // AmpRelease, so it has to return to its default, and the flag has to be cleared.
        delegate.setParameter("AmpRelease", 1.0f);
        EXPECT_TRUE(manager->setPreset(preset));
        EXPECT_EQ(manager->currentPreset, preset);
        EXPECT_FALSE(manager->presetModified);
        // Walks through all parameters of the default tree, not just those a case names, so a
        // value left over from the previous preset is caught as well.
        for (const auto& child : delegate.defaults)
        {
            const auto id = child.getProperty("id").toString();
            const auto it = c.values.find(id);
            EXPECT_EQ(valueOf(delegate.state, id), it != c.values.end() ? it->second : static_cast<float>(child.getProperty("value")))
                << id;
        }
    }
}

TEST_F(ManagerFixture, FindingPresetsByName)
{
    userPreset("Electricity.kvprs", presetText({{"Volume", "-20"}}));
    start();
    auto* factory = find("ELECTRICITY");
    auto* user = find("ELECTRICITY", true);
    ASSERT_NE(user, nullptr);
    // Same name: the factory preset comes first and is the one found.
    EXPECT_LT(std::find(manager->presets.begin(), manager->presets.end(), factory),
              std::find(manager->presets.begin(), manager->presets.end(), user));
    // The default name "Electricity" fits both presets; the start-up search stops at the factory
    // one, which stands first.
    EXPECT_EQ(manager->currentPreset, factory);

    const int replaced = delegate.replaceCount;
    // A ValueTree is a handle to shared data, so a plain assignment would follow changes made in
    // place and the comparison below could not notice them.
    const auto state = delegate.state.createCopy();
    // With false as second argument the preset becomes current and selected but its values are not
    // loaded, so the count and the state stay the same. The name is matched without regard to
    // case.
    EXPECT_TRUE(manager->setPreset(juce::String("pulse Bass"), false));
    EXPECT_EQ(manager->currentPreset, find("PULSE BASS"));
    EXPECT_EQ(manager->selectedPreset, find("PULSE BASS"));
    EXPECT_EQ(delegate.replaceCount, replaced);
    EXPECT_TRUE(delegate.state.isEquivalentTo(state));

    EXPECT_TRUE(manager->setPreset(juce::String("Zen arp"), true));
    EXPECT_EQ(manager->currentPreset, find("ZEN ARP"));
    EXPECT_EQ(valueOf(delegate.state, "ArpeggiatorSyncRate"), 10.0f);
    // Naming the current preset again: declined to reload, still reported as found.
    EXPECT_TRUE(manager->setPreset(juce::String("ZEN ARP"), true));
    // One replacement in all: the call with false added none, "Zen arp" added one, and naming the
    // current preset again added none.
    EXPECT_EQ(delegate.replaceCount, replaced + 1);

    // An unknown or empty name reports false and leaves the current preset alone.
    EXPECT_FALSE(manager->setPreset(juce::String("Nothing"), true));
    EXPECT_FALSE(manager->setPreset(juce::String(), false));
    EXPECT_EQ(manager->currentPreset, find("ZEN ARP"));
}

// ---------------------------------------------------------------------------------------------
// Saving and deleting

TEST_F(ManagerFixture, SaveAsCreatesAUserPreset)
{
    start();
    delegate.setParameter("Volume", -13.5f);
    // These two parameters are choices. They are held as numbers, here 20 and 12, but written to
    // the file as the texts FilterCutoff and 1/4, which the checks below look for.
    delegate.setParameter("LfoDestination1", 20.0f);
    delegate.setParameter("LfoSyncRate", 12.0f);

    EXPECT_TRUE(manager->savePresetAs("My Bass", {"Bass", "lead"}));
    // The file keeps the name as typed, while the list shows it in upper case.
    EXPECT_EQ(filesIn(folders.presetFolder()), juce::StringArray{"My Bass.kvprs"});

    auto* saved = find("MY BASS", true);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->categories, (Names{"bass", "lead"}));
    EXPECT_EQ(saved->directoryNames, (Names{"ALL", "USER"}));
    EXPECT_EQ(presetNames(), merged({"MY BASS/user"}));

    const auto text = folders.presetFolder().getChildFile("My Bass.kvprs").loadFileAsString();
    EXPECT_TRUE(text.contains("<key>LfoDestination1</key>\r\n    <string>FilterCutoff</string>"));
    EXPECT_TRUE(text.contains("<key>LfoSyncRate</key>\r\n    <string>1/4</string>"));
    EXPECT_TRUE(text.contains("<real>-13.5</real>"));

    // Loading it back gives the saved values.
    ASSERT_TRUE(manager->setPreset(find("PULSE BASS")));
    // PULSE BASS was loaded in between because the delegate still held the values just saved;
    // without that, the checks below would pass even if this load did nothing.
    ASSERT_TRUE(manager->setPreset(juce::String("my bass"), true));
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -13.5f);
    EXPECT_EQ(valueOf(delegate.state, "LfoDestination1"), 20.0f);
    EXPECT_EQ(valueOf(delegate.state, "LfoSyncRate"), 12.0f);
}

TEST_F(ManagerFixture, SavingOverwritesTheFileAPresetWasReadFrom)
{
    userPreset("My Lead.kvprs", presetText({{"Volume", "-2"}}));
    start();

    // SAVE passes the stored upper-case name: the mixed-case file is rewritten, no second file.
    ASSERT_TRUE(manager->setPreset(find("MY LEAD", true)));
    delegate.setParameter("Volume", -7.0f);
    // The name and the categories come from the very preset being saved, an object that the save
    // then replaces when it re-reads the user presets.
    EXPECT_TRUE(manager->savePresetAs(manager->currentPreset->name, manager->currentPreset->categories));
    EXPECT_EQ(filesIn(folders.presetFolder()), juce::StringArray{"My Lead.kvprs"});
    EXPECT_EQ(presetNames(), merged({"MY LEAD/user"}));

    // Save As under the same name typed in another case does the same.
    delegate.setParameter("Volume", -8.0f);
    EXPECT_TRUE(manager->savePresetAs("my lead", {"fxs"}));
    EXPECT_EQ(filesIn(folders.presetFolder()), juce::StringArray{"My Lead.kvprs"});
    EXPECT_EQ(presetNames(), merged({"MY LEAD/user"}));
    EXPECT_EQ(find("MY LEAD", true)->categories, (Names{"fxs"}));

    // Saving re-read the user presets, so the current preset was a removed one.
    EXPECT_EQ(manager->currentPreset, nullptr);
    // Looked up by name again, since the object that was current before the save no longer exists.
    // -8 is the value of the second save.
    ASSERT_TRUE(manager->setPreset(juce::String("MY LEAD"), true));
    EXPECT_EQ(valueOf(delegate.state, "Volume"), -8.0f);
}

TEST_F(ManagerFixture, SavingRemovesTheLegacyTwin)
{
    userPreset("Twin.kvprs", presetText({{"Volume", "-1"}}), true);
    userPreset("Old Pad.kvprs", presetText({{"Volume", "-4"}}), true);
    start();

    // TWIN matches the legacy file Twin.kvprs without regard to case. The new file takes over that
    // spelling in the preset folder, the legacy file is removed, and Old Pad stays where it was.
    EXPECT_TRUE(manager->savePresetAs("TWIN", {}));
    EXPECT_EQ(filesIn(folders.presetFolder()), juce::StringArray{"Twin.kvprs"});
    EXPECT_EQ(filesIn(folders.productFolder()), juce::StringArray{"Old Pad.kvprs"});
    EXPECT_EQ(presetNames(), merged({"OLD PAD/user", "TWIN/user"}));
    // The entry has to point at the new file, as the legacy path no longer exists.
    EXPECT_EQ(find("TWIN", true)->filePath, folders.presetFolder().getChildFile("Twin.kvprs").getFullPathName());

    // SAVE of a legacy-only preset moves it into the preset folder under its own file name.
    ASSERT_TRUE(manager->setPreset(find("OLD PAD", true)));
    delegate.setParameter("Volume", -5.0f);
    // The second round, with a preset that is current at the time: its file moves as well, so the
    // product folder ends up empty and the list looks the same as before.
    EXPECT_TRUE(manager->savePresetAs("OLD PAD", {}));
    EXPECT_EQ(filesIn(folders.presetFolder()), (juce::StringArray{"Old Pad.kvprs", "Twin.kvprs"}));
    EXPECT_EQ(filesIn(folders.productFolder()), juce::StringArray{});
    EXPECT_EQ(presetNames(), merged({"OLD PAD/user", "TWIN/user"}));
}

TEST_F(ManagerFixture, AFailedSaveReportsFailureAndKeepsWhatWasThere)
{
    start();
    // A folder where the file should go: the write cannot replace it.
    const auto blocker = folders.presetFolder().getChildFile("Blocked.kvprs");
    // A directory with a file inside occupies the target name, so the write fails whatever rights
    // the test runs with.
    ASSERT_TRUE(blocker.createDirectory());
    writeFile(blocker.getChildFile("keep.txt"), "keep");
    // The complete file list is compared, so a temporary file left over from the failed write
    // would show up too.
    const auto before = folders.allFiles();
    const auto names = presetNames();

    EXPECT_FALSE(manager->savePresetAs("Blocked", {}));
    EXPECT_EQ(folders.allFiles(), before);
    EXPECT_EQ(blocker.getChildFile("keep.txt").loadFileAsString(), "keep");
    EXPECT_EQ(presetNames(), names);
}

TEST_F(ManagerFixture, HostileNamesNeverLeaveThePresetFolder)
{
    writeFile(folders.root.getChildFile("outside.kvprs"), "outside");
    writeFile(folders.productFolder().getChildFile("Legacy.kvprs"), presetText({}));
    start();
    // Taken after start(), so anything the manager sets up by itself at start-up does not count as
    // a change.
    const auto before = folders.allFiles();

    // Covers path separators of both kinds, the dot names, a leading tilde, quotes, control
    // characters and excessive length. The length limit counts UTF-8 bytes: 201 letters x are too
    // long, and so are 101 accented letters, which take two bytes each and make 202.
    const juce::String refused[] = {
        "", ".", "..", "../outside", "../../../../../../tmp/evil", "a/b", "/etc/passwd", "..\\up", "a\\b",
        "~", "~/Documents/evil", "~root", "line\nbreak", "tab\there", juce::String::charToString(0x7f),
        "nul" + juce::String::charToString(1), "quote\"d", juce::String::charToString(0x85) + "next line",
        juce::String::repeatedString("x", 201), juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 101),
    };
    for (const auto& name : refused)
    {
        SCOPED_TRACE(name.quoted());
        EXPECT_FALSE(PresetManager::isAcceptablePresetName(name));
        // The file name builder signals refusal with an empty string, and the save has to refuse
        // by itself as well, without relying on its caller having checked the name.
        EXPECT_TRUE(manager->createPresetFile(name).isEmpty());
        EXPECT_FALSE(manager->savePresetAs(name, {"bass"}));
        EXPECT_EQ(folders.allFiles(), before);
    }

    // Odd names that are fine end up as one file each, inside the preset folder.
    const juce::String accepted[] = {
        "a.b", " spaced ", "...", ".hidden", "x~y", "it's", juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93"),
        "50% <&> [1]", juce::String::repeatedString("x", 200), "$(rm -rf)", "*?",
    };
    // Exactly 200 bytes is still accepted, and a tilde is fine when it is not the first character.
    // Names such as "*?" need a file system that permits these characters.
    int count = 0;
    for (const auto& name : accepted)
    {
        SCOPED_TRACE(name.quoted());
        EXPECT_TRUE(PresetManager::isAcceptablePresetName(name));
        const juce::File target(manager->createPresetFile(name));
        // Checks where the finished path really lies rather than trusting the name check alone.
        EXPECT_EQ(target.getParentDirectory(), folders.presetFolder());
        EXPECT_EQ(target.getFileName(), name + ".kvprs");
        EXPECT_TRUE(manager->savePresetAs(name, {}));
        EXPECT_TRUE(target.existsAsFile());
        // The save has already re-read the folder, so the new preset can be found at once under
        // its upper-case name.
        EXPECT_NE(find(name.toUpperCase(), true), nullptr);
        // Counts folders as well as files, so a name that created a subfolder would be noticed.
        // Each round may add exactly one entry.
        EXPECT_EQ(folders.presetFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), ++count);
    }
    EXPECT_TRUE(folders.root.getChildFile("outside.kvprs").existsAsFile());
}

TEST_F(ManagerFixture, DeletingAUserPreset)
{
    userPreset("My Lead.kvprs", presetText({}));
    userPreset("Other.kvprs", presetText({}));
    userPreset("MY LEAD.kvprs", presetText({}), true);
    // Names the preset to be deleted, another user preset and a factory preset, so the text stored
    // afterwards shows that just the first line goes.
    delegate.favoritesText = "USER/MY LEAD\nUSER/OTHER\nBASSES/SUB ONE\n";
    start();
    ASSERT_TRUE(find("MY LEAD", true)->isFavorite);

    ASSERT_TRUE(manager->setPreset(find("OTHER", true)));
    auto* lead = find("MY LEAD", true);
    // Selected and current are set to different presets, so that the reset of each pointer is
    // checked separately.
    manager->selectedPreset = lead;

    EXPECT_TRUE(manager->deletePreset(lead));
    // Both files go. If the legacy twin stayed, the next reading of the folders would bring the
    // deleted preset back.
    EXPECT_EQ(filesIn(folders.presetFolder()), juce::StringArray{"Other.kvprs"});
    EXPECT_EQ(filesIn(folders.productFolder()), juce::StringArray{});
    EXPECT_EQ(find("MY LEAD", true), nullptr);
    // The current preset was OTHER, not the deleted one. It is reset too, because deleting
    // re-reads all user presets and its object is gone.
    EXPECT_EQ(manager->currentPreset, nullptr);
    EXPECT_EQ(manager->selectedPreset, nullptr);
    EXPECT_EQ(delegate.favoritesText, "USER/OTHER\nBASSES/SUB ONE\n");
}

TEST_F(ManagerFixture, DeletingALegacyOnlyPresetRemovesItsFile)
{
    userPreset("Old Pad.kvprs", presetText({}), true);
    start();
    // There is no file in the preset folder here, so the delete has to work on the path the preset
    // was read from.
    EXPECT_TRUE(manager->deletePreset(find("OLD PAD", true)));
    EXPECT_EQ(filesIn(folders.productFolder()), juce::StringArray{});
    EXPECT_EQ(presetNames(), withDefault(factoryNames));
}

TEST_F(ManagerFixture, DeletingFailsWithoutChangingAnything)
{
    userPreset("Gone.kvprs", presetText({}));
    userPreset("Electricity.kvprs", presetText({}));
    start();
    // A factory preset is made current so that the end of the test can tell that the failed
    // deletes did not reset it.
    ASSERT_TRUE(manager->setPreset(find("PULSE BASS")));
    const auto names = presetNames();
    const int favouriteSaves = delegate.saveFavoritesCount;

    // Removed behind our back.
    folders.presetFolder().getChildFile("Gone.kvprs").deleteFile();
    // The list still holds GONE at this point. The delete reports failure because there is no file
    // to remove, and the entry stays listed, as the comparison of names at the end shows.
    EXPECT_FALSE(manager->deletePreset(find("GONE", true)));

    // Factory presets are not deleted, nor the user file that shares their name.
    EXPECT_FALSE(manager->deletePreset(find("ELECTRICITY")));
    EXPECT_TRUE(folders.presetFolder().getChildFile("Electricity.kvprs").existsAsFile());
    EXPECT_FALSE(manager->deletePreset(nullptr));

    // A user preset whose file lies outside the user folders.
    const auto elsewhere = folders.root.getChildFile("Elsewhere.kvprs");
    writeFile(elsewhere, presetText({}));
    // Built by hand, since reading the user folders could not produce an entry with a path outside
    // them.
    auto* stray = Preset::MakeUserPreset(elsewhere, "ELSEWHERE", manager->userDirectory, {});
    {
        // The background scan may still be reading the list.
        const std::scoped_lock lock(manager->presetsLock);
        manager->presets.push_back(stray);
    }
    EXPECT_FALSE(manager->deletePreset(stray));
    EXPECT_TRUE(elsewhere.existsAsFile());
    {
        const std::scoped_lock lock(manager->presetsLock);
        // Relies on the stray preset still being the last element, which holds because the failed
        // delete did not rebuild the list.
        manager->presets.pop_back();
    }
    // Freed by the test, and only after it has left the list; otherwise the manager or its scan
    // could still reach a deleted object.
    delete stray;

    EXPECT_EQ(presetNames(), names);
    EXPECT_EQ(manager->currentPreset, find("PULSE BASS"));
    EXPECT_EQ(delegate.saveFavoritesCount, favouriteSaves);
}

TEST_F(ManagerFixture, ReReadingUserPresetsForgetsTheCurrentOne)
{
    userPreset("Mine.kvprs", presetText({}));
    start();
    ASSERT_TRUE(manager->setPreset(find("MINE", true)));
    // Rebuilds the user preset objects. Both pointers are reset, since they would otherwise refer
    // to the old object, even though a preset of the same name exists again.
    manager->retrieveUserPresets();
    EXPECT_EQ(manager->currentPreset, nullptr);
    EXPECT_EQ(manager->selectedPreset, nullptr);
    EXPECT_NE(find("MINE", true), nullptr);

    // A factory preset stays current.
    ASSERT_TRUE(manager->setPreset(find("ZEN ARP")));
    manager->retrieveUserPresets();
    // Factory objects survive the re-read, so a pointer to one stays valid.
    EXPECT_EQ(manager->currentPreset, find("ZEN ARP"));
}

// ---------------------------------------------------------------------------------------------
// Filtering

TEST_F(ManagerFixture, Filters)
{
    userPreset("My Lead.kvprs", presetText({}, {"lead"}));
    userPreset("Kit.kvprs", presetText({}, {"drum"}));
    start();
    find("PULSE BASS")->setIsFavorite(true);
    find("MY LEAD", true)->setIsFavorite(true);

    struct Case
    {
        const char* name;
        const char* folder; // null: none selected
        Names categories;
        const char* search;
        Names expected;
    };
    // Several categories widen the result, while folder, categories and search text each narrow
    // it. With VARNIK SIGNATURE, lead or fxs, and the letter h, only 7TH HEAVEN is left. DEFAULT
    // has no category and so disappears as soon as one is chosen.
    const Case cases[] = {
        {"everything", nullptr, {}, "", merged({"KIT/user", "MY LEAD/user"})},
        {"ALL selected", "ALL", {}, "", merged({"KIT/user", "MY LEAD/user"})},
        {"a pack", "VARNIK ESSENTIALS", {}, "", {"ELECTRICITY", "PULSE BASS"}},
        {"user presets", "USER", {}, "", {"KIT/user", "MY LEAD/user"}},
        {"favourites", "FAVOURITES", {}, "", {"MY LEAD/user", "PULSE BASS"}},
        {"one category", nullptr, {"bass"}, "", {"DEEP LEAD BASS", "PULSE BASS"}},
        {"two categories: either", nullptr, {"drum", "arpeggiator"}, "", {"KIT/user", "SAME VALUES TOOL", "SAME VALUES WRITER", "ZEN ARP"}},
        {"unknown category", nullptr, {"choir"}, "", {}},
        {"search ignores case", nullptr, {}, "lead", {"DEEP LEAD BASS", "MY LEAD/user"}},
        {"search inside words", nullptr, {}, "ECTR", {"ELECTRICITY"}},
        {"category and search", nullptr, {"bass"}, "deep", {"DEEP LEAD BASS"}},
        {"folder and category", "BASSES", {"lead"}, "", {"DEEP LEAD BASS"}},
        {"folder, category and search", "VARNIK SIGNATURE", {"lead", "fxs"}, "h", {"7TH HEAVEN"}},
        {"search for the default", nullptr, {}, "def", {"DEFAULT"}},
        {"nothing matches", "USER", {}, "zzz", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Folder, categories and search text are all set in each round, so no case inherits a
        // filter from the one before.
        manager->selectedDirectory = c.folder != nullptr ? folder(c.folder) : nullptr;
        if (c.folder != nullptr)
        {
            ASSERT_NE(manager->selectedDirectory, nullptr);
        }
        manager->selectedCategories = c.categories;
        manager->searchText = c.search;
        // Compares the order too: filtering keeps the order of the list.
        EXPECT_EQ(presetNames(manager->filterPresets()), c.expected);
    }
}

TEST_F(ManagerFixture, FavouritesWithNoneMarkedIsEmpty)
{
    start();
    manager->selectedDirectory = folder("FAVOURITES");
    // Selecting FAVOURITES with nothing marked gives an empty result rather than falling back to
    // the whole list.
    EXPECT_TRUE(manager->filterPresets().empty());
}

// ---------------------------------------------------------------------------------------------
// Favourites

TEST_F(ManagerFixture, FavouritesTextRoundTrip)
{
    userPreset("My Lead.kvprs", presetText({}));
    start();
    find("PULSE BASS")->setIsFavorite(true);
    find("MY LEAD", true)->setIsFavorite(true);
    manager->presets.front()->setIsFavorite(true); // DEFAULT

    manager->saveFavoritePresets();
    // One line per favourite, in list order, made of the preset's own folder, a slash and its
    // name. The folder is the one the preset belongs to, not FAVOURITES.
    const juce::String expected = "ALL/DEFAULT\nUSER/MY LEAD\nVARNIK ESSENTIALS/PULSE BASS\n";
    EXPECT_EQ(delegate.favoritesText, expected);

    // Re-reading the user presets applies the stored text to the new objects.
    manager->retrieveUserPresets();
    std::vector<juce::String> marked;
    for (auto* p : manager->presets)
        if (p->isFavorite)
            marked.push_back(p->name);
    EXPECT_EQ(marked, (Names{"DEFAULT", "MY LEAD", "PULSE BASS"}));

    // No favourites: the empty text is still handed over.
    manager->retrieveFavoritePresets("");
    manager->saveFavoritePresets();
    // If the manager skipped the call for an empty list, the delegate would keep the old text and
    // the marks would return at the next start.
    EXPECT_EQ(delegate.favoritesText, "");
}

TEST_F(ManagerFixture, ReadingFavouritesTexts)
{
    userPreset("My Lead.kvprs", presetText({}));
    start();

    struct Case
    {
        const char* name;
        juce::String text;
        Names marked;
    };
    // A line counts only if folder and name both match exactly. With "BASSES/SUB ONE" and a
    // carriage return, the name still ends in that character and matches nothing; "A/B/C" has one
    // slash too many. A bad line does not affect the lines after it.
    const Case cases[] = {
        {"two lines", "VARNIK ESSENTIALS/PULSE BASS\nUSER/MY LEAD\n", {"MY LEAD", "PULSE BASS"}},
        {"no final line feed", "BASSES/SUB ONE", {"SUB ONE"}},
        {"moved to another pack", "BASSES/PULSE BASS\n", {}},
        {"user preset under a pack name", "VARNIK ESSENTIALS/MY LEAD\n", {}},
        {"carriage returns match nothing", "BASSES/SUB ONE\r\nUSER/MY LEAD\r\n", {}},
        {"names compare exactly", "basses/sub one\n", {}},
        {"malformed lines are skipped, the rest applies",
         "\n\nno slash\nA/B/C\n\"BASSES/SUB ONE\nUSER/\n/MY LEAD\nUSER/MY LEAD\nBASSES/DEEP LEAD BASS\n", {"DEEP LEAD BASS", "MY LEAD"}},
        {"an unmatched quote does not swallow later lines", "X/\"Y\nBASSES/SUB ONE\n", {"SUB ONE"}},
        {"duplicate lines", "BASSES/SUB ONE\nBASSES/SUB ONE\n", {"SUB ONE"}},
        {"the default preset", "ALL/DEFAULT\n", {"DEFAULT"}},
        {"empty text clears every mark", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        find("ZEN ARP")->setIsFavorite(true); // cleared by every text that does not name it
        manager->retrieveFavoritePresets(c.text);
        Names marked;
        for (auto* p : manager->presets)
        {
            if (p->isFavorite)
                marked.push_back(p->name);
            // The flag and the entry in directoryNames have to agree, and duplicate lines must not
            // add the folder a second time.
            EXPECT_EQ(std::count(p->directoryNames.begin(), p->directoryNames.end(), "FAVOURITES"), p->isFavorite ? 1 : 0);
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST_F(ManagerFixture, FavouritesSurviveEveryAcceptedName)
{
    start();
    // Names with spaces at the ends, quotes, non-ASCII letters, markup characters and the full 200
    // bytes, each of which has to pass through the line-based favourites text unchanged.
    const juce::String names[] = {
        " lead ", "a.b", "it's", juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93"), "50% <&> [1]",
        "x~y", "...", "#1 no", "tab?", juce::String::repeatedString("z", 200),
    };
    for (const auto& name : names)
    {
        ASSERT_TRUE(PresetManager::isAcceptablePresetName(name)) << name;
        ASSERT_TRUE(manager->savePresetAs(name, {})) << name;
    }

    // Marked only after the last save, because each save replaces the user preset objects and
    // marks not yet stored would be lost with them.
    for (auto* p : manager->presets)
        if (p->isUser())
            p->setIsFavorite(true);
    manager->saveFavoritePresets();
    const auto text = delegate.favoritesText;

    // Clears all marks first, so the ones found below can only come from the text that the
    // delegate stored.
    manager->retrieveFavoritePresets("");
    manager->retrieveUserPresets(); // applies the stored text to fresh objects
    int marked = 0;
    for (auto* p : manager->presets)
    {
        EXPECT_EQ(p->isFavorite, p->isUser()) << p->name;
        marked += p->isFavorite ? 1 : 0;
    }
    // Ten names were saved. Without this count, the loop above would also pass if no user preset
    // were listed at all.
    EXPECT_EQ(marked, 10);
    EXPECT_EQ(delegate.favoritesText, text);
}

TEST_F(ManagerFixture, ManyFavouritesSurviveInOrderEachOnce)
{
    start();
    // Listed presets among many lines of presets not installed, some lines repeated.
    juce::StringArray lines;
    juce::StringArray absent;
    for (int i = 0; i < 20000; ++i)
    {
        // The running number makes each line unique, for example "GONE 3/PRESET 10", since 10
        // modulo 7 is 3.
        const auto line = "GONE " + juce::String(i % 7) + "/PRESET " + juce::String(i);
        lines.add(line);
        absent.add(line);
        // Repeats a line that was added earlier, twenty times over the whole loop. For i = 2000
        // that is the line of preset 1000.
        if (i % 1000 == 0)
            lines.add(absent[i / 2]);
        if (i == 5000)
            lines.add("VARNIK ESSENTIALS/PULSE BASS");
        // SUB ONE is new here while PULSE BASS comes up for the second time, so a listed preset is
        // covered among the duplicates as well.
        if (i == 9000)
            lines.addArray(juce::StringArray{"BASSES/SUB ONE", "VARNIK ESSENTIALS/PULSE BASS"});
    }
    manager->retrieveFavoritePresets(lines.joinIntoString("\n") + "\n");
    manager->saveFavoritePresets();

    // Listed favourites in list order, then the other lines in the order read, each once.
    const auto expected = "VARNIK ESSENTIALS/PULSE BASS\nBASSES/SUB ONE\n" + absent.joinIntoString("\n") + "\n";
    // The lengths are compared first and the texts only as a truth value, because EXPECT_EQ would
    // print both texts, each hundreds of thousands of characters long, on failure.
    EXPECT_EQ(delegate.favoritesText.length(), expected.length());
    EXPECT_TRUE(delegate.favoritesText == expected);
    EXPECT_TRUE(find("PULSE BASS")->isFavorite);
    EXPECT_TRUE(find("SUB ONE")->isFavorite);

    // A star taken off stays off, whatever lines named the preset.
    find("PULSE BASS")->setIsFavorite(false);
    manager->saveFavoritePresets();
    manager->retrieveFavoritePresets(delegate.favoritesText);
    EXPECT_FALSE(find("PULSE BASS")->isFavorite);
    EXPECT_TRUE(find("SUB ONE")->isFavorite);
    // PULSE BASS was read from two lines. Neither may be kept as a line for a preset that is not
    // listed, or the star would return.
    EXPECT_FALSE(delegate.favoritesText.contains("PULSE BASS"));
}

// ---------------------------------------------------------------------------------------------
// Flags and the deferred re-sort

TEST_F(ManagerFixture, DeferredSortRunsOnce)
{
    delegate.favoritesText = "BASSES/SUB ONE\n";
    start();
    // Start-up has already asked for the favourites, so the check counts from here.
    const int retrieved = delegate.retrieveFavoritesCount;
    // Taken off without saving: if the star is back after the sort, the sort has read the stored
    // text again.
    find("SUB ONE")->setIsFavorite(false);

    manager->sortPresets();
    EXPECT_EQ(delegate.retrieveFavoritesCount, retrieved + 1);
    EXPECT_TRUE(find("SUB ONE")->isFavorite);
    EXPECT_TRUE(manager->presetsListNeedsUpdate);
    EXPECT_FALSE(manager->presetsNeedSorting);
    EXPECT_EQ(presetNames(), withDefault(factoryNames));

    manager->presetsListNeedsUpdate = false;
    // The pending flag is down now, so this call neither asks the delegate again nor requests a
    // new list.
    manager->sortPresets();
    EXPECT_EQ(delegate.retrieveFavoritesCount, retrieved + 1);
    EXPECT_FALSE(manager->presetsListNeedsUpdate);
}

TEST_F(ManagerFixture, ParameterChangesMarkThePresetModified)
{
    start();
    manager->presetNameNeedsUpdate = false;
    // The call comes from a thread other than the one that owns the manager; the join makes its
    // effects visible before they are checked.
    std::thread other([this] { manager->parameterHasChanged(); });
    other.join();
    EXPECT_TRUE(manager->presetModified);
    EXPECT_TRUE(manager->presetNameNeedsUpdate);
}

// ---------------------------------------------------------------------------------------------
// The background scan against the message thread

TEST_F(ManagerFixture, ScanRereadsUserCategories)
{
    userPreset("Mine.kvprs", presetText({}, {"bass"}));
    // Built here instead of through start(), because the lock has to be held before init() can set
    // the scan going.
    manager = std::make_unique<PresetManager>("kvprs", testPresetsArchive(), "Electricity", new PresetParser());
    delegate.manager = manager.get();
    {
        std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
        manager->init(&delegate, nullptr, delegate.defaults);
        // The user preset's categories are already read during init(), unlike those of pack files.
        EXPECT_EQ(find("MINE", true)->categories, (Names{"bass"}));
        // Changed on disk before the scan could look.
        userPreset("Mine.kvprs", presetText({}, {"lead", "fxs"}));
    }
    // Waits up to 2000 times 5 ms, about ten seconds, for the scan to see the new text. The preset
    // is looked up afresh in each round, under the lock.
    bool updated = false;
    for (int i = 0; i < 2000 && !updated; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
        updated = find("MINE", true)->categories == Names{"lead", "fxs"};
    }
    EXPECT_TRUE(updated);
}

TEST_F(ManagerFixture, ScanRunsAlongsideMessageThreadWork)
{
    // The padding gives names from "User 000" to "User 149", so they have equal length and sort in
    // numeric order.
    for (int i = 0; i < 150; ++i)
        userPreset("User " + juce::String(i).paddedLeft('0', 3) + ".kvprs", presetText({{"Volume", "-1"}}, {"lead"}));
    start();

    // Everything the editor and the host processor do on the message thread, while the scan
    // (about 0.7 s for this list) reads categories on its own thread.
    for (int round = 0; round < 20; ++round)
    {
        manager->selectedCategories = {"lead"};
        manager->searchText = "user";
        // Stays at 150 in every round: the extra preset of a round is deleted again before the
        // next one, and its category is fxs, not lead.
        EXPECT_EQ(manager->filterPresets().size(), 150u);
        manager->selectedCategories.clear();
        manager->searchText.clear();

        {
            // Held across finding and marking, because the scan may be working on the same objects
            // at that moment.
            std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
            auto* p = find("USER 010", true);
            ASSERT_NE(p, nullptr);
            // Marked in the first round; later rounds find the mark already set, restored from the
            // stored text.
            if (!p->isFavorite)
                p->setIsFavorite(true);
        }
        manager->saveFavoritePresets();
        manager->retrieveFavoritePresets(delegate.favoritesText);

        const auto name = "Round " + juce::String(round);
        // Each round saves, loads and deletes a preset of its own, so the user presets are rebuilt
        // repeatedly while the scan goes through the list.
        ASSERT_TRUE(manager->savePresetAs(name, {"fxs"}));
        ASSERT_TRUE(manager->setPreset(name, true));
        ASSERT_TRUE(manager->deletePreset(find(name.toUpperCase(), true)));
        manager->sortPresets();
        manager->parameterHasChanged();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(manager->presetsLock);
        EXPECT_TRUE(find("USER 010", true)->isFavorite);
        // The 11 factory presets plus 151, that is 150 user presets and DEFAULT, make 162.
        EXPECT_EQ(presetNames().size(), factoryNames.size() + 151);
    }
    // Destroyed while the scan may still be running: the destructor stops and joins it.
    manager.reset();
    // All twenty "Round" files have been deleted again, which leaves the 150 written at the start.
    EXPECT_EQ(folders.presetFolder().getNumberOfChildFiles(juce::File::findFiles), 150);
}

// ---------------------------------------------------------------------------------------------
// Files that are not what they seem, and the flags and favourites around saving and deleting

TEST_F(ManagerFixture, SavingNeverReplacesAFolderOfThatName)
{
    start();
    const auto taken = folders.presetFolder().getChildFile("Taken.kvprs");
    // This folder is empty, unlike the one in the failed-save test. An empty directory can be
    // deleted in one step, so a replace that removes its target first could succeed here.
    ASSERT_TRUE(taken.createDirectory());
    EXPECT_FALSE(manager->savePresetAs("Taken", {}));
    EXPECT_TRUE(taken.isDirectory());
    EXPECT_EQ(find("TAKEN", true), nullptr);
}

TEST_F(ManagerFixture, ALinkWhoseTargetIsGoneCanBeDeleted)
{
    ASSERT_TRUE(folders.presetFolder().createDirectory());
    const auto link = folders.presetFolder().getChildFile("Ghost.kvprs");
    // The target is never created, so the link leads nowhere from the start. The call is made on
    // the target file and takes the place of the link as its argument.
    ASSERT_TRUE(folders.root.getChildFile("gone.kvprs").createSymbolicLink(link, true));
    const auto outside = folders.root.getChildFile("outside.kvprs");
    ASSERT_TRUE(outside.replaceWithText(presetText({})));
    ASSERT_TRUE(outside.createSymbolicLink(folders.presetFolder().getChildFile("Pointer.kvprs"), true));
    start();

    // A link without a target is still listed by its own name, so the user can get rid of it.
    auto* ghost = find("GHOST", true);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(manager->deletePreset(ghost));
    // Asks about the link itself, since a test for an existing file would follow the link and
    // report nothing whether or not it was removed.
    EXPECT_FALSE(link.isSymbolicLink());
    EXPECT_EQ(find("GHOST", true), nullptr);

    // Deleting a linked preset removes the link, never what it points to.
    ASSERT_NE(find("POINTER", true), nullptr);
    EXPECT_TRUE(manager->deletePreset(find("POINTER", true)));
    EXPECT_TRUE(outside.existsAsFile());
}

TEST_F(ManagerFixture, SavingAndDeletingAskForANewList)
{
    start();
    manager->presetsListNeedsUpdate = false;
    ASSERT_TRUE(manager->savePresetAs("Fresh", {"lead"}));
    EXPECT_TRUE(manager->presetsListNeedsUpdate.load());

    manager->presetsListNeedsUpdate = false;
    // The saved preset is found under its upper-case name; the flag was lowered before, so it can
    // only have been raised by the delete.
    ASSERT_TRUE(manager->deletePreset(find("FRESH", true)));
    EXPECT_TRUE(manager->presetsListNeedsUpdate.load());

    manager->presetsListNeedsUpdate = false;
    // A refused name changes nothing on disk, so the list must not be asked to refresh either.
    EXPECT_FALSE(manager->savePresetAs("..", {}));
    EXPECT_FALSE(manager->presetsListNeedsUpdate.load());
}

TEST_F(ManagerFixture, FavouritesOfPresetsNotListedAreKept)
{
    userPreset("Other.kvprs", presetText({}));
    // Two of the three lines name presets that are not listed, one in an unknown folder and one in
    // USER.
    delegate.favoritesText = "GONE PACK/GONE\nUSER/OTHER\nUSER/ON ANOTHER DISK\n";
    start();
    ASSERT_TRUE(find("OTHER", true)->isFavorite);

    manager->saveFavoritePresets();
    // The listed favourite moves to the front and the other two follow in the order they were
    // read, so marks for presets that are absent at the moment survive a save.
    EXPECT_EQ(delegate.favoritesText, "USER/OTHER\nGONE PACK/GONE\nUSER/ON ANOTHER DISK\n");

    // A star taken off a listed preset goes; the others stay.
    find("OTHER", true)->setIsFavorite(false);
    manager->saveFavoritePresets();
    EXPECT_EQ(delegate.favoritesText, "GONE PACK/GONE\nUSER/ON ANOTHER DISK\n");
}

namespace
{
// Everything the library lists after start-up, as text: folders with their descriptions and
// pictures, presets in order with their folder, entry and categories, and the current preset.
juce::StringArray listing(PresetManager& library)
{
    // The background category scan may still be writing categories.
    const std::lock_guard<std::recursive_mutex> lock(library.presetsLock);
    juce::StringArray lines;
    // Written as text because two managers do not share objects, so pointers could not be
    // compared.
    for (auto* folder : library.directories)
        lines.add("folder " + folder->name + " | " + juce::String(static_cast<int>(folder->packInfo.directoryType)) + " | "
                  + folder->packInfo.name + " | " + folder->packInfo.description + " | "
                  + folder->packInfo.webURL.toString(false) + " | " + (folder->packInfo.isVarnikPack ? "maker" : "-")
                  + " | " + juce::String(folder->image.getWidth()) + "x" + juce::String(folder->image.getHeight()));
    for (auto* preset : library.presets)
    {
        // A dash stands for a missing folder, as it does below for a missing current preset, so
        // that null becomes a visible difference and not a crash.
        juce::String line = "preset " + preset->name + " | " + (preset->directory != nullptr ? preset->directory->name : "-")
                            + " | " + juce::String(static_cast<int>(preset->kind)) + " | "
                            + juce::String(preset->zipEntryIndex) + " |";
        for (const auto& category : preset->categories)
            line << " " << category;
        lines.add(line);
    }
    lines.add("current " + (library.currentPreset != nullptr ? library.currentPreset->name : juce::String("-")));
    return lines;
}
} // namespace

// The archive read ahead on worker threads (as the plug-in's factory does while it builds the
// kernel) gives the same library as the archive read by init, for the shipped library too.
TEST(PresetManagerReadAhead, GivesTheSameLibraryAsReadingInInit)
{
    const std::pair<const char*, PresetManager::PresetsBinData> archives[] = {
        {"test presets", testPresetsArchive()},
        {"factory library", {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize}}};
    for (const auto& [label, archive] : archives)
    {
        SCOPED_TRACE(label);
        TemporaryDocuments folders;
        juce::StringArray listings[2];
        juce::ValueTree loaded[2];
        // The first round lets init() read the archive, the second starts the reading ahead of it;
        // everything else is the same.
        for (int readAhead = 0; readAhead < 2; ++readAhead)
        {
            // Declared before the library, so it outlives the library, which still holds a pointer
            // to it.
            TestDelegate delegate;
            PresetManager library("kvprs", archive, "Electricity", new PresetParser());
            delegate.manager = &library;
            if (readAhead == 1)
            {
                library.startReadingFactoryArchive();
                library.startReadingFactoryArchive(); // a second call changes nothing
            }
            library.init(&delegate, nullptr, delegate.defaults);
            listings[readAhead] = listing(library);
            // Copies the handle to the shared tree, which keeps the values alive after the
            // delegate is destroyed at the end of the round.
            loaded[readAhead] = delegate.state;
        }
        // Guards against two equally empty listings passing as equal. The test archive gives
        // exactly 20 lines: 7 folders, 12 presets and the current one.
        EXPECT_GE(listings[0].size(), 20);
        EXPECT_TRUE(listings[0].contains("current ELECTRICITY"));
        EXPECT_EQ(listings[1], listings[0]);
        EXPECT_TRUE(loaded[1].isEquivalentTo(loaded[0]));
    }
}

// A library dropped while its archive is still being read waits for the reading and frees it;
// one without an archive has nothing to read ahead.
TEST(PresetManagerReadAhead, DroppedWhileReadingOrWithoutArchive)
{
    TemporaryDocuments folders;
    for (int i = 0; i < 4; ++i)
    {
        PresetManager library("kvprs", {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize}, "Electricity",
                              new PresetParser());
        // The library goes out of scope right after this, with init() never called, so the
        // destructor has to wait for the workers by itself.
        library.startReadingFactoryArchive();
        EXPECT_EQ(library.directories.size(), 3u); // the lists change only in init
    }
    TestDelegate delegate;
    PresetManager plain;
    // Has no effect without an archive, and init() afterwards works as usual: three fixed folders
    // and DEFAULT as the single preset.
    plain.startReadingFactoryArchive();
    plain.init(&delegate, nullptr, delegate.defaults);
    EXPECT_EQ(plain.directories.size(), 3u);
    EXPECT_EQ(plain.presets.size(), 1u);
}
