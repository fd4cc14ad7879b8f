/*
 * Checks how presets and preset folders are built, linked, sorted and unlinked. Pack and user
 * presets add themselves to the folder they are given and take themselves out when destroyed, so
 * each test declares its folders before the presets that point at them. The sorting tests feed
 * shuffled lists to the comparison functions and compare the resulting names. Only the category
 * test touches the disk, through a temporary folder and a parser passed in by the test.
 */
#include <algorithm>

#include "Preset/Preset.h"
#include "Preset/PresetDirectory.h"
#include "Preset/PresetParser.h"
#include "Preset/VectorHelper.h"
#include "PresetTestSupport.h"

using namespace quarzel::test;

using Names = std::vector<juce::String>;

TEST(PresetDirectoryTest, FixedFoldersCarryTheirOwnNames)
{
    // The given name counts for Pack alone: "whatever" with All still gives "ALL", while "BASSES"
    // with Pack stays as it is.
    const std::tuple<PackInfo::DirectoryType, const char*, const char*> cases[] = {
        {PackInfo::All, "whatever", "ALL"},
        {PackInfo::User, "", "USER"},
        {PackInfo::Favorites, "x", "FAVOURITES"},
        {PackInfo::Pack, "BASSES", "BASSES"},
    };
    for (const auto& [type, given, expected] : cases)
    {
        PresetDirectory folder(type, given);
        EXPECT_EQ(folder.name, expected);
        EXPECT_TRUE(folder.isDirectory);
        EXPECT_EQ(folder.packInfo.directoryType, type);
    }

    // A folder made from a path is named after the last path component in upper case, while
    // filePath keeps the original spelling.
    PresetDirectory fromDisk(juce::File("/some/where/Anna Sound"));
    EXPECT_EQ(fromDisk.name, "ANNA SOUND");
    EXPECT_EQ(fromDisk.filePath, "/some/where/Anna Sound");
    EXPECT_EQ(fromDisk.packInfo.directoryType, PackInfo::Pack);
}

TEST(PresetTest, ConstructionFillsFolderNamesAndRegisters)
{
    PresetDirectory all(PackInfo::All, "");
    PresetDirectory user(PackInfo::User, "");
    PresetDirectory pack(PackInfo::Pack, "BASSES");

    Preset zip(7, "SUB", &pack, {"BASSES"}, {"bass"});
    EXPECT_EQ(zip.kind, PresetKind::ZipEntry);
    EXPECT_EQ(zip.zipEntryIndex, 7);
    // "ALL" is put in front of the folder names handed to the constructor.
    EXPECT_EQ(zip.directoryNames, (Names{"ALL", "BASSES"}));
    EXPECT_EQ(zip.categories, (Names{"bass"}));
    EXPECT_FALSE(zip.isFavorite);
    EXPECT_FALSE(zip.isDirectory);
    EXPECT_TRUE(zip.filePath.isEmpty());

    Preset file(juce::File("/p/Pad.kvprs"), "PAD", &pack, {"BASSES"}, {});
    EXPECT_EQ(file.kind, PresetKind::PackFile);
    EXPECT_EQ(file.filePath, "/p/Pad.kvprs");
    // A preset that comes from a file has no archive index, which shows as -1.
    EXPECT_EQ(file.zipEntryIndex, -1);

    // The caller owns the returned preset. No folder names are passed, yet the result carries
    // "ALL" and "USER".
    std::unique_ptr<Preset> mine(Preset::MakeUserPreset(juce::File("/u/Mine.kvprs"), "MINE", &user, {"lead"}));
    EXPECT_EQ(mine->kind, PresetKind::User);
    EXPECT_TRUE(mine->isUser());
    EXPECT_EQ(mine->directoryNames, (Names{"ALL", "USER"}));

    Preset defaults(juce::ValueTree("Parameters"), &all);
    EXPECT_TRUE(defaults.isDefault());
    EXPECT_EQ(defaults.name, "DEFAULT");
    EXPECT_EQ(defaults.directoryNames, (Names{"ALL"}));
    EXPECT_EQ(defaults.directory, &all);

    // Folders list raw pointers in construction order. The DEFAULT preset points at its folder
    // without being listed there, so the count of `all` stays 0.
    EXPECT_EQ(pack.presets, (std::vector<PresetObject*>{&zip, &file}));
    EXPECT_EQ(user.presets, (std::vector<PresetObject*>{mine.get()}));
    EXPECT_EQ(all.presetCount(), 0);

    mine.reset();
    EXPECT_EQ(user.presetCount(), 0);
}

TEST(PresetTest, DestroyingAPresetLeavesItsFolder)
{
    PresetDirectory pack(PackInfo::Pack, "P");
    auto* a = new Preset(1, "A", &pack, {"P"}, {});
    Preset b(2, "B", &pack, {"P"}, {});
    // Null entries are tolerated and not counted: two presets and a null give 2. Destroying `a`
    // removes its entry instead of nulling it, which leaves `b` in front.
    pack.presets.push_back(nullptr);
    EXPECT_EQ(pack.presetCount(), 2);
    delete a;
    EXPECT_EQ(pack.presetCount(), 1);
    EXPECT_EQ(pack.presets.front(), &b);
}

TEST(PresetTest, FavouriteOnAndOffRestoresFolderNames)
{
    PresetDirectory pack(PackInfo::Pack, "P");
    Preset preset(1, "A", &pack, {"P", "EXTRA"}, {});
    const auto before = preset.directoryNames;
    preset.setIsFavorite(true);
    EXPECT_TRUE(preset.isFavorite);
    // The favourites name goes to the end, so taking it off again restores the earlier list
    // exactly.
    EXPECT_EQ(preset.directoryNames, (Names{"ALL", "P", "EXTRA", "FAVOURITES"}));
    EXPECT_TRUE(VectorHelper::contains(preset.directoryNames, "FAVOURITES"));
    EXPECT_FALSE(VectorHelper::contains(preset.directoryNames, "favourites"));
    preset.setIsFavorite(false);
    EXPECT_FALSE(preset.isFavorite);
    EXPECT_EQ(preset.directoryNames, before);
}

TEST(PresetTest, SortOrder)
{
    PresetDirectory all(PackInfo::All, "");
    PresetDirectory user(PackInfo::User, "");
    PresetDirectory pack(PackInfo::Pack, "P");

    // Owns the presets while `list` holds raw pointers. Growing this vector moves the unique_ptrs
    // and not the presets, so those pointers stay valid.
    std::vector<std::unique_ptr<Preset>> owned;
    auto zip = [&](const char* name) { return owned.emplace_back(new Preset(0, name, &pack, {"P"}, {})).get(); };
    auto mine = [&](const char* name)
    { return owned.emplace_back(Preset::MakeUserPreset(juce::File("/u/x.kvprs"), name, &user, {})).get(); };

    // Shuffled on purpose; the expected order below is the only correct one.
    std::vector<Preset*> list = {
        zip("ZEN"), mine("BASS"), zip("BASS 2"), zip("BASS"), zip("7TH"), zip("ÄRA"), zip("A"),
        zip("BASS "), owned.emplace_back(new Preset(juce::ValueTree(), &all)).get(), zip("AB"), zip("Z"),
    };
    std::stable_sort(list.begin(), list.end(), Preset::comparePresets);

    Names names;
    for (auto* p : list)
        names.push_back(p->name + (p->isUser() ? "/user" : ""));
    // DEFAULT comes first whatever its name, then digits before letters, and a shorter name before
    // a longer one that starts with it. The user's BASS follows the archive's although it was
    // listed earlier, so the comparison decides this and not the stable sort. "ÄRA" lands after
    // "ZEN", not beside "A".
    EXPECT_EQ(names, (Names{"DEFAULT", "7TH", "A", "AB", "BASS", "BASS/user", "BASS ", "BASS 2", "Z", "ZEN", "ÄRA"}));

    Preset other(0, "BASS", &pack, {"P"}, {});
    // Entries 4 and 5 are both called BASS, the first from the archive and the second the user's,
    // so equality needs more than the same name.
    EXPECT_TRUE(other == *list[4]);
    EXPECT_FALSE(other == *list[5]);
}

TEST(PresetDirectoryTest, SortOrder)
{
    std::vector<std::unique_ptr<PresetDirectory>> owned;
    auto pack = [&](const char* name, bool maker)
    {
        auto* folder = owned.emplace_back(new PresetDirectory(PackInfo::Pack, name)).get();
        folder->packInfo.isVarnikPack = maker;
        return folder;
    };
    std::vector<PresetDirectory*> list = {
        pack("BASSES", false), owned.emplace_back(new PresetDirectory(PackInfo::Favorites, "")).get(),
        pack("VARNIK SIGNATURE", true), pack("ANNA SOUND", false),
        owned.emplace_back(new PresetDirectory(PackInfo::User, "")).get(), pack("VARNIK ESSENTIALS", true),
        owned.emplace_back(new PresetDirectory(PackInfo::All, "")).get(),
    };
    std::stable_sort(list.begin(), list.end(), PresetDirectory::compareDirectories);
    Names names;
    for (auto* folder : list)
        names.push_back(folder->name);
    // The three fixed folders lead, then packs with isVarnikPack set, then the rest, each group of
    // packs by name. The flag outranks the name, as VARNIK SIGNATURE comes before ANNA SOUND.
    EXPECT_EQ(names, (Names{"ALL", "USER", "FAVOURITES", "VARNIK ESSENTIALS", "VARNIK SIGNATURE", "ANNA SOUND", "BASSES"}));
}

TEST(PresetTest, CheckCategoriesReadsTheFile)
{
    TemporaryDocuments folders;
    PresetParser parser;
    PresetDirectory user(PackInfo::User, "");
    PresetDirectory all(PackInfo::All, "");

    const auto file = folders.root.getChildFile("Mine.kvprs");
    writeFile(file, presetText({{"Volume", "-1"}}, {"Lead", "fxs"}));
    // Created without categories, so what checkCategories leaves here was read from the file, with
    // "Lead" turned into "lead".
    std::unique_ptr<Preset> mine(Preset::MakeUserPreset(file, "MINE", &user, {}));
    mine->checkCategories(&parser);
    EXPECT_EQ(mine->categories, (Names{"lead", "fxs"}));

    // A file that went away leaves no categories.
    file.deleteFile();
    mine->checkCategories(&parser);
    EXPECT_TRUE(mine->categories.empty());

    // Archive entries keep what they were given; DEFAULT has no file and no categories.
    Preset zip(3, "Z", nullptr, {}, {"bass"});
    zip.checkCategories(&parser);
    EXPECT_EQ(zip.categories, (Names{"bass"}));
    Preset defaults(juce::ValueTree(), &all);
    defaults.checkCategories(&parser);
    EXPECT_TRUE(defaults.categories.empty());
}
