// The About panel's layout in the product editor, the overlays manager's switching, and the
// pictures of the header and the About panel.

#include <gtest/gtest.h>

#include "../Editor/EditorHarness.h"
#include "UI/Overlays/AboutOverlay.h"
#include "UI/Overlays/Browser/PresetBrowser.h"
#include "UI/Overlays/OverlaysManager.h"
#include "UI/PluginHeader.h"

using namespace quarzel::ui_test;

namespace
{
TEST(OverlaysManager, ToggleShowsOneOverlayAtATime)
{
    OverlaysManager manager(nullptr, nullptr, {}, false, {});
    auto* about = manager.toOverlay(OverlaysManager::About);
    auto* browser = manager.toOverlay(OverlaysManager::Browser);
    ASSERT_EQ(about, manager.aboutOverlay);
    ASSERT_EQ(browser, manager.presetBrowser);

    EXPECT_TRUE(manager.toggle(OverlaysManager::About));
    EXPECT_FALSE(manager.toggle(OverlaysManager::About));
    EXPECT_FALSE(about->isVisible());

    EXPECT_TRUE(manager.toggle(OverlaysManager::About));
    EXPECT_TRUE(manager.toggle(OverlaysManager::Browser));
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(browser->isVisible());

    manager.show(OverlaysManager::About);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(browser->isVisible());
    manager.hideAll();
    EXPECT_FALSE(about->isVisible() || browser->isVisible());
}

TEST(AboutOverlay, LayoutInTheEditorAtTheDesignSize)
{
    EditorHarness h;
    auto& editor = h.open();
    auto& about = *editor.header->overlaysManager->aboutOverlay;
    const auto bounds = about.getBounds();
    // Between the header and the keyboard strip.
    EXPECT_EQ(bounds.getY(), editor.header->getBottom());
    EXPECT_EQ(bounds.getWidth(), 1200);
    EXPECT_EQ(about.panel, about.getLocalBounds());

    const int w = bounds.getWidth();
    const int hgt = bounds.getHeight();
    const float G = 0.18f * static_cast<float>(hgt);
    const auto logo = about.logoButton.getBounds();
    EXPECT_TRUE(about.logoButton.isVisible());
    EXPECT_EQ(logo.getWidth(), static_cast<int>(G));
    EXPECT_EQ(logo.getHeight(), static_cast<int>(G));
    EXPECT_NEAR(logo.getCentreX(), w / 2, 1);
    EXPECT_EQ(logo.getY(), 0);
    EXPECT_EQ(about.content.getBounds(), juce::Rectangle<int>(0, 0, w, hgt / 2));
    EXPECT_EQ(about.nameLabel.getY(), logo.getBottom());
    EXPECT_EQ(about.versionLabel.getY(), about.nameLabel.getBottom() - 8);
    EXPECT_EQ(about.webLink.getHeight(), hgt / 9);
    EXPECT_EQ(about.webLink.getY(), static_cast<int>(static_cast<float>(hgt) - 0.8f * static_cast<float>(hgt / 9)));

    EXPECT_EQ(about.nameLabel.getText(), "VARNIK Quarzel");
    EXPECT_TRUE(about.versionLabel.getText().endsWith("1.4.0"));
    EXPECT_TRUE(near(about.versionLabel.findColour(juce::Label::textColourId), Varnik::blue));
}

TEST(HeaderPictures, HeaderAndAboutPanel)
{
    EditorHarness h;
    auto& editor = h.open();
    auto& header = *editor.header;
    h.processor->helpLink = "https://api.varnik.example/help";
    h.processor->helpLinkReady = true;
    h.set(KivoParameterList::FilterCutoff, 900.0f);
    h.tick();
    ASSERT_TRUE(header.helpButton.isVisible());
    EXPECT_EQ(header.presetNameButton.getButtonText(), "*ELECTRICITY");

    // The header paints nothing of its own: it is shown over the window's background.
    const auto strip = paint(editor).getClippedImage(header.getBounds());
    writeScreenshot(strip, "header.png");
    // The dice, undo and redo icons and the arrows are drawn in white on the dark band.
    for (auto* button : std::initializer_list<juce::Component*>{&header.randomizeButton, &header.nextButton})
    {
        const auto area = header.getLocalArea(button, button->getLocalBounds());
        EXPECT_GT(shareOf(strip, area, juce::Colours::white, 60), 0.02f) << button->getName();
    }

    Mouse mouse(*h.frame);
    mouse.click(header.appNameButton, header.appNameButton.getLocalBounds().getCentre().toFloat());
    auto& about = *header.overlaysManager->aboutOverlay;
    ASSERT_TRUE(about.isVisible());
    const auto window = paint(editor);
    writeScreenshot(window, "about.png");
    // The panel darkens the page behind it; the name is drawn in white on it.
    const auto name = about.nameLabel.getBounds() + about.getPosition();
    EXPECT_GT(shareOf(window, name, juce::Colours::white, 40), 0.02f);
}
} // namespace
