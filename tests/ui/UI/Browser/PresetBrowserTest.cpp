// The preset browser as a user drives it: folders, search, category tags, stars, the preset
// list with next and previous, SAVE, SAVE AS..., DELETE and DONE, over the real preset library.

#include "BrowserTestSupport.h"

using namespace quarzel::browser_test;
using quarzel::ui_test::paint;
using quarzel::ui_test::pumpMessages;

namespace
{
class Browser : public BrowserFixture
{
};

TEST_F(Browser, ListsTheLibrarysFoldersAndPresetsAndStartsWithNothingToSaveOrDelete)
{
    open();
    EXPECT_EQ(browser->directoriesModel->getNumRows(), static_cast<int>(manager->directories.size()));
    EXPECT_EQ(browser->presetsModel->getNumRows(), static_cast<int>(manager->filterPresets().size()));
    // A lower bound on the size of the factory library, so that two equally empty lists cannot
    // pass the comparison above.
    EXPECT_GT(browser->presetsModel->getNumRows(), 380);
    EXPECT_FALSE(browser->saveButton->isEnabled());
    EXPECT_FALSE(browser->deleteButton->isEnabled());
    EXPECT_TRUE(browser->saveAsButton->isEnabled());
    EXPECT_TRUE(browser->doneButton->isEnabled());
    // The list box answers -1 when no row is selected.
    EXPECT_EQ(browser->directoriesList->getLastRowSelected(), -1);
    EXPECT_EQ(browser->saveButton->getButtonText(), "SAVE");
    EXPECT_EQ(browser->saveAsButton->getButtonText(), "SAVE AS...");
    EXPECT_EQ(browser->deleteButton->getButtonText(), "DELETE");
    EXPECT_EQ(browser->doneButton->getButtonText(), "DONE");
}

TEST_F(Browser, ClickingAPresetRowReportsItAndClickingItAgainReportsNothing)
{
    open();
    clickRow(*browser->presetsList, 3);
    // The recorder does not relay here, so the one report comes from the click itself and not from
    // a refresh of the list.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], "preset " + presetAt(3)->name);
    clickRow(*browser->presetsList, 3);
    EXPECT_EQ(recorder.calls.size(), 1u) << "the selected row again loads nothing";
}

TEST_F(Browser, ChoosingAFolderClearsThePresetSelectionBeforeReportingTheFolder)
{
    open();
    // The library has to take part, because the end of the test looks at the list it filters for
    // the folder.
    recorder.relay = true;
    // A preset outside the folder chosen below: one inside it would be selected again once the
    // list shows the folder, and reported as the browser does for a moved selection.
    int row = 2;
    while (presetAt(row)->directory == folder("BASSES"))
        ++row;
    clickRow(*browser->presetsList, row);
    ASSERT_EQ(browser->presetsList->getLastRowSelected(), row);

    // The folder report must find the preset list already cleared.
    struct Probe : RecordingBrowserDelegate
    {
        void onPresetDirectorySelected(PresetDirectory* f) override
        {
            selectedRowAtReport = browser->presetsList->getLastRowSelected();
            RecordingBrowserDelegate::onPresetDirectorySelected(f);
        }
        // Neither -1 nor a likely row, so a report that never arrives fails the check.
        int selectedRowAtReport = 99;
    } probe;
    // open() fills in these pointers for the fixture's own recorder, so another delegate needs
    // them set by hand before it can relay.
    probe.manager = manager.get();
    probe.browser = browser.get();
    probe.relay = true;
    browser->setDelegate(&probe);

    const int userRow = browser->directoriesModel->getIndexOfElement(folder("USER"));
    const int basses = browser->directoriesModel->getIndexOfElement(folder("BASSES"));
    ASSERT_GE(userRow, 0);
    ASSERT_GE(basses, 0);
    clickRow(*browser->directoriesList, basses);
    // A single report: clearing the preset row must not itself be reported as a preset choice.
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0], "folder BASSES");
    EXPECT_EQ(probe.selectedRowAtReport, -1);
    // The list now holds the folder's presets only.
    ASSERT_GT(browser->presetsModel->getNumRows(), 0);
    // Checked on the model, so rows scrolled out of view count too.
    for (int row = 0; row < browser->presetsModel->getNumRows(); ++row)
        EXPECT_EQ(presetAt(row)->directory, folder("BASSES")) << presetAt(row)->name;
}

TEST_F(Browser, SearchTextIsReportedWholeAndFiltersTheList)
{
    open();
    recorder.relay = true;
    browser->searchBar->grabKeyboardFocus();
    browser->searchBar->insertTextAtCaret("bass");
    // The text editor announces its changes through a posted message, so the report arrives once
    // the messages have been pumped.
    pumpMessages();
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), "search bass");
    const int rows = browser->presetsModel->getNumRows();
    ASSERT_GT(rows, 0);
    for (int row = 0; row < rows; ++row)
        EXPECT_TRUE(presetAt(row)->name.containsIgnoreCase("bass")) << presetAt(row)->name;

    // The caret is behind "bass", so this extends the text. The report must carry the full "bass
    // zzz" and not just the added part.
    browser->searchBar->insertTextAtCaret(" zzz");
    pumpMessages();
    EXPECT_EQ(recorder.calls.back(), "search bass zzz");
    EXPECT_EQ(browser->presetsModel->getNumRows(), 0);
}

TEST_F(Browser, CategoryTagsReportTheSelectedSetAndFilterTheList)
{
    open();
    // Needed for the list to change: the browser reports the categories, and the library does the
    // filtering.
    recorder.relay = true;
    paint(*browser);
    auto& tags = browser->categoriesSelector->toggleButtons;
    click(*tags[1]); // BASS
    click(*tags[5]); // LEAD
    EXPECT_EQ(reports("categories"), (std::vector<juce::String>{"categories [bass]", "categories [bass,lead]"}));
    const int rows = browser->presetsModel->getNumRows();
    ASSERT_GT(rows, 0);
    for (int row = 0; row < rows; ++row)
    {
        const auto& c = presetAt(row)->categories;
        // A preset passes with either of the two categories; the tags widen the choice and do not
        // narrow it.
        EXPECT_TRUE(std::find(c.begin(), c.end(), "bass") != c.end() || std::find(c.begin(), c.end(), "lead") != c.end())
            << presetAt(row)->name;
    }
    // A second click switches Bass off and leaves Lead, which was switched on after it.
    click(*tags[1]);
    EXPECT_EQ(reports("categories").back(), "categories [lead]");
}

TEST_F(Browser, SelectingAPresetFollowsItInButtonsTagsPackPanelAndSaveAsName)
{
    userPreset("My Lead", {"lead", "mpe"});
    open();
    auto* mine = find("MY LEAD", true);
    ASSERT_NE(mine, nullptr);
    // Called the way an owner would, without a click, so whatever follows is the browser's own
    // reaction to the preset.
    browser->setSelectedPreset(mine);
    EXPECT_EQ(presetAt(browser->presetsList->getLastRowSelected()), mine);
    EXPECT_TRUE(browser->saveButton->isEnabled());
    EXPECT_TRUE(browser->deleteButton->isEnabled());
    EXPECT_EQ(browser->packInfoView->nameLabel->getText(), "User Presets");
    EXPECT_EQ(browser->saveAsDialog->nameEditor->getText(), "MY LEAD");
    auto& tags = browser->categoriesSelector->toggleButtons;
    for (auto& tag : tags)
    {
        const bool ringed = tag->getButtonText() == "LEAD" || tag->getButtonText() == "MPE";
        EXPECT_EQ(tag->findColour(juce::TextButton::textColourOffId),
                  ringed ? juce::Colours::white : juce::Colours::transparentBlack)
            << tag->getButtonText();
        EXPECT_FALSE(tag->getToggleState()) << "highlighting toggles nothing";
    }
    EXPECT_EQ(recorder.calls, std::vector<juce::String>{"preset MY LEAD"})
        << "the owner's own selection comes back as the current preset, which the library does not reload";

    // A factory preset disables SAVE and DELETE again; one the list does not show clears the row.
    browser->setPresets({});
    browser->setSelectedPreset(find("ELECTRICITY"));
    EXPECT_FALSE(browser->saveButton->isEnabled());
    EXPECT_FALSE(browser->deleteButton->isEnabled());
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), -1);
    EXPECT_EQ(browser->packInfoView->nameLabel->getText(), find("ELECTRICITY")->directory->packInfo.name);
}

// One step through the list: where it starts, which way it goes and where it must land.
struct StepCase
{
    const char* name;
    bool next;
    int from; // row of the given preset; -1: a preset the list does not show
    int expected; // -1: last row
};

TEST_F(Browser, NextAndPreviousStepAndWrapThroughTheShownList)
{
    open();
    const int rows = browser->presetsModel->getNumRows();
    // This preset has to be in the full list first, so that filtering it out below changes
    // something.
    auto* hidden = find("DEFAULT");
    ASSERT_NE(hidden, nullptr);
    // The user searched: DEFAULT is filtered out.
    browser->setPresets([&] {
        std::vector<Preset*> shown;
        for (int r = 0; r < rows; ++r)
            if (presetAt(r) != hidden)
                shown.push_back(presetAt(r));
        return shown;
    }());
    const int shown = browser->presetsModel->getNumRows();
    // Exactly one row fewer proves that DEFAULT was listed once and is now gone.
    ASSERT_EQ(shown, rows - 1);

    // A hidden preset has no neighbours, so next starts at the first row and previous at the last.
    // The last row is written as shown - 1, since its number depends on the size of the library.
    const StepCase cases[] = {
        {"next from the middle", true, 5, 6},     {"next wraps from the last", true, shown - 1, 0},
        {"next from a hidden preset", true, -1, 0}, {"previous from the middle", false, 5, 4},
        {"previous wraps from the first", false, 0, shown - 1}, {"previous from a hidden preset", false, -1, shown - 1},
    };
    for (const auto& c : cases)
    {
        // Start from a row that is neither the given one nor the expected one.
        browser->presetsList->selectRow(c.expected == 10 || c.from == 10 ? 11 : 10, false, true);
        // The starting selection is reported as well and must not be counted.
        recorder.calls.clear();
        auto* from = c.from == -1 ? hidden : presetAt(c.from);
        if (c.next)
            browser->nextPreset(from);
        else
            browser->previousPreset(from);
        EXPECT_EQ(browser->presetsList->getLastRowSelected(), c.expected) << c.name;
        // A wrap must go straight to its target, without reporting rows on the way.
        ASSERT_EQ(recorder.calls.size(), 1u) << c.name;
        EXPECT_EQ(recorder.calls[0], "preset " + presetAt(c.expected)->name) << c.name;
    }
}

TEST_F(Browser, NextAndPreviousOnAnEmptyOrOneRowListLoadNothingNew)
{
    open();
    browser->setPresets({});
    // Neither a null preset nor one that is not listed may cause a selection when there is no row
    // to go to.
    browser->nextPreset(nullptr);
    browser->previousPreset(find("ELECTRICITY"));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), -1);

    auto* only = find("ELECTRICITY");
    browser->setPresets({only});
    // Selects the single row beforehand. Both steps then wrap back onto that same row, which is no
    // change and therefore no report.
    browser->setSelectedPreset(only);
    recorder.calls.clear();
    browser->nextPreset(only);
    browser->previousPreset(only);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), 0);
}

TEST_F(Browser, ArrowKeysInThePresetListLoadTheNeighbouringPreset)
{
    open();
    // The click selects the row and gives the list the keyboard focus, which the key press below
    // depends on.
    clickRow(*browser->presetsList, 4);
    recorder.calls.clear();
    press(juce::KeyPress(juce::KeyPress::downKey));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], "preset " + presetAt(5)->name);
}

TEST_F(Browser, AStarTogglesTheFavouriteWithoutLoadingAndSurvivesANewLibrary)
{
    open();
    recorder.relay = true;
    browser->presetsList->scrollToEnsureRowIsOnscreen(0);
    paint(*browser);
    auto* target = presetAt(2);
    // The star is a toggle, so the test has to start from an unmarked preset.
    ASSERT_FALSE(target->isFavorite);
    auto* loaded = manager->currentPreset;
    const int selectedRow = browser->presetsList->getLastRowSelected();
    // If row 2 were already selected, the later check that the star selects nothing would prove
    // nothing.
    ASSERT_NE(selectedRow, 2);
    // The list box has components just for rows in view, hence the scroll to the top before and
    // the null check after.
    auto* row = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(2));
    ASSERT_NE(row, nullptr);
    click(*row->itemButton);
    EXPECT_TRUE(target->isFavorite);
    // Every report starts with the empty prefix, so this compares the full list: one favourite
    // report and no preset report.
    EXPECT_EQ(reports(""), std::vector<juce::String>{"fav " + target->name + " on"});
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), selectedRow) << "the star selects nothing";
    EXPECT_EQ(manager->currentPreset, loaded);

    // The FAVOURITES folder lists it.
    const auto name = target->name;
    clickRow(*browser->directoriesList, browser->directoriesModel->getIndexOfElement(folder("FAVOURITES")));
    // Exactly one, since the user folder is private to the test and no other star was clicked.
    ASSERT_EQ(browser->presetsModel->getNumRows(), 1);
    EXPECT_EQ(presetAt(0)->name, name);

    // A new library reads the stored favourites back.
    browser->setPresets({});
    browser->setDirectories({});
    browser->setPresetsLock(nullptr);
    // Destroys the old library before the new one is built. The assignment in startLibrary() alone
    // would build the new one first, so the two would overlap.
    manager.reset();
    startLibrary();
    browser->setPresetsLock(&manager->presetsLock);
    auto* again = find(name);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isFavorite);

    // Clicking the filled star clears it.
    manager->selectedDirectory = nullptr;
    browser->setDirectories(manager->directories);
    browser->setPresets(manager->filterPresets());
    // The recorder still points to the destroyed library; it must have the new one before the star
    // is clicked, because it relays the change there.
    recorder.manager = manager.get();
    paint(*browser);
    // The new library has its own objects and row numbers, so the row is looked up again and not
    // assumed to be 2.
    const int rowOfAgain = browser->presetsModel->getIndexOfElement(again);
    browser->presetsList->scrollToEnsureRowIsOnscreen(rowOfAgain);
    paint(*browser);
    auto* againRow = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(rowOfAgain));
    ASSERT_NE(againRow, nullptr);
    // The star is drawn filled from the stored favourite before anything is clicked in the new
    // list.
    EXPECT_TRUE(againRow->itemButton->getToggleState());
    click(*againRow->itemButton);
    EXPECT_FALSE(again->isFavorite);
    EXPECT_EQ(reports("fav").back(), "fav " + name + " off");
}

TEST_F(Browser, SaveAsWritesTheUserPresetAndSelectsItself)
{
    open();
    recorder.relay = true;
    paint(*browser);
    click(*browser->saveAsButton);
    auto& dialog = *browser->saveAsDialog;
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.nameEditor->hasKeyboardFocus(false));
    // The dialog follows the loaded preset; typing replaces its name.
    EXPECT_EQ(dialog.nameEditor->getText(), "ELECTRICITY");
    pumpMessages();
    dialog.nameEditor->selectAll();
    dialog.nameEditor->insertTextAtCaret("Test 1");
    pumpMessages();
    // Adds Bass to the tags already on. Lead comes from the loaded preset, which is why the report
    // below reads [lead,bass].
    click(*dialog.categoriesSelector->toggleButtons[1]);
    EXPECT_TRUE(recorder.calls.empty()) << "the dialog's tags do not filter the browser";
    // Return goes to whichever component has the focus, so the focus is put back in the name field
    // after the click on a tag.
    dialog.nameEditor->grabKeyboardFocus();
    press(juce::KeyPress(juce::KeyPress::returnKey));

    EXPECT_FALSE(dialog.isVisible());
    ASSERT_FALSE(recorder.calls.empty());
    // The save must be the first report; relaying it also selects the written preset, which can
    // add reports behind it.
    EXPECT_EQ(recorder.calls[0], "save as Test 1 [lead,bass]");
    EXPECT_TRUE(folders.presetFolder().getChildFile("Test 1.kvprs").existsAsFile());
    // The file keeps the name as typed, while the library lists it in capitals.
    auto* written = find("TEST 1", true);
    ASSERT_NE(written, nullptr);
    // The saved preset must be current in the library and selected in the list, and the two must
    // be the same object.
    EXPECT_EQ(manager->currentPreset, written);
    EXPECT_EQ(presetAt(browser->presetsList->getLastRowSelected()), written);
    EXPECT_TRUE(browser->saveButton->isEnabled());
    EXPECT_TRUE(browser->deleteButton->isEnabled());
}

TEST_F(Browser, SaveAsUnderAFactoryNameSavesAUserPresetWithoutAsking)
{
    open();
    recorder.relay = true;
    click(*browser->saveAsButton);
    auto& dialog = *browser->saveAsDialog;
    // setText() posts its change message for later, so the dialog is told directly on the next
    // line and can be clicked without pumping messages.
    dialog.nameEditor->setText("Electricity", true);
    dialog.inputTextChanged();
    click(*dialog.saveButton);
    // The question is about overwriting a user preset. A factory preset of the same name lives in
    // the archive, so nothing would be replaced.
    EXPECT_FALSE(browser->confirmDialog->isVisible());
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls[0], "save as Electricity [lead]");
    EXPECT_TRUE(folders.presetFolder().getChildFile("Electricity.kvprs").existsAsFile());
}

TEST_F(Browser, SaveAsWithARefusedNameStaysOpenAndSaysWhy)
{
    open();
    click(*browser->saveAsButton);
    auto& dialog = *browser->saveAsDialog;
    // Names that would not do as a plain file name: a path separator, the parent folder, a leading
    // tilde and quotation marks.
    for (const char* name : {"a/b", "..", "~home", "say \"hi\""})
    {
        dialog.nameEditor->setText(name, true);
        dialog.inputTextChanged();
        // The message of the previous name is gone as soon as the text changes, and a bad name is
        // not complained about until SAVE is clicked.
        EXPECT_FALSE(dialog.refusalLabel->isVisible()) << name;
        click(*dialog.saveButton);
        EXPECT_TRUE(dialog.isVisible()) << name;
        EXPECT_TRUE(dialog.refusalLabel->isVisible()) << name;
        // The refusal takes the place of the title, so the two are never on show together here.
        EXPECT_FALSE(dialog.titleLabel->isVisible()) << name;
        EXPECT_EQ(dialog.refusalLabel->getText(), SaveAsDialog::refusalOf(name)) << name;
        EXPECT_TRUE(dialog.refusalLabel->getText().isNotEmpty()) << name;
    }
    // Checked after the loop, so none of the refused names may have been reported.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(folders.presetFolder().findChildFiles(juce::File::findFiles, false).isEmpty());

    // Typing again takes the message away.
    dialog.nameEditor->insertTextAtCaret("x");
    pumpMessages();
    EXPECT_FALSE(dialog.refusalLabel->isVisible());
    EXPECT_TRUE(dialog.titleLabel->isVisible());
}

TEST_F(Browser, SaveAsOntoAUserPresetsNameAsksBeforeOverwriting)
{
    // The name typed below differs in case from this file, so the clash has to be found without
    // regard to case.
    userPreset("Keep Me", {"drum"});
    open();
    recorder.relay = true;
    click(*browser->saveAsButton);
    auto& dialog = *browser->saveAsDialog;
    dialog.nameEditor->setText("keep me", true);
    dialog.inputTextChanged();
    click(*dialog.saveButton);
    // The two dialogs take turns: the name dialog closes before the question is shown.
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    EXPECT_EQ(browser->confirmDialog->messageLabel->getText(), "Are your sure you want to overwrite this preset?");
    EXPECT_TRUE(recorder.calls.empty()) << "nothing saved before the answer";

    // CANCEL keeps the file; asking again and confirming saves under the typed name.
    click(*browser->confirmDialog->cancelButton);
    EXPECT_TRUE(recorder.calls.empty());
    click(*browser->saveAsButton);
    // The name is not typed again, so the reopened dialog must still hold it from before the
    // cancel.
    click(*dialog.saveButton);
    ASSERT_TRUE(browser->confirmDialog->isVisible());
    click(*browser->confirmDialog->actionButton);
    // The prefix "save" also matches "save as", so a plain save slipping in would show up here.
    // The category is that of the loaded preset, not the drum of the file being replaced.
    EXPECT_EQ(reports("save"), std::vector<juce::String>{"save as keep me [lead]"});
    // Still one file: the save replaced the existing one and did not add a second that differs in
    // case.
    EXPECT_EQ(folders.presetFolder().findChildFiles(juce::File::findFiles, false).size(), 1);
}

TEST_F(Browser, SaveAsksForConfirmationAndKeepsTheSelection)
{
    userPreset("Mine");
    open();
    auto* mine = find("MINE", true);
    browser->setSelectedPreset(mine);
    // Selecting from outside is reported too, so the list is emptied before the part under test.
    recorder.calls.clear();
    click(*browser->saveButton);
    auto& confirm = *browser->confirmDialog;
    ASSERT_TRUE(confirm.isVisible());
    EXPECT_EQ(confirm.actionButton->getButtonText(), "SAVE");
    EXPECT_TRUE(confirm.actionButton->hasKeyboardFocus(false)) << "Return overwrites";
    press(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_FALSE(confirm.isVisible());
    // Nothing is relayed here, so this is the bare report: one save and no new choice of preset.
    EXPECT_EQ(recorder.calls, std::vector<juce::String>{"save"});
    EXPECT_EQ(presetAt(browser->presetsList->getLastRowSelected()), mine);
}

TEST_F(Browser, DeleteAsksWithTheFocusOnCancelAndClearsTheSelectionBeforeDeleting)
{
    userPreset("Mine");
    // A second user preset shows later that the deletion removes one preset and leaves the other.
    userPreset("Other");
    open();
    recorder.relay = true;
    auto* mine = find("MINE", true);
    // A click and not setSelectedPreset(), because the relay then makes this the library's current
    // preset, which is the one the delegate deletes.
    clickRow(*browser->presetsList, browser->presetsModel->getIndexOfElement(mine));
    ASSERT_EQ(manager->currentPreset, mine);
    recorder.calls.clear();

    click(*browser->deleteButton);
    auto& confirm = *browser->confirmDialog;
    ASSERT_TRUE(confirm.isVisible());
    EXPECT_EQ(confirm.messageLabel->getText(), "Are you sure you want to delete this preset?");
    EXPECT_EQ(confirm.actionButton->getButtonText(), "DELETE");
    EXPECT_EQ(confirm.actionButton->findColour(juce::TextButton::textColourOnId), Varnik::red);
    EXPECT_TRUE(confirm.cancelButton->hasKeyboardFocus(false));
    // Return presses the focused button. With the focus on CANCEL, a hasty Return cannot delete
    // anything.
    press(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_FALSE(confirm.isVisible()) << "Return cancels";
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(folders.presetFolder().getChildFile("Mine.kvprs").existsAsFile());

    struct Probe : RecordingBrowserDelegate
    {
        // Looks at the selected row before relaying, since the relay deletes the preset and
        // refreshes the list. By then the row must no longer refer to the preset about to go.
        void onDeletePreset() override
        {
            selectedRowAtReport = browser->presetsList->getLastRowSelected();
            RecordingBrowserDelegate::onDeletePreset();
        }
        int selectedRowAtReport = 99;
    } probe;
    probe.manager = manager.get();
    probe.browser = browser.get();
    probe.relay = true;
    browser->setDelegate(&probe);
    click(*browser->deleteButton);
    click(*confirm.actionButton);
    EXPECT_EQ(probe.calls, std::vector<juce::String>{"delete"});
    EXPECT_EQ(probe.selectedRowAtReport, -1);
    EXPECT_FALSE(folders.presetFolder().getChildFile("Mine.kvprs").existsAsFile());
    // Looked up by name again, because the earlier pointer must not be used once the preset is
    // deleted.
    EXPECT_EQ(find("MINE", true), nullptr);
    EXPECT_NE(find("OTHER", true), nullptr);
    // The model holds plain pointers, so an entry left over from before the deletion would point
    // to a preset that is gone.
    for (auto* element : browser->presetsModel->elements)
        EXPECT_NE(element->name, "MINE");
    // The focus returns to the list when the dialog closes, so the arrow keys work again straight
    // away.
    EXPECT_TRUE(browser->presetsList->hasKeyboardFocus(false));
}

TEST_F(Browser, SaveThenDeleteSwitchesTheSameDialogBack)
{
    open();
    // The same dialog serves both questions, so the second call must replace the label and the
    // colour of the first.
    browser->confirmDialog->setActionButton(ConfirmDialog::saveAction);
    browser->confirmDialog->setActionButton(ConfirmDialog::deleteAction);
    EXPECT_EQ(browser->confirmDialog->actionButton->getButtonText(), "DELETE");
    EXPECT_EQ(browser->confirmDialog->actionButton->findColour(juce::TextButton::textColourOnId), Varnik::red);
    // A value outside the enumeration gives an empty label and message; the text of the previous
    // action must not stay behind.
    browser->confirmDialog->setActionButton(static_cast<ConfirmDialog::Action>(7));
    EXPECT_EQ(browser->confirmDialog->actionButton->getButtonText(), "");
    EXPECT_EQ(browser->confirmDialog->messageLabel->getText(), "");
}

TEST_F(Browser, WithoutADelegateNothingIsReportedOrSaved)
{
    open();
    // The recorder stays alive and keeps its list, so any report still sent to it would be seen at
    // the end.
    browser->setDelegate(nullptr);
    paint(*browser);
    clickRow(*browser->presetsList, 1);
    clickRow(*browser->directoriesList, 1);
    EXPECT_EQ(browser->presetsList->getLastRowSelected(), -1) << "the folder choice still clears the preset row";
    click(*browser->saveAsButton);
    browser->saveAsDialog->nameEditor->setText("Fine", true);
    browser->saveAsDialog->inputTextChanged();
    // Shows that the click on SAVE below goes to an enabled button, so nothing being saved is due
    // to the missing delegate.
    EXPECT_TRUE(browser->saveAsDialog->saveButton->isEnabled());
    click(*browser->saveAsDialog->saveButton);
    click(*browser->searchBar);
    browser->searchBar->insertTextAtCaret("lead");
    pumpMessages();
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(folders.presetFolder().findChildFiles(juce::File::findFiles, false).isEmpty());
}

TEST_F(Browser, DoneHidesTheBrowserAndItsBackgroundDoesNot)
{
    open();
    mouse.click(*browser, {3.0f, 3.0f});
    EXPECT_TRUE(browser->isVisible());
    // DONE hides the browser without destroying it, so the same object can be shown again.
    click(*browser->doneButton);
    EXPECT_FALSE(browser->isVisible());
}

// Layout: with H the panel's height, Hc = 0.89 H, m = 0.03 H and h = m / 2.
struct LayoutCase
{
    const char* name;
    bool packPanel;
    bool withCategories;
};

TEST_F(Browser, LaysOutTheColumnsForTheTagRowsAndThePackPanel)
{
    // Started once here, so the open() calls in the loop find a library and reuse it.
    startLibrary();
    const LayoutCase cases[] = {{"pack panel and tags", true, true},
                                {"no pack panel", false, true},
                                {"no categories", true, false}};
    for (const auto& c : cases)
    {
        // open() replaces the browser, so the old one is taken out of the frame before it is
        // destroyed.
        if (browser != nullptr)
            frame.removeChildComponent(browser.get());
        open(c.packPanel, c.withCategories ? designCategories : std::vector<juce::String>{});
        // At a height of 412 this gives Hc = 366.68, m = 12.36 and h = 6.18. With the pack panel L
        // is 360 and C is 840, so the search bar starts at 366 and is 827 wide. Without it the
        // columns start at 0 and share the full 1200.
        const float W = browserWidth, H = browserHeight, Hc = 0.89f * H, m = 0.03f * H, h = m / 2.0f;
        const int L = c.packPanel ? static_cast<int>(0.3f * W) : 0;
        const int C = c.packPanel ? static_cast<int>(W - 0.3f * W) : browserWidth;
        EXPECT_EQ(browser->packInfoView->isVisible(), c.packPanel) << c.name;
        EXPECT_EQ(browser->categoriesSelector->isVisible(), c.withCategories) << c.name;
        EXPECT_EQ(browser->searchBar->getX(), static_cast<int>(L + h)) << c.name;
        EXPECT_EQ(browser->searchBar->getWidth(), static_cast<int>(C - m)) << c.name;
        const auto folderList = browser->directoriesList->getBounds();
        EXPECT_EQ(folderList.getY(), static_cast<int>(0.11f * Hc + h)) << c.name;
        // Three tag rows (k = 0.56) end the folder list at 0.67 Hc; without tags it reaches the buttons.
        const float bottom = c.withCategories ? 0.67f * Hc : Hc;
        // The tolerance covers the pixel fractions lost when position and size are truncated
        // separately.
        EXPECT_NEAR(folderList.getBottom(), bottom, 1.5f) << c.name;
        if (c.withCategories)
        {
            EXPECT_EQ(browser->categoriesSelector->getY(), static_cast<int>(Hc * 0.67f + h)) << c.name;
            EXPECT_NEAR(browser->categoriesSelector->getBottom(), Hc, 2.0f) << c.name;
        }
        const auto presets = browser->presetsList->getBounds();
        // The preset list takes the right 65% of the columns. With the pack panel it starts at 360
        // + 840 - 546 + 6.18, truncated to 660.
        EXPECT_EQ(presets.getX(), static_cast<int>(L + C - 0.65f * C + h)) << c.name;
        EXPECT_EQ(browser->presetsList->getRowHeight(), static_cast<int>(0.1f * Hc)) << c.name;
        EXPECT_EQ(browser->saveButton->getX(), static_cast<int>(L + h)) << c.name;
        // Four buttons share the width in quarters and DONE has the last one: 360 + 6.18 + 630
        // gives 996 with the pack panel.
        EXPECT_EQ(browser->doneButton->getX(), static_cast<int>(L + h + (3 * C) / 4)) << c.name;
        EXPECT_EQ(browser->doneButton->getY(), static_cast<int>(Hc + h)) << c.name;
        // The question covers the whole browser, the pack panel included.
        EXPECT_EQ(browser->confirmDialog->getBounds(), browser->getLocalBounds()) << c.name;
    }
}

TEST_F(Browser, OpeningPutsTheFocusInThePresetListAndTheDialogsAboveIt)
{
    open();
    EXPECT_TRUE(browser->presetsList->hasKeyboardFocus(false));
    // A child with a higher index is drawn later and so lies in front, which lets the index stand
    // for the stacking order.
    auto index = [&](juce::Component& c) { return browser->getIndexOfChildComponent(&c); };
    EXPECT_GT(index(*browser->confirmDialog), index(*browser->presetsList));
    EXPECT_GT(index(*browser->saveAsDialog), index(*browser->presetsList));
    EXPECT_FALSE(browser->confirmDialog->isVisible());
    EXPECT_FALSE(browser->saveAsDialog->isVisible());
}
} // namespace
