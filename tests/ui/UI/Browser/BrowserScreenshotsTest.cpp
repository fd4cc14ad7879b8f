// Pictures of the browser and its dialogs for people to look at: build/screenshots/browser*.png
// and dialog-*.png.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

using namespace quarzel::browser_test;
using quarzel::ui_test::coverage;
using quarzel::ui_test::paint;
using quarzel::ui_test::writeScreenshot;

namespace
{
class BrowserScreenshots : public BrowserFixture
{
protected:
    // A browser showing a factory preset of a pack with a picture and a page, one favourite
    // and a user preset, with one category tag on.
    void prepare(bool packPanel)
    {
        userPreset("My Bass", {"bass"});
        open(packPanel);
        auto* basses = folder("BASSES");
        auto* shown = static_cast<Preset*>(basses->presets[2]);
        shown->setIsFavorite(true);
        find("MY BASS", true)->setIsFavorite(true);
        browser->setSelectedDirectory(basses);
        manager->selectedDirectory = basses;
        browser->setPresets(manager->filterPresets());
        browser->setSelectedPreset(shown);
        browser->categoriesSelector->toggleButtons[1]->setToggleState(true, juce::dontSendNotification);
    }

    void shoot(const std::string& name)
    {
        const auto image = paint(*browser);
        EXPECT_GT(coverage(image, image.getBounds()), 0.9f) << name;
        writeScreenshot(image, name);
    }
};

TEST_F(BrowserScreenshots, BrowserWithPackPanel)
{
    prepare(true);
    EXPECT_TRUE(browser->packInfoView->packImage->isVisible());
    shoot("browser.png");
}

TEST_F(BrowserScreenshots, BrowserWithoutPackPanel)
{
    prepare(false);
    shoot("browser-no-pack.png");
}

TEST_F(BrowserScreenshots, ConfirmDialogs)
{
    userPreset("Mine");
    open();
    browser->setSelectedPreset(find("MINE", true));
    click(*browser->saveButton);
    shoot("dialog-confirm-save.png");
    click(*browser->confirmDialog->cancelButton);
    click(*browser->deleteButton);
    shoot("dialog-confirm-delete.png");
}

TEST_F(BrowserScreenshots, SaveAsDialogWithARefusedName)
{
    open();
    click(*browser->saveAsButton);
    auto& dialog = *browser->saveAsDialog;
    dialog.nameEditor->setText("Bass/Lead", true);
    dialog.inputTextChanged();
    click(*dialog.saveButton);
    ASSERT_TRUE(dialog.refusalLabel->isVisible());
    shoot("dialog-save-as-refused.png");
}
} // namespace
