// The confirmation and save-as dialogs on their own: texts, what enables SAVE, Return, and
// what happens without anybody to report to.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

using namespace quarzel::browser_test;
using quarzel::ui_test::pumpMessages;

namespace
{
// Keeps each save as one line, name first and then the categories in brackets, so a test can
// compare the whole history at once.
struct SaveRecorder : SaveAsDialogDelegate
{
    void onSavePresetAs(juce::String name, std::vector<juce::String> categories) override
    {
        reports.push_back(name + " [" + joined(categories) + "]");
    }
    std::vector<juce::String> reports;
};

class Dialogs : public ::testing::Test
{
protected:
    void show(juce::Component& dialog)
    {
        // The dialog needs its place in the frame first, since it can take keyboard focus only
        // inside a window. Hiding it makes the next setVisible(true) a real change; JUCE reports
        // nothing when the flag stays the same.
        frame.hold(dialog, {0, 0, browserWidth, browserHeight});
        frame.enableMouse();
        dialog.setVisible(false);
        dialog.setVisible(true);
    }
    void click(juce::Component& c) { mouse.click(c, c.getLocalBounds().getCentre().toFloat()); }
    void pressReturn()
    {
        // Sent through the window's peer, so the key goes to whichever component has the focus, as
        // a real key press would.
        frame.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        pumpMessages();
    }

    TestFrame frame;
    Mouse mouse{frame};
};

TEST_F(Dialogs, SaveAsEnablesSaveWithTheFirstCharacterAndSavesOnReturn)
{
    SaveRecorder recorder;
    SaveAsDialog dialog(&recorder);
    dialog.categoriesSelector->setCategories(designCategories);
    show(dialog);
    EXPECT_TRUE(dialog.nameEditor->hasKeyboardFocus(false));
    EXPECT_FALSE(dialog.saveButton->isEnabled());
    pressReturn();
    EXPECT_TRUE(dialog.isVisible()) << "Return with no name does nothing";

    // JUCE posts a text editor's change notice as a message, so the button follows only once
    // messages have been pumped.
    dialog.nameEditor->insertTextAtCaret("P");
    pumpMessages();
    EXPECT_TRUE(dialog.saveButton->isEnabled());
    dialog.nameEditor->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    pumpMessages();
    EXPECT_EQ(dialog.nameEditor->getText(), "");
    EXPECT_FALSE(dialog.saveButton->isEnabled());

    dialog.nameEditor->insertTextAtCaret("Pad one ");
    pumpMessages();
    // Button 6 is clicked before button 0 and the report expects mpe before arpeggiator:
    // categories keep the order of the clicks.
    click(*dialog.categoriesSelector->toggleButtons[6]);
    click(*dialog.categoriesSelector->toggleButtons[0]);
    // Return must reach the name field, whatever the clicks did to the focus.
    dialog.nameEditor->grabKeyboardFocus();
    pressReturn();
    EXPECT_FALSE(dialog.isVisible());
    // Two spaces: one typed at the end of the name, one added by the recorder before the bracket.
    EXPECT_EQ(recorder.reports, std::vector<juce::String>{"Pad one  [mpe,arpeggiator]"}) << "the name exactly as typed";
    frame.removeChildComponent(&dialog);
}

TEST_F(Dialogs, WithoutADelegateSaveDoesNothingAndCancelStillCloses)
{
    SaveAsDialog saveAs(nullptr);
    show(saveAs);
    saveAs.nameEditor->setText("Name", true);
    // Called directly to enable SAVE now, without waiting for the posted change. A disabled button
    // would ignore the click and the next check would prove nothing.
    saveAs.inputTextChanged();
    click(*saveAs.saveButton);
    EXPECT_TRUE(saveAs.isVisible());
    click(*saveAs.cancelButton);
    EXPECT_FALSE(saveAs.isVisible());
    frame.removeChildComponent(&saveAs);

    ConfirmDialog confirm(nullptr);
    confirm.setActionButton(ConfirmDialog::saveAction);
    show(confirm);
    click(*confirm.actionButton);
    EXPECT_TRUE(confirm.isVisible());
    click(*confirm.cancelButton);
    EXPECT_FALSE(confirm.isVisible());
    frame.removeChildComponent(&confirm);
}

struct RefusalCase
{
    juce::String name;
    bool refused;
};

TEST(SaveAsDialogRefusal, SaysWhyForEveryNameTheLibraryRefuses)
{
    // The last letter of the UTF-8 name is a separate literal because a hex escape takes in every
    // hex digit that follows, and e is one.
    const RefusalCase cases[] = {
        {"Good Name", false}, {"  spaced  ", false}, {juce::String(juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f" "e")), false},     {"..", true},
        {".", true},          {"~tilde", true},      {"a/b", true},        {"back\\slash", true},
        {"quo\"te", true},    {"tab\there", true},   {juce::String::repeatedString("x", 201), true},
    };
    for (const auto& c : cases)
    {
        // The library's rule and the dialog's message must agree on each name: an empty refusal
        // text means that the name is accepted.
        EXPECT_EQ(PresetManager::isAcceptablePresetName(c.name), !c.refused) << c.name;
        EXPECT_EQ(SaveAsDialog::refusalOf(c.name).isNotEmpty(), c.refused) << c.name;
    }
}

TEST_F(Dialogs, SelectingTheDefaultPresetKeepsTheSaveAsNameAndTags)
{
    quarzel::test::TemporaryDocuments folders;
    quarzel::test::TestDelegate library;
    PresetManager manager("kvprs", {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize}, "Electricity",
                          new PresetParser());
    // The delegate gets its manager, and the scan pause is cleared, before init() is called with
    // that delegate and the scan tasks are waited for. The preset list is read only after they
    // end.
    library.manager = &manager;
    manager.scanPause = {};
    manager.init(&library, nullptr, library.defaults);
    for (auto& task : manager.scanTasks)
        task.wait();
    // Looks for a preset with bass as its only category, because the checks below expect exactly
    // that one tag to be selected.
    Preset* withCategories = nullptr;
    Preset* defaultPreset = nullptr;
    for (auto* p : manager.presets)
    {
        if (p->isDefault())
            defaultPreset = p;
        else if (withCategories == nullptr && p->categories.size() == 1 && p->categories[0] == "bass")
            withCategories = p;
    }
    ASSERT_NE(withCategories, nullptr);
    ASSERT_NE(defaultPreset, nullptr);

    SaveRecorder recorder;
    SaveAsDialog dialog(&recorder);
    dialog.categoriesSelector->setCategories(designCategories);
    dialog.setSelectedPreset(withCategories);
    EXPECT_EQ(dialog.nameEditor->getText(), withCategories->name);
    EXPECT_TRUE(dialog.saveButton->isEnabled());
    EXPECT_TRUE(dialog.categoriesSelector->toggleButtons[1]->getToggleState());
    // Neither the default preset nor a null one replaces what the last real preset filled in, so
    // name and tags stay.
    dialog.setSelectedPreset(defaultPreset);
    EXPECT_EQ(dialog.nameEditor->getText(), withCategories->name);
    EXPECT_EQ(dialog.categoriesSelector->selectedCategories, std::vector<juce::String>{"bass"});
    dialog.setSelectedPreset(nullptr);
    EXPECT_EQ(dialog.nameEditor->getText(), withCategories->name);

    // Open, the name is the user's: a list refresh re-selecting a preset leaves it alone.
    show(dialog);
    dialog.nameEditor->setText("My own", true);
    pumpMessages();
    dialog.setSelectedPreset(withCategories);
    EXPECT_EQ(dialog.nameEditor->getText(), "My own");
    EXPECT_EQ(dialog.categoriesSelector->selectedCategories, std::vector<juce::String>{"bass"});
    // The dialog is a local and the frame a fixture member that outlives it, so it is taken out
    // before it is destroyed.
    frame.removeChildComponent(&dialog);
}
} // namespace
