#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"
#include "UI/Overlays/Browser/BrowserListBoxModel.h"
#include "UI/Overlays/Browser/CategoriesSelector.h"
#include "UI/Overlays/Browser/ConfirmDialog.h"
#include "UI/Overlays/Browser/PresetPackInfoView.h"
#include "UI/Overlays/Browser/SaveAsDialog.h"
#include "UI/Overlays/Overlay.h"

class Preset;
class PresetDirectory;
class PresetObject;

// What the browser reports of the user's actions; the header implements it.
class PresetBrowserDelegate
{
public:
    virtual ~PresetBrowserDelegate() = default;
    virtual void onPresetDirectorySelected(PresetDirectory* folder) = 0;
    virtual void onPresetSelected(Preset* preset) = 0;
    // The user confirmed overwriting the current preset.
    virtual void onSavePreset() = 0;
    // A name the library accepts, confirmed by the user when a user preset has it already;
    // `categories` lower case.
    virtual void onSavePresetAs(juce::String name, std::vector<juce::String> categories) = 0;
    // The user confirmed deleting the current preset.
    virtual void onDeletePreset() = 0;
    // Every selected category, lower case, in the order they were switched on.
    virtual void onSelectedCategoriesChanged(std::vector<juce::String> categories) = 0;
    virtual void onSearchStringChanged(juce::String text) = 0;
    // The preset's favourite flag is already set to its new state.
    virtual void onPresetFav(Preset* preset) = 0;
};

// The preset browser: folders, category tags, search, the preset list with favourite stars,
// SAVE, SAVE AS..., DELETE, DONE, the two dialogs and (when asked for) the pack panel. It shows
// what its owner hands it and reports every action to its delegate. Message thread only.
class PresetBrowser : public Overlay,
                      public BrowserListBoxModelDelegate,
                      public ConfirmDialogDelegate,
                      public SaveAsDialogDelegate,
                      public CategoriesSelectorDelegate
{
public:
    PresetBrowser(std::vector<juce::String> categories, bool showPackInfo);
    ~PresetBrowser() override;

    void setDelegate(PresetBrowserDelegate* delegate);
    void setDirectories(std::vector<PresetDirectory*> folders);
    void setPresets(std::vector<Preset*> presets);
    void updatePresetsContent();
    void setSelectedDirectory(PresetDirectory* folder);
    void setSelectedPreset(Preset* preset);
    void nextPreset(Preset* preset);
    void previousPreset(Preset* preset);
    // The preset library's lock: categories and favourite flags are read and written under it.
    void setPresetsLock(std::recursive_mutex* lock);
    // Opens the pack panel's web link; the owner checks the address.
    void setLinkOpener(std::function<void(const juce::URL&)> opener);

    void onItemSelected(BrowserListBoxModel* model, PresetObject* object, int row) override;
    void onConfirm(ConfirmDialog::Action action) override;
    void onSavePresetAs(juce::String name, std::vector<juce::String> categories) override;
    void onSelectedCategoriesChanged(std::vector<juce::String> categories) override;
    void onPresetFav(Preset* preset) override;
    void onSearchBarTextChanged();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    std::unique_ptr<CategoriesSelector> categoriesSelector;
    PresetBrowserDelegate* delegate = nullptr;
    bool showPackInfo = false;
    std::vector<juce::String> categories;
    std::unique_ptr<PresetPackInfoView> packInfoView;
    std::unique_ptr<juce::ListBox> directoriesList;
    std::unique_ptr<juce::ListBox> presetsList;
    std::unique_ptr<BrowserListBoxModel> directoriesModel;
    std::unique_ptr<BrowserListBoxModel> presetsModel;
    std::unique_ptr<juce::TextEditor> searchBar;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> saveAsButton;
    std::unique_ptr<juce::TextButton> deleteButton;
    std::unique_ptr<juce::TextButton> doneButton;
    PresetButtonLookAndFeel lookAndFeel;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    std::unique_ptr<SaveAsDialog> saveAsDialog;
    // A SAVE AS... onto the name of an existing user preset, waiting for the overwrite question.
    std::optional<std::pair<juce::String, std::vector<juce::String>>> pendingSaveAs;
    std::recursive_mutex* presetsLock = nullptr;

private:
    // Whether the USER folder lists a preset of that name (names compare without case).
    bool isUserPresetName(const juce::String& name);
    void selectPresetRow(int row);
    std::vector<PresetDirectory*> directories;
};
