#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class BrowserListBoxModel;
class Preset;
class PresetObject;

class BrowserListBoxModelDelegate
{
public:
    virtual ~BrowserListBoxModelDelegate() = default;
    virtual void onItemSelected(BrowserListBoxModel* model, PresetObject* object, int row) = 0;
    virtual void onPresetFav(Preset* preset) = 0;
};

class BrowserListBoxItemDelegate
{
public:
    virtual ~BrowserListBoxItemDelegate() = default;
    virtual void onPresetFav(Preset* preset) = 0;
};

// The icon of a browser row: the folder's mark, or the preset's favourite star.
class BrowserItemButton : public juce::ToggleButton
{
public:
    BrowserItemButton();

    void paint(juce::Graphics& g) override;

    PresetObject* object = nullptr;
    // Guards the favourite flag while it is read; the library's lock, when set.
    std::recursive_mutex* presetsLock = nullptr;
};

// One row: the icon and the name. Clicks beside the icon go through to the list.
class BrowserListBoxItem : public juce::Component
{
public:
    BrowserListBoxItem();

    void setObject(PresetObject* object);
    void updateToggleState(PresetObject* object, BrowserItemButton* button);

    void paint(juce::Graphics& g) override;
    void resized() override;

    BrowserListBoxItemDelegate* delegate = nullptr;
    PresetObject* object = nullptr;
    std::unique_ptr<BrowserItemButton> itemButton;
    std::recursive_mutex* presetsLock = nullptr;
};

// Rows of one browser list (folders or presets): alternating backgrounds, a row component per
// row, selections and favourite toggles reported to the browser.
class BrowserListBoxModel : public juce::ListBoxModel, public BrowserListBoxItemDelegate
{
public:
    BrowserListBoxModel();

    void setDelegate(BrowserListBoxModelDelegate* delegate);
    void setElements(std::vector<PresetObject*> elements);
    int getIndexOfElement(PresetObject* object) const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow(int row, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void onPresetFav(Preset* preset) override;

    BrowserListBoxModelDelegate* delegate = nullptr;
    std::vector<PresetObject*> elements;
    // Guards the presets' favourite flags; the library's lock, when set.
    std::recursive_mutex* presetsLock = nullptr;
};
