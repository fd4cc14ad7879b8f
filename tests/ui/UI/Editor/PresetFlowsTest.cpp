// What a user does with the header and the preset browser, through the framework's event path,
// on the product editor with the shipped factory library and a user folder in a private home.

#include <algorithm>

#include <gtest/gtest.h>

#include "../Header/HeaderTestSupport.h"
#include "EditorHarness.h"
#include "PresetData.h"
#include "Preset/PresetManager.h"
#include "Preset/ResourcesManager.h"
#include "Processors/AppProperties.h"
#include "UI/Overlays/AboutOverlay.h"
#include "UI/Overlays/Browser/PresetBrowser.h"
#include "UI/Overlays/OverlaysManager.h"
#include "UI/PluginHeader.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
std::unique_ptr<KivoProcessor> factoryProcessor()
{
    return std::unique_ptr<KivoProcessor>(KivoProcessor::create(
        createKivoDSPKernel(), {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize}, {}));
}

class PresetFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.processor = factoryProcessor();
        open();
    }

    void open()
    {
        editor = &h.open();
        // Ticks come from the test alone, also while messages are pumped.
        editor->stopTimer();
        header = editor->header;
        browser = header->presetBrowser;
        mouse = std::make_unique<Mouse>(*h.frame);
        // The library's one deferred re-sort after start-up, done now rather than whenever
        // the processor's timer comes to it during a flow.
        library().sortPresets();
        h.tick();
    }

    void click(juce::Component& target) { mouse->click(target, target.getLocalBounds().getCentre().toFloat()); }

    // Clicks the name part of a preset list row (beside its star).
    void clickPresetRow(int row)
    {
        browser->presetsList->scrollToEnsureRowIsOnscreen(row);
        auto* item = browser->presetsList->getComponentForRowNumber(row);
        ASSERT_NE(item, nullptr) << "row " << row;
        mouse->click(*item, {0.6f * static_cast<float>(item->getWidth()), 0.5f * static_cast<float>(item->getHeight())});
    }

    void clickFolder(const juce::String& name)
    {
        const auto& rows = browser->directoriesModel->elements;
        const auto found = std::find_if(rows.begin(), rows.end(), [&](PresetObject* o) { return o->name == name; });
        ASSERT_NE(found, rows.end()) << name.toStdString();
        const int row = static_cast<int>(found - rows.begin());
        browser->directoriesList->scrollToEnsureRowIsOnscreen(row);
        auto* item = browser->directoriesList->getComponentForRowNumber(row);
        ASSERT_NE(item, nullptr);
        mouse->click(*item, {0.6f * static_cast<float>(item->getWidth()), 0.5f * static_cast<float>(item->getHeight())});
    }

    void type(juce::TextEditor& editorBox, const juce::String& text)
    {
        // What the message loop delivers before a user can type (the box's own deferred
        // updates after it was filled in).
        pumpMessages();
        click(editorBox);
        editorBox.selectAll();
        editorBox.insertTextAtCaret(text);
        // The editor reports text changes asynchronously.
        pumpMessages();
    }

    void openBrowser()
    {
        if (!browser->isVisible())
            click(header->presetNameButton);
        ASSERT_TRUE(browser->isVisible());
    }

    juce::String shownName() { return header->presetNameButton.getButtonText(); }

    // Stars `preset` as another instance does, through the settings file alone.
    static void saveFavouriteElsewhere(Preset* preset)
    {
        AppProperties other;
        other.saveFavoritePresets(other.retrieveFavoritePresets() + preset->directory->name + "/" + preset->name + "\n");
    }

    // Clicks the star of a preset list row.
    void clickStar(int row)
    {
        browser->presetsList->scrollToEnsureRowIsOnscreen(row);
        auto* item = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(row));
        ASSERT_NE(item, nullptr) << "row " << row;
        // Drawn once, as on screen, which places the star.
        paint(*editor);
        click(*item->itemButton);
    }

    // Whether the star of a row on screen is on.
    bool starShown(int row)
    {
        auto* item = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(row));
        if (item == nullptr)
            ADD_FAILURE() << "row " << row << " is not on screen";
        return item != nullptr && item->itemButton->getToggleState();
    }

    std::vector<juce::String> listedNames()
    {
        std::vector<juce::String> names;
        for (auto* object : browser->presetsModel->elements)
            names.push_back(object->name);
        return names;
    }

    juce::File userFolder() { return ResourcesManager::getUserDirectory("Presets"); }
    PresetManager& library() { return *h.processor->presetManager; }
    Preset* current()
    {
        std::lock_guard<std::recursive_mutex> lock(library().presetsLock);
        return library().currentPreset;
    }

    void saveAs(const juce::String& name)
    {
        openBrowser();
        click(*browser->saveAsButton);
        ASSERT_TRUE(browser->saveAsDialog->isVisible());
        type(*browser->saveAsDialog->nameEditor, name);
        click(*browser->saveAsDialog->saveButton);
        h.tick();
    }

    LinkRecorder links;
    EditorHarness h;
    KivoEditor* editor = nullptr;
    PluginHeader* header = nullptr;
    PresetBrowser* browser = nullptr;
    std::unique_ptr<Mouse> mouse;
};

TEST_F(PresetFlows, TheNameShowsTheModifiedMarkAfterAnEdit)
{
    EXPECT_EQ(shownName(), "ELECTRICITY");
    h.set(P::FilterCutoff, h.value(P::FilterCutoff) * 0.5f);
    h.tick();
    EXPECT_EQ(shownName(), "*ELECTRICITY");
}

TEST_F(PresetFlows, ArrowsStepAndWrapThroughTheFilteredList)
{
    openBrowser();
    type(*browser->searchBar, "an");
    const auto names = listedNames();
    ASSERT_GE(names.size(), 3u);
    for (const auto& name : names)
        EXPECT_TRUE(name.containsIgnoreCase("an")) << name;

    // The loaded preset is not in the list: next gives the first row, then steps on.
    click(header->nextButton);
    h.tick();
    EXPECT_EQ(shownName(), names.front());
    for (std::size_t i = 1; i < names.size(); ++i)
    {
        click(header->nextButton);
        h.tick();
        EXPECT_EQ(shownName(), names[i]);
    }
    click(header->nextButton);
    h.tick();
    EXPECT_EQ(shownName(), names.front()) << "next on the last row wraps to the first";
    click(header->previousButton);
    h.tick();
    EXPECT_EQ(shownName(), names.back()) << "previous on the first row wraps to the last";

    // Clearing the search restores the whole ALL list.
    type(*browser->searchBar, "");
    EXPECT_EQ(listedNames().size(), library().filterPresets().size());
    EXPECT_GT(listedNames().size(), names.size());
}

TEST_F(PresetFlows, CategoryTagsAndFoldersFilterTheList)
{
    openBrowser();
    const auto all = listedNames().size();
    auto& tags = browser->categoriesSelector->toggleButtons;
    ASSERT_EQ(tags.size(), 7u);
    // "BASS" is the second of the design's categories.
    click(*tags[1]);
    const auto basses = listedNames();
    ASSERT_FALSE(basses.empty());
    EXPECT_LT(basses.size(), all);
    for (auto* object : browser->presetsModel->elements)
    {
        const auto& categories = static_cast<Preset*>(object)->categories;
        EXPECT_NE(std::find(categories.begin(), categories.end(), "bass"), categories.end()) << object->name;
    }
    click(*tags[1]);
    EXPECT_EQ(listedNames().size(), all);

    clickFolder("USER");
    EXPECT_TRUE(listedNames().empty());
}

TEST_F(PresetFlows, FavouriteStarsSurviveANewInstance)
{
    openBrowser();
    clickPresetRow(3);
    const auto starred = browser->presetsModel->elements[3]->name;
    auto* item = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(3));
    ASSERT_NE(item, nullptr);
    // Drawn once, as on screen, which places the star.
    paint(*editor);
    click(*item->itemButton);
    EXPECT_TRUE(static_cast<Preset*>(browser->presetsModel->elements[3])->isFavorite);

    clickFolder("FAVOURITES");
    EXPECT_EQ(listedNames(), std::vector<juce::String>{starred});

    h.close();
    h.processor = factoryProcessor();
    open();
    openBrowser();
    clickFolder("FAVOURITES");
    EXPECT_EQ(listedNames(), std::vector<juce::String>{starred});
}

TEST_F(PresetFlows, SaveAsWritesTheUserPresetAndLoadsIt)
{
    h.set(P::FilterCutoff, 1234.0f);
    const float cutoff = h.value(P::FilterCutoff);
    saveAs("Test 1");
    EXPECT_TRUE(userFolder().getChildFile("Test 1.kvprs").existsAsFile());
    EXPECT_EQ(shownName(), "TEST 1");
    ASSERT_NE(current(), nullptr);
    EXPECT_TRUE(current()->isUser());
    EXPECT_FALSE(browser->saveAsDialog->isVisible());
    // Listed and selected, with SAVE and DELETE available for it.
    const auto row = browser->presetsModel->getIndexOfElement(current());
    EXPECT_GE(row, 0);
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), row);
    EXPECT_TRUE(browser->saveButton->isEnabled());
    EXPECT_TRUE(browser->deleteButton->isEnabled());
    EXPECT_NEAR(h.value(P::FilterCutoff), cutoff, 0.01f);
}

// Saving under the name of a factory preset keeps the session's sound: the file just written
// is loaded, not the factory preset of that name.
TEST_F(PresetFlows, SaveAsUnderAFactoryNameKeepsTheSessionsSound)
{
    for (const char* name : {"Electricity", "Default"})
    {
        h.set(P::FilterCutoff, 777.0f);
        h.set(P::Osc2Fine, 0.3f);
        const float cutoff = h.value(P::FilterCutoff);
        const float fine = h.value(P::Osc2Fine);
        saveAs(name);
        ASSERT_NE(current(), nullptr) << name;
        EXPECT_TRUE(current()->isUser()) << name;
        EXPECT_EQ(current()->name, juce::String(name).toUpperCase());
        EXPECT_NEAR(h.value(P::FilterCutoff), cutoff, 0.01f) << name;
        EXPECT_NEAR(h.value(P::Osc2Fine), fine, 1e-4f) << name;
        EXPECT_EQ(shownName(), juce::String(name).toUpperCase());
    }
}

TEST_F(PresetFlows, SaveAsARefusedNameKeepsTheDialogOpenAndWritesNothing)
{
    for (const char* name : {"a/b", "..", "~home"})
    {
        saveAs(name);
        EXPECT_TRUE(browser->saveAsDialog->isVisible()) << name;
        EXPECT_TRUE(browser->saveAsDialog->refusalLabel->isVisible()) << name;
        EXPECT_FALSE(browser->saveAsDialog->refusalLabel->getText().isEmpty()) << name;
        click(*browser->saveAsDialog->cancelButton);
    }
    EXPECT_TRUE(userFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_EQ(shownName(), "ELECTRICITY");
}

TEST_F(PresetFlows, SaveAsAnExistingUserNameAsksBeforeOverwriting)
{
    h.set(P::FilterCutoff, 500.0f);
    const float first = h.value(P::FilterCutoff);
    saveAs("Mine");
    h.set(P::FilterCutoff, 900.0f);
    const float second = h.value(P::FilterCutoff);
    saveAs("mine");
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    // Cancelled: the file keeps the first sound.
    click(*browser->confirmDialog->cancelButton);
    library().setPreset(juce::String("Electricity"), true);
    editor->setPreset(library().findUserPresetByFile(userFolder().getChildFile("Mine.kvprs").getFullPathName()));
    EXPECT_NEAR(h.value(P::FilterCutoff), first, 0.01f);

    h.set(P::FilterCutoff, 900.0f);
    saveAs("MINE");
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    click(*browser->confirmDialog->actionButton);
    h.tick();
    EXPECT_EQ(shownName(), "MINE");
    // One file, written over in place, now holding the new sound.
    EXPECT_EQ(userFolder().findChildFiles(juce::File::findFiles, false).size(), 1);
    library().setPreset(juce::String("Electricity"), true);
    editor->setPreset(library().findUserPresetByFile(userFolder().getChildFile("Mine.kvprs").getFullPathName()));
    EXPECT_NEAR(h.value(P::FilterCutoff), second, 0.01f);
}

TEST_F(PresetFlows, SaveOverwritesTheCurrentUserPresetAfterConfirmation)
{
    saveAs("Keeper");
    h.set(P::FilterCutoff, 432.0f);
    const float cutoff = h.value(P::FilterCutoff);
    h.tick();
    EXPECT_EQ(shownName(), "*KEEPER");
    click(*browser->saveButton);
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    EXPECT_TRUE(browser->confirmDialog->actionButton->hasKeyboardFocus(false));
    click(*browser->confirmDialog->actionButton);
    h.tick();
    EXPECT_EQ(shownName(), "KEEPER");

    // The file holds the new value.
    editor->setPreset(juce::String("Electricity"));
    editor->setPreset(library().findUserPresetByFile(userFolder().getChildFile("Keeper.kvprs").getFullPathName()));
    EXPECT_NEAR(h.value(P::FilterCutoff), cutoff, 0.01f);
}

TEST_F(PresetFlows, SaveAndDeleteLeaveFactoryPresetsAlone)
{
    openBrowser();
    EXPECT_FALSE(browser->saveButton->isEnabled());
    EXPECT_FALSE(browser->deleteButton->isEnabled());
    // Even when asked directly, as a confirmed dialog would.
    header->onSavePreset();
    header->onDeletePreset();
    EXPECT_FALSE(userFolder().exists() && !userFolder().findChildFiles(juce::File::findFiles, false).isEmpty());
    EXPECT_EQ(current()->name, "ELECTRICITY");
}

TEST_F(PresetFlows, DeleteAsksWithCancelFocusedThenRemovesThePreset)
{
    saveAs("Gone Soon");
    ASSERT_TRUE(userFolder().getChildFile("Gone Soon.kvprs").existsAsFile());
    click(*browser->deleteButton);
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    EXPECT_TRUE(browser->confirmDialog->cancelButton->hasKeyboardFocus(false));
    EXPECT_EQ(browser->confirmDialog->actionButton->getButtonText(), "DELETE");

    click(*browser->confirmDialog->actionButton);
    h.tick();
    EXPECT_FALSE(userFolder().getChildFile("Gone Soon.kvprs").exists());
    const auto names = listedNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "GONE SOON"), names.end());
    EXPECT_EQ(browser->presetsList->getNumSelectedRows(), 0);
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(browser->saveButton->isEnabled());
    EXPECT_FALSE(browser->deleteButton->isEnabled());
    // With no current preset, a confirmed SAVE writes nothing, not even under the name last
    // saved as.
    header->onSavePreset();
    EXPECT_FALSE(userFolder().getChildFile("Gone Soon.kvprs").exists());
    EXPECT_TRUE(userFolder().findChildFiles(juce::File::findFiles, false).isEmpty());
    // The header's list holds only presets the library still has.
    for (auto* preset : header->presets)
        EXPECT_NE(std::find(library().presets.begin(), library().presets.end(), preset), library().presets.end());
}

TEST_F(PresetFlows, PackPanelShowsTheFolderOfTheChosenPreset)
{
    openBrowser();
    clickFolder("VARNIK ESSENTIALS");
    ASSERT_FALSE(listedNames().empty());
    clickPresetRow(0);
    h.tick();
    auto& pack = *browser->packInfoView;
    auto* folder = static_cast<Preset*>(browser->presetsModel->elements[0])->directory;
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(pack.nameLabel->getText(), folder->packInfo.name);
    EXPECT_FALSE(pack.descriptionLabel->getText().isEmpty());
    EXPECT_TRUE(pack.packImage->getImage().isValid());

    click(*pack.webLinkButton);
    ASSERT_EQ(links.opened.size(), 1u);
    EXPECT_EQ(links.opened[0], "https://varnik.example/packs/essentials");
}

// Over the test archive, whose "Anna Sound" pack has a web site of its own.
class PackPages : public PresetFlows
{
protected:
    void SetUp() override { open(); }
};

// A pack's page comes with the library, not from the web service: the link opens it on any
// host, as long as it is plain https; the header's own links keep to the maker's hosts.
TEST_F(PackPages, APackPageOnItsOwnHostOpensThroughTheHeader)
{
    openBrowser();
    clickFolder("ANNA SOUND");
    ASSERT_FALSE(listedNames().empty());
    clickPresetRow(0);
    h.tick();
    auto& pack = *browser->packInfoView;
    auto* folder = static_cast<Preset*>(browser->presetsModel->elements[0])->directory;
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(pack.nameLabel->getText(), "Anna Sound");
    ASSERT_TRUE(pack.webLinkButton->isVisible());
    click(*pack.webLinkButton);
    EXPECT_EQ(links.opened, std::vector<juce::String>{"https://anna.example/"});

    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://shop.anna.example:8443/packs/textures?from=quarzel#demo", true},
        {"https://varnik.example/packs/essentials", true},
        {"http://anna.example/", false},
        {"https://user@anna.example/", false},
        {"https://anna.example/$(touch x)", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases)
    {
        links.opened.clear();
        folder->packInfo.webURL = juce::URL(c.address);
        browser->setSelectedPreset(static_cast<Preset*>(browser->presetsModel->elements[0]));
        ASSERT_TRUE(pack.webLinkButton->isVisible()) << c.address;
        click(*pack.webLinkButton);
        EXPECT_EQ(links.opened.size(), c.opens ? 1u : 0u) << c.address;
        if (c.opens && !links.opened.empty())
            EXPECT_EQ(links.opened[0], c.address);
    }

    // The same host named by the web service's help link is refused.
    links.opened.clear();
    h.processor->helpLink = "https://anna.example/help";
    h.processor->helpLinkReady.store(true, std::memory_order_release);
    h.tick();
    ASSERT_TRUE(header->helpButton.isVisible());
    click(header->helpButton);
    EXPECT_TRUE(links.opened.empty());
}

TEST_F(PresetFlows, AtMostOneOverlayIsShownAndAboutOpensAndCloses)
{
    auto* about = header->overlaysManager->aboutOverlay;
    auto visible = [&] {
        return std::make_pair(about->isVisible(), browser->isVisible());
    };
    EXPECT_EQ(visible(), std::make_pair(false, false));
    click(header->appNameButton);
    EXPECT_EQ(visible(), std::make_pair(true, false));
    // A click on the panel itself leaves it open.
    click(*about);
    EXPECT_EQ(visible(), std::make_pair(true, false));
    click(header->presetNameButton);
    EXPECT_EQ(visible(), std::make_pair(false, true));
    click(header->appLogoButton);
    EXPECT_EQ(visible(), std::make_pair(true, false));
    click(header->appNameButton);
    EXPECT_EQ(visible(), std::make_pair(false, false));

    // The About link opens the maker's site.
    click(header->appNameButton);
    click(about->webLink);
    ASSERT_EQ(links.opened.size(), 1u);
    EXPECT_EQ(links.opened[0], LinkOpener::makerSite);
}

TEST_F(PresetFlows, ClosingTheBrowserWithTheNameButtonRereadsTheFavourites)
{
    openBrowser();
    // A favourite written by another instance meanwhile.
    auto* preset = library().filterPresets()[1];
    ASSERT_FALSE(preset->isFavorite);
    saveFavouriteElsewhere(preset);
    click(header->presetNameButton);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_TRUE(preset->isFavorite);
}

TEST_F(PresetFlows, AStarKeepsTheFavouritesAnotherInstanceSavedWhileTheBrowserWasOpen)
{
    openBrowser();
    auto* theirs = static_cast<Preset*>(browser->presetsModel->elements[2]);
    auto* mine = static_cast<Preset*>(browser->presetsModel->elements[3]);
    ASSERT_FALSE(theirs->isFavorite);
    saveFavouriteElsewhere(theirs);

    clickStar(3);
    ASSERT_TRUE(mine->isFavorite);
    juce::StringArray stored;
    stored.addTokens(AppProperties().retrieveFavoritePresets(), "\n", "");
    EXPECT_TRUE(stored.contains(theirs->directory->name + "/" + theirs->name)) << stored.joinIntoString("|");
    EXPECT_TRUE(stored.contains(mine->directory->name + "/" + mine->name)) << stored.joinIntoString("|");

    // The other instance's star shows here too, on the rows as they are.
    h.tick();
    EXPECT_TRUE(theirs->isFavorite);
    EXPECT_TRUE(starShown(2));
    EXPECT_TRUE(starShown(3));
}

TEST_F(PresetFlows, AStarKeepsASettingsFileDamagedWhileTheBrowserWasOpenAside)
{
    openBrowser();
    const auto file = AppProperties::getSettingsFile();
    const juce::String junk = "not a settings file \x01";
    ASSERT_TRUE(file.replaceWithText(junk));

    clickStar(3);
    auto* mine = static_cast<Preset*>(browser->presetsModel->elements[3]);
    ASSERT_TRUE(mine->isFavorite);
    EXPECT_EQ(file.getSiblingFile("VARNIK Quarzel (unreadable).settings").loadFileAsString(), junk);
    EXPECT_EQ(AppProperties().retrieveFavoritePresets(), mine->directory->name + "/" + mine->name + "\n");
}
} // namespace
