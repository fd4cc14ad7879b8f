/*
 * Runs the form that turns a typed name and chosen categories into a save request. Each edit goes
 * through inputTextChanged, which switches SAVE on or off and clears an earlier refusal. SAVE and
 * Return both lead to saveAs, which asks refusalOf about the name and then either shows the reason
 * or passes name and categories to the delegate and hides the dialog. setSelectedPreset fills the
 * form in advance and works only while the dialog is hidden, so it has to come before showing.
 */
#include "UI/Overlays/Browser/SaveAsDialog.h"

#include <mutex>

#include "LookAndFeel/Varnik.h"
#include "Preset/Preset.h"
#include "Preset/PresetManager.h"

SaveAsDialog::SaveAsDialog(SaveAsDialogDelegate* saveDelegate)
    : categoriesSelector(std::make_unique<CategoriesSelector>()),
      delegate(saveDelegate),
      titleLabel(std::make_unique<juce::Label>()),
      nameEditor(std::make_unique<juce::TextEditor>()),
      saveButton(std::make_unique<juce::TextButton>()),
      cancelButton(std::make_unique<juce::TextButton>()),
      refusalLabel(std::make_unique<juce::Label>())
{
    categoriesSelector->singleRow = true;
    addAndMakeVisible(*titleLabel);
    addAndMakeVisible(*nameEditor);
    addAndMakeVisible(*categoriesSelector);

    titleLabel->setLookAndFeel(&lookAndFeel);
    titleLabel->setText("Save preset as...", juce::dontSendNotification);
    titleLabel->setJustificationType(juce::Justification::centred);

    refusalLabel->setLookAndFeel(&lookAndFeel);
    refusalLabel->setJustificationType(juce::Justification::centred);
    refusalLabel->setMinimumHorizontalScale(0.5f);
    refusalLabel->setColour(juce::Label::textColourId, Varnik::red);
    // Added without being made visible: it shares the title's bounds, and only one of the two is
    // shown at a time.
    addChildComponent(*refusalLabel);

    cancelButton->setButtonText("CANCEL");
    saveButton->setButtonText("SAVE");
    for (auto* button : {cancelButton.get(), saveButton.get()})
    {
        addAndMakeVisible(*button);
        button->setLookAndFeel(&lookAndFeel);
        button->setColour(juce::TextButton::buttonColourId, Varnik::background.brighter(0.04f));
        button->setColour(juce::TextButton::textColourOnId, Varnik::blue);
        button->setColour(juce::TextButton::buttonOnColourId, Varnik::background);
    }
    // Has to follow the loop, which gives both buttons the blue text colour.
    cancelButton->setColour(juce::TextButton::textColourOnId, juce::Colours::grey);

    nameEditor->setColour(juce::TextEditor::backgroundColourId, Varnik::background.brighter(0.04f));
    nameEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::white);
    nameEditor->setColour(juce::TextEditor::focusedOutlineColourId, Varnik::blue);
    nameEditor->setTextToShowWhenEmpty("ENTER PRESET NAME...", juce::Colours::grey);
    nameEditor->setSelectAllWhenFocused(true);

    cancelButton->onClick = [this] { setVisible(false); };
    saveButton->onClick = [this] { saveAs(); };
    nameEditor->onTextChange = [this] { inputTextChanged(); };
    nameEditor->onReturnKey = [this] { saveAs(); };
    // The editor starts empty and no change message has come yet, so the state that
    // inputTextChanged would set is set by hand.
    saveButton->setEnabled(false);
}

SaveAsDialog::~SaveAsDialog()
{
    // Lists each component that was given lookAndFeel in the constructor; another one styled there
    // has to be added here too.
    for (juce::Component* c : std::initializer_list<juce::Component*>{titleLabel.get(), refusalLabel.get(),
                                                                       saveButton.get(), cancelButton.get()})
        c->setLookAndFeel(nullptr);
}

void SaveAsDialog::inputTextChanged()
{
    saveButton->setEnabled(nameEditor->getText().isNotEmpty());
    refusalLabel->setVisible(false);
    titleLabel->setVisible(true);
}

juce::String SaveAsDialog::refusalOf(const juce::String& name)
{
    // The library alone decides whether a name passes. The tests below only look for the wording
    // that fits a refusal, so they cannot turn down a name the library accepts.
    if (PresetManager::isAcceptablePresetName(name))
        return {};
    if (name == "." || name == "..")
        return "A preset cannot be named \".\" or \"..\".";
    if (name.startsWithChar('~'))
        return "A preset name cannot start with \"~\".";
    if (name.containsAnyOf("/\\\""))
        return "A preset name cannot contain / \\ or \".";
    // Counts UTF-8 bytes and not characters: 101 letters of two bytes each come to 202 and match.
    if (name.getNumBytesAsUTF8() > 200)
        return "This name is too long for a preset.";
    // The fallback for a non-empty name that no test above explains. A new rule in the library
    // needs its own test before this one, or its refusals get this text.
    if (name.isNotEmpty())
        return "A preset name cannot contain control characters.";
    return "Enter a name for the preset.";
}

void SaveAsDialog::saveAs()
{
    const auto name = nameEditor->getText();
    // Return arrives here even while SAVE is disabled, so the empty name is tested again. Without
    // a delegate the dialog just stays open.
    if (delegate == nullptr || name.isEmpty())
        return;
    if (const auto refusal = refusalOf(name); refusal.isNotEmpty())
    {
        refusalLabel->setText(refusal, juce::dontSendNotification);
        refusalLabel->setVisible(true);
        titleLabel->setVisible(false);
        return;
    }
    // The delegate runs while the dialog is still visible, so a call to setSelectedPreset from
    // inside it changes nothing.
    delegate->onSavePresetAs(name, categoriesSelector->selectedCategories);
    setVisible(false);
}

void SaveAsDialog::setSelectedPreset(Preset* preset)
{
    // While the dialog is open the name is the user's: list refreshes do not overwrite it.
    if (preset == nullptr || preset->isDefault() || isVisible())
        return;
    std::vector<juce::String> categories;
    {
        // Starts out holding nothing and takes the mutex only when one is set. The categories are
        // copied so that the lock ends with this block and is not held while the components
        // update. The mutex is recursive, so a caller on the same thread may already hold it.
        std::unique_lock<std::recursive_mutex> lock;
        if (presetsLock != nullptr)
            lock = std::unique_lock<std::recursive_mutex>(*presetsLock);
        categories = preset->categories;
    }
    nameEditor->setText(preset->name, true);
    // The editor's change message is posted; SAVE follows the name at once.
    inputTextChanged();
    categoriesSelector->selectCategories(categories);
}

void SaveAsDialog::resized()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // The panel takes the middle half of the width and the middle 40 percent of the height,
    // divided into four rows of height r. For 800 by 500 it is 400 by 200 at (200, 150), with r
    // 50, m 5 and g 2.5, so each row is 45 high and the name field starts at y 202.
    panel = {0.25f * W, 0.3f * H, W - 0.5f * W, H - 0.6f * H};
    const float px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
    const float r = ph / 4.0f, m = 0.1f * r, g = m / 2.0f;
    const int rowHeight = static_cast<int>(r - m);
    auto place = [](juce::Component& c, float x, float y, float w, float h) {
        c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    };
    place(*titleLabel, 0.25f * W, 0.3f * H + g, pw, static_cast<float>(rowHeight));
    refusalLabel->setBounds(titleLabel->getBounds());
    place(*nameEditor, px, py + r + g, pw, static_cast<float>(rowHeight));
    categoriesSelector->processButtonPositions(pw);
    place(*categoriesSelector, px, py + 2.0f * r + 1.5f * m, pw, r - 3.0f * m);
    place(*saveButton, px, py + 3.0f * r + g, pw / 2.0f - g, static_cast<float>(rowHeight));
    place(*cancelButton, px + pw / 2.0f + g, py + 3.0f * r + g, pw / 2.0f - g, static_cast<float>(rowHeight));
    // Sets the font on text already in the editor too, so a name filled in earlier follows the
    // dialog's size.
    nameEditor->applyFontToAllText(Varnik::getFontLight().withHeight(0.75f * r));
}

void SaveAsDialog::visibilityChanged()
{
    if (!isVisible())
        return;
    // Clears a refusal left from the last time the dialog was open; the name itself may not have
    // changed since, so inputTextChanged need not have run.
    refusalLabel->setVisible(false);
    titleLabel->setVisible(true);
    toFront(true);
    // Comes after toFront, which may move the focus to the dialog itself. The editor selects its
    // text on focus, so typing replaces the name filled in.
    nameEditor->grabKeyboardFocus();
}
