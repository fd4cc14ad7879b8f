/*
 * Checks where the user and resource folders are placed, that asking for one creates it, and that
 * a failure gives the empty path. The base directories are static state of ResourcesManager, so
 * each test holds a TemporaryDocuments that sets them and resets them when it goes.
 */
#include "Preset/ResourcesManager.h"
#include "PresetTestSupport.h"

using namespace quarzel::test;

TEST(ResourcesManagerTest, UserFoldersAreCreatedUnderDocuments)
{
    TemporaryDocuments folders;
    const auto presets = ResourcesManager::getUserDirectory("Presets");
    EXPECT_EQ(presets, folders.presetFolder());
    EXPECT_TRUE(presets.isDirectory());

    // An empty sub-folder is the product folder itself, the legacy location.
    EXPECT_EQ(ResourcesManager::getUserDirectory(""), folders.productFolder());

    const auto resources = ResourcesManager::getResourcesDirectory("Presets");
    EXPECT_EQ(resources, folders.library.getChildFile("Audio/Presets/VARNIK/VARNIK Quarzel/Presets"));
    EXPECT_TRUE(resources.isDirectory());
}

TEST(ResourcesManagerTest, AFolderThatCannotBeCreatedGivesTheEmptyPath)
{
    TemporaryDocuments folders;
    // Documents is a plain file here, so nothing can be created below it (even for root).
    const auto blocked = folders.root.getChildFile("NotAFolder");
    writeFile(blocked, "x");
    // Replaces the bases set by the fixture, whose destructor still resets them afterwards.
    ResourcesManager::setBaseDirectories(blocked, blocked);

    EXPECT_EQ(ResourcesManager::getUserDirectory("Presets"), juce::File());
    EXPECT_EQ(ResourcesManager::getUserDirectory(""), juce::File());
    EXPECT_EQ(ResourcesManager::getResourcesDirectory("Presets"), juce::File());
    EXPECT_TRUE(blocked.existsAsFile());
    // "Library" is absent because the fixture names that folder without creating it. The failed
    // calls have left nothing behind either.
    EXPECT_EQ(folders.allFiles(), (juce::StringArray{"Documents", "NotAFolder"}));
}

TEST(ResourcesManagerTest, CheckDirectory)
{
    TemporaryDocuments folders;
    const auto file = folders.root.getChildFile("file");
    writeFile(file, "x");
    EXPECT_TRUE(ResourcesManager::checkDirectory(folders.root));
    // An existing plain file passes as well. What fails is a path that neither exists nor can be
    // created, such as one below a file.
    EXPECT_TRUE(ResourcesManager::checkDirectory(file));
    EXPECT_TRUE(ResourcesManager::checkDirectory(folders.root.getChildFile("new")));
    EXPECT_TRUE(folders.root.getChildFile("new").isDirectory());
    EXPECT_FALSE(ResourcesManager::checkDirectory(file.getChildFile("below")));
    EXPECT_FALSE(ResourcesManager::checkDirectory(juce::File()));
}
