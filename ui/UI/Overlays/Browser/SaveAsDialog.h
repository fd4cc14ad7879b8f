#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "UI/Overlays/Browser/CategoriesSelector.h"
#include "UI/Overlays/Browser/Dialog.h"

class Preset;

class SaveAsDialogDelegate
{
public:
    virtual ~SaveAsDialogDelegate() = default;
    // `name` as typed; `categories` lower case.
    virtual void onSavePresetAs(juce::String name, std::vector<juce::String> categories) = 0;
};

// Asks for the name and the categories of a new user preset. A name the preset library would
// refuse keeps the dialog open and says why in place of the title.
class SaveAsDialog : public Dialog
{
public:
    explicit SaveAsDialog(SaveAsDialogDelegate* delegate);
    ~SaveAsDialog() override;

    void inputTextChanged();
    void saveAs();
    // Takes the preset's name and categories; the DEFAULT preset changes nothing.
    void setSelectedPreset(Preset* preset);
    // Why the library refuses `name`; empty when it accepts it.
    static juce::String refusalOf(const juce::String& name);

    void resized() override;
    void visibilityChanged() override;

    std::unique_ptr<CategoriesSelector> categoriesSelector;
    SaveAsDialogDelegate* delegate = nullptr;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    // Shown over the title while the typed name is refused.
    std::unique_ptr<juce::Label> refusalLabel;
    // Guards the preset's categories while they are read; the library's lock, when set.
    std::recursive_mutex* presetsLock = nullptr;
};
