/*
 * Joins the folder list, preset list, category tags, search field and dialogs into one panel and
 * forwards what the user does to a delegate. Data comes in through setDirectories(), setPresets()
 * and the two setSelected methods; choices go out through the callbacks, and the browser itself
 * neither filters, saves nor deletes. Saving and deleting pass through the confirm dialog, and a
 * "save as" whose name is taken waits in pendingSaveAs until it is confirmed. Folder and preset
 * pointers are borrowed, and presetsLock, when set, is held while preset data is read.
 */
#include "UI/Overlays/Browser/PresetBrowser.h"

#include <algorithm>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "Preset/Preset.h"
#include "Preset/PresetDirectory.h"
#include "UI/Overlays/Browser/OptionalLock.h"

namespace
{
void place(juce::Component& c, float x, float y, float w, float h)
{
    c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}
} // namespace

PresetBrowser::PresetBrowser(std::vector<juce::String> designCategories, bool showPackPanel)
    : categoriesSelector(std::make_unique<CategoriesSelector>()),
      packInfoView(std::make_unique<PresetPackInfoView>()),
      directoriesList(std::make_unique<juce::ListBox>()),
      presetsList(std::make_unique<juce::ListBox>()),
      directoriesModel(std::make_unique<BrowserListBoxModel>()),
      presetsModel(std::make_unique<BrowserListBoxModel>()),
      searchBar(std::make_unique<juce::TextEditor>()),
      saveButton(std::make_unique<juce::TextButton>()),
      saveAsButton(std::make_unique<juce::TextButton>()),
      deleteButton(std::make_unique<juce::TextButton>()),
      doneButton(std::make_unique<juce::TextButton>()),
      confirmDialog(std::make_unique<ConfirmDialog>(this)),
      saveAsDialog(std::make_unique<SaveAsDialog>(this))
{
    categories = std::move(designCategories);
    showPackInfo = showPackPanel;
    if (showPackInfo)
        addAndMakeVisible(*packInfoView);
    if (!categories.empty())
    {
        categoriesSelector->delegate = this;
        categoriesSelector->setCategories(categories);
        // The save dialog has a selector of its own, so choosing tags for a new preset leaves the
        // browser's filter alone.
        saveAsDialog->categoriesSelector->setCategories(categories);
        addAndMakeVisible(*categoriesSelector);
    }

    addAndMakeVisible(*searchBar);
    searchBar->setColour(juce::TextEditor::backgroundColourId, Varnik::background.brighter(0.04f));
    searchBar->setColour(juce::TextEditor::outlineColourId, Varnik::background);
    searchBar->setColour(juce::TextEditor::focusedOutlineColourId, Varnik::blue);
    searchBar->setTextToShowWhenEmpty("SEARCH...", juce::Colours::grey);
    searchBar->setSelectAllWhenFocused(true);
    searchBar->onTextChange = [this] { onSearchBarTextChanged(); };

    for (auto* list : {directoriesList.get(), presetsList.get()})
    {
        addAndMakeVisible(*list);
        list->setColour(juce::ListBox::backgroundColourId, Varnik::background.withAlpha(0.7f));
        list->getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, Varnik::blue);
    }
    directoriesModel->setDelegate(this);
    presetsModel->setDelegate(this);
    directoriesList->setModel(directoriesModel.get());
    presetsList->setModel(presetsModel.get());

    for (auto* button : {saveButton.get(), saveAsButton.get(), deleteButton.get(), doneButton.get()})
    {
        addAndMakeVisible(*button);
        button->setLookAndFeel(&lookAndFeel);
        button->setColour(juce::TextButton::buttonColourId, Varnik::background.brighter(0.04f));
        button->setColour(juce::TextButton::textColourOnId, Varnik::blue);
        button->setColour(juce::TextButton::buttonOnColourId, Varnik::background);
    }
    deleteButton->setColour(juce::TextButton::textColourOnId, Varnik::red);
    doneButton->setColour(juce::TextButton::textColourOnId, juce::Colours::grey);
    saveButton->setButtonText("SAVE");
    saveAsButton->setButtonText("SAVE AS...");
    deleteButton->setButtonText("DELETE");
    doneButton->setButtonText("DONE");

    saveButton->onClick = [this] {
        // CANCEL only hides the confirm dialog, so a "save as" turned down earlier may still be
        // waiting. If it were kept, confirming this plain save would store the preset under that
        // old name.
        pendingSaveAs.reset();
        confirmDialog->setActionButton(ConfirmDialog::saveAction);
        confirmDialog->setVisible(true);
    };
    deleteButton->onClick = [this] {
        pendingSaveAs.reset();
        confirmDialog->setActionButton(ConfirmDialog::deleteAction);
        confirmDialog->setVisible(true);
    };
    saveAsButton->onClick = [this] {
        pendingSaveAs.reset();
        saveAsDialog->setVisible(true);
    };
    doneButton->onClick = [this] { setVisible(false); };

    // Nothing is selected yet; setSelectedPreset() enables both for user presets.
    saveButton->setEnabled(false);
    deleteButton->setEnabled(false);

    // Added as hidden children, which appear when a button or a name clash calls for them.
    addChildComponent(*confirmDialog);
    addChildComponent(*saveAsDialog);
}

PresetBrowser::~PresetBrowser()
{
    // These buttons use the browser's own lookAndFeel, which JUCE wants detached before it is
    // deleted.
    for (auto* button : {saveButton.get(), saveAsButton.get(), deleteButton.get(), doneButton.get()})
        button->setLookAndFeel(nullptr);
    confirmDialog.reset();
    saveAsDialog.reset();
    // Each list goes before the model it shows.
    directoriesList.reset();
    presetsList.reset();
    directoriesModel.reset();
    presetsModel.reset();
}

void PresetBrowser::setDelegate(PresetBrowserDelegate* newDelegate)
{
    delegate = newDelegate;
}

void PresetBrowser::setPresetsLock(std::recursive_mutex* lock)
{
    presetsLock = lock;
    // Rows pick the lock up from their model when the list next refreshes them.
    directoriesModel->presetsLock = lock;
    presetsModel->presetsLock = lock;
    saveAsDialog->presetsLock = lock;
}

void PresetBrowser::setLinkOpener(std::function<void(const juce::URL&)> opener)
{
    packInfoView->linkOpener = std::move(opener);
}

// The folders are kept twice: as rows for the list, and in directories for the name check in
// isUserPresetName(). They must stay valid until the next call.
void PresetBrowser::setDirectories(std::vector<PresetDirectory*> folders)
{
    directories = folders;
    directoriesModel->setElements(std::vector<PresetObject*>(folders.begin(), folders.end()));
    updatePresetsContent();
}

void PresetBrowser::setPresets(std::vector<Preset*> presets)
{
    presetsModel->setElements(std::vector<PresetObject*>(presets.begin(), presets.end()));
    updatePresetsContent();
}

void PresetBrowser::updatePresetsContent()
{
    // Refreshes the row components, which otherwise still point at the previous objects. The
    // repaint covers presets that changed while the number of rows did not.
    directoriesList->updateContent();
    presetsList->updateContent();
    presetsList->repaint();
}

// A folder that is not listed gives row -1, which clears the selection. The comparison skips a row
// already selected, since a new selection comes back through onItemSelected().
void PresetBrowser::setSelectedDirectory(PresetDirectory* folder)
{
    const int row = directoriesModel->getIndexOfElement(folder);
    if (row != directoriesList->getLastRowSelected())
        directoriesList->selectRow(row, false, true);
}

// Brings everything that depends on the current preset into line with it. Null is allowed: it
// clears the row, disables SAVE and DELETE and empties the highlights.
void PresetBrowser::setSelectedPreset(Preset* preset)
{
    const int row = presetsModel->getIndexOfElement(preset);
    if (row != presetsList->getLastRowSelected())
        presetsList->selectRow(row, false, true);

    const bool isUser = preset != nullptr && preset->isUser();
    saveButton->setEnabled(isUser);
    deleteButton->setEnabled(isUser);

    std::vector<juce::String> presetCategories;
    if (preset != nullptr)
    {
        // The categories are copied under the lock, which is released before any component is
        // touched.
        auto lock = lockIfSet(presetsLock);
        presetCategories = preset->categories;
    }
    categoriesSelector->highlightCategories(presetCategories);
    packInfoView->fillPackInfo(preset != nullptr ? preset->directory : nullptr);
    saveAsDialog->setSelectedPreset(preset);
}

void PresetBrowser::selectPresetRow(int row)
{
    presetsList->selectRow(row, false, true);
}

// Wraps at the end: with 5 rows, row 4 leads to 0. A preset not in the list has index -1, so the
// step lands on the first row.
void PresetBrowser::nextPreset(Preset* preset)
{
    const int rows = presetsModel->getNumRows();
    int row = presetsModel->getIndexOfElement(preset) + 1;
    if (row >= rows)
        row = 0;
    selectPresetRow(row);
}

void PresetBrowser::previousPreset(Preset* preset)
{
    const int rows = presetsModel->getNumRows();
    const int row = presetsModel->getIndexOfElement(preset);
    // Row 0 and a preset not in the list both go to the last row; an empty list gives -1, which
    // selects nothing.
    selectPresetRow(row > 0 && row <= rows ? row - 1 : rows - 1);
}

void PresetBrowser::onItemSelected(BrowserListBoxModel* model, PresetObject* object, int)
{
    if (model == directoriesModel.get())
    {
        // Without this, choosing the same row number in the new folder would not count as a change
        // and would go unreported. The clearing itself arrives as row -1, which the model drops.
        presetsList->deselectAllRows();
        if (delegate != nullptr && object != nullptr && object->isDirectory)
            delegate->onPresetDirectorySelected(static_cast<PresetDirectory*>(object));
    }
    else if (model == presetsModel.get())
    {
        if (delegate != nullptr && object != nullptr && !object->isDirectory)
            delegate->onPresetSelected(static_cast<Preset*>(object));
    }
}

void PresetBrowser::onPresetFav(Preset* preset)
{
    if (delegate != nullptr)
        delegate->onPresetFav(preset);
}

// A confirmed save means one of two things: with a waiting name it finishes the "save as",
// otherwise it overwrites the current preset.
void PresetBrowser::onConfirm(ConfirmDialog::Action action)
{
    if (action == ConfirmDialog::saveAction)
    {
        if (pendingSaveAs.has_value())
        {
            auto [name, presetCategories] = std::move(*pendingSaveAs);
            // Moving the value out leaves the optional set, so it is cleared by hand, and before
            // the delegate runs, so that a call back into the browser finds nothing waiting.
            pendingSaveAs.reset();
            if (delegate != nullptr)
                delegate->onSavePresetAs(name, presetCategories);
        }
        else if (delegate != nullptr)
        {
            delegate->onSavePreset();
        }
    }
    else if (action == ConfirmDialog::deleteAction)
    {
        // The row is deselected before the delegate removes the preset behind it.
        presetsList->deselectAllRows();
        if (delegate != nullptr)
            delegate->onDeletePreset();
    }
    // Gives the keyboard back to the list. This also raises the list above the confirm dialog,
    // which brings itself forward when next shown.
    presetsList->toFront(true);
}

// Looks through user folders only, so a name used elsewhere is no clash. The typed name is put in
// upper case and compared with names as stored: "lead 1" matches "LEAD 1".
bool PresetBrowser::isUserPresetName(const juce::String& name)
{
    const auto upper = name.toUpperCase();
    // Held for the whole search, since it walks the folders' preset lists.
    auto lock = lockIfSet(presetsLock);
    for (auto* folder : directories)
        if (folder != nullptr && folder->packInfo.directoryType == PackInfo::User)
            for (auto* preset : folder->presets)
                if (preset != nullptr && preset->name == upper)
                    return true;
    return false;
}

void PresetBrowser::onSavePresetAs(juce::String name, std::vector<juce::String> presetCategories)
{
    if (isUserPresetName(name))
    {
        // The request is parked and onConfirm() completes it; the delegate hears nothing unless
        // the user agrees.
        pendingSaveAs.emplace(name, std::move(presetCategories));
        confirmDialog->setActionButton(ConfirmDialog::saveAction);
        confirmDialog->setVisible(true);
        return;
    }
    if (delegate != nullptr)
        delegate->onSavePresetAs(name, presetCategories);
}

void PresetBrowser::onSelectedCategoriesChanged(std::vector<juce::String> selected)
{
    if (delegate != nullptr)
        delegate->onSelectedCategoriesChanged(selected);
}

void PresetBrowser::onSearchBarTextChanged()
{
    if (delegate != nullptr)
        delegate->onSearchStringChanged(searchBar->getText());
}

void PresetBrowser::paint(juce::Graphics& g)
{
    g.setColour(Varnik::blue.darker(2.0f).withAlpha(0.9f));
    g.fillRoundedRectangle(panel.toFloat(), 0.015f * static_cast<float>(panel.getHeight()));
}

void PresetBrowser::resized()
{
    // The base class lays itself out first; all positions below are measured from panel.
    Overlay::resized();
    const float X = static_cast<float>(panel.getX()), Y = static_cast<float>(panel.getY());
    const float W = static_cast<float>(panel.getWidth()), H = static_cast<float>(panel.getHeight());
    const float m = 0.03f * H, h = m / 2.0f;

    place(*packInfoView, X + h, Y + h, 0.3f * W - m, H - m);

    int left = panel.getX(), width = panel.getWidth();
    if (showPackInfo)
    {
        left = static_cast<int>(X + 0.3f * W);
        width = static_cast<int>(W - 0.3f * W);
    }
    const float L = static_cast<float>(left), C = static_cast<float>(width);
    // The top 89 percent holds the search field, lists and tags; the button row takes the rest.
    const float Hc = 0.89f * H;
    const float P = 0.65f * C;
    const float F = C - 0.65f * C - m;

    // The row count is needed before the folder list can be sized, and this call also stores the
    // tag positions that the selector uses when its bounds are set below.
    const int rows = categoriesSelector->processButtonPositions(F);
    // Each row of tags takes 0.11 of the content height from the folder list: 2 rows leave it
    // 0.67, and with no tags it has 0.89, as tall as the preset list.
    const float k = 0.89f - 0.11f * static_cast<float>(rows);
    const float s = 0.11f * Hc;

    place(*searchBar, L + h, Y + h, C - m, s - h);
    searchBar->applyFontToAllText(Varnik::getFontLight().withHeight(0.11f * Hc * 0.75f));
    // With a panel 1000 high and 2 rows of tags, m is 30 and Hc 890: the folder list runs from
    // about 113 to 694 below the panel's top, and the tags from 709 to 890.
    place(*directoriesList, L + h, Y + s + h, F, Hc * k - h);
    place(*presetsList, L + C - P + h, Y + s + h, P - m, Hc - s - h);
    place(*categoriesSelector, L + h, Y + Hc * (k + 0.11f) + h, F, (1.0f - (k + 0.11f)) * Hc - h);

    const int rowHeight = static_cast<int>(0.1f * Hc);
    // The height truncates to 0 for a very small or still empty panel, so it is kept at 1 or more.
    directoriesList->setRowHeight(std::max(rowHeight, 1));
    presetsList->setRowHeight(std::max(rowHeight, 1));

    const float margin = UIMetrics::of(this).getHorizontalMargin();
    juce::TextButton* order[] = {saveButton.get(), saveAsButton.get(), deleteButton.get(), doneButton.get()};
    // Four equal columns: a width of 1400 puts them at 0, 350, 700 and 1050, each narrowed by the
    // margins.
    for (int i = 0; i < 4; ++i)
        place(*order[i], L + h + static_cast<float>((i * width) / 4), Y + Hc + h,
              static_cast<float>(width / 4) - margin - 0.25f * m, H - Hc - m);

    // The dialogs cover the whole panel and so block the controls beneath while they are open.
    confirmDialog->setBounds(panel);
    saveAsDialog->setBounds(panel);
}

void PresetBrowser::visibilityChanged()
{
    if (!isVisible())
        return;
    // The list takes the keyboard; the dialogs are then stacked above it without taking the focus
    // away.
    presetsList->toFront(true);
    confirmDialog->toFront(false);
    saveAsDialog->toFront(false);
}
