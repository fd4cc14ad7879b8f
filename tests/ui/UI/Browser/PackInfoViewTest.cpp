// The pack panel: what it shows of the selected preset's folder, and its web link.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

using namespace quarzel::browser_test;
using quarzel::ui_test::paint;

namespace
{
class PackPanel : public BrowserFixture
{
protected:
    // Valid after open(), which creates the browser.
    PresetPackInfoView& view() { return *browser->packInfoView; }
};

TEST_F(PackPanel, AUserPresetShowsTheUserFolder)
{
    // The file has to exist before open(), because that starts the library and its scan of the
    // user folder.
    userPreset("One");
    open();
    // The library lists the preset under its file name in capitals, so "One" is looked up as
    // "ONE".
    browser->setSelectedPreset(find("ONE", true));
    EXPECT_EQ(view().nameLabel->getText(), "User Presets");
    EXPECT_EQ(view().countLabel->getText(), "1 presets") << "no singular form";
    EXPECT_EQ(view().descriptionLabel->getText(), "Your own amazing presets!");
    EXPECT_TRUE(view().packImage->isVisible());
    EXPECT_TRUE(view().packImage->getImage().isValid());
    EXPECT_FALSE(view().webLinkButton->isVisible());
}

TEST_F(PackPanel, AFactoryFolderShowsItsPackAndOpensItsPageThroughTheOwner)
{
    open();
    std::vector<juce::String> opened;
    // Catches the address in a list, so the click below does not start a real web browser.
    browser->setLinkOpener([&](const juce::URL& url) { opened.push_back(url.toString(false)); });
    auto* basses = folder("BASSES");
    ASSERT_NE(basses, nullptr);
    ASSERT_FALSE(basses->presets.empty());
    browser->setSelectedPreset(static_cast<Preset*>(basses->presets[0]));
    EXPECT_EQ(view().nameLabel->getText(), basses->packInfo.name);
    EXPECT_EQ(view().countLabel->getText(), juce::String(basses->presetCount()) + " presets");
    EXPECT_EQ(view().descriptionLabel->getText(), basses->packInfo.description);
    // The picture is shown exactly when the folder has a valid image, so the check holds for a
    // pack with or without one.
    EXPECT_EQ(view().packImage->isVisible(), basses->image.isValid());
    ASSERT_TRUE(view().webLinkButton->isVisible());

    paint(*browser);
    auto& link = *view().webLinkButton;
    mouse.click(link, link.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ(opened, std::vector<juce::String>{basses->packInfo.webURL.toString(false)});

    // A folder without a page hides the link; the next one with a page shows its own.
    userPreset("Mine");
    // The library is already running, so the new file has to be read in explicitly before find()
    // can return it.
    manager->retrieveUserPresets();
    browser->setSelectedPreset(find("MINE", true));
    EXPECT_FALSE(view().webLinkButton->isVisible());
    Preset* other = nullptr;
    // Finds a second folder with both a page and a preset. It differs from BASSES, so a link left
    // over from the first folder would be noticed.
    for (auto* f : manager->directories)
        if (f != basses && !f->packInfo.webURL.isEmpty() && !f->presets.empty())
            other = static_cast<Preset*>(f->presets[0]);
    ASSERT_NE(other, nullptr);
    browser->setSelectedPreset(other);
    EXPECT_TRUE(view().webLinkButton->isVisible());
    EXPECT_EQ(view().webURL.toString(false), other->directory->packInfo.webURL.toString(false));
}

TEST_F(PackPanel, TheLinkFadesWhileHoveredAndMoreWhilePressed)
{
    open();
    browser->setSelectedPreset(static_cast<Preset*>(folder("BASSES")->presets[0]));
    paint(*browser);
    auto& link = *view().webLinkButton;
    ASSERT_GT(link.getWidth(), 4);
    // The picture's rounded square is 0.9 opaque; the button draws it at its state's opacity.
    const juce::Point<int> corner(link.getWidth() / 2, 1);
    auto alphaAt = [&] { return paint(link).getPixelAt(corner.x, corner.y).getFloatAlpha(); };
    const float normal = alphaAt();
    // The three states are measured in turn on the same pixel: idle, hovered, then held down. With
    // a picture opacity of 0.9 they should give 0.9, 0.63 and 0.36.
    mouse.move(link, link.getLocalBounds().getCentre().toFloat());
    const float hovered = alphaAt();
    mouse.press(link, link.getLocalBounds().getCentre().toFloat());
    const float pressed = alphaAt();
    // Let go outside the button, so the press ends without counting as a click.
    mouse.release(link, {-50.0f, -50.0f});
    EXPECT_NEAR(normal, 0.9f, 0.02f);
    EXPECT_NEAR(hovered, 0.7f * 0.9f, 0.02f);
    EXPECT_NEAR(pressed, 0.4f * 0.9f, 0.02f);
}

TEST_F(PackPanel, WithoutAnOpenerTheLinkOpensNothing)
{
    open();
    auto* basses = folder("BASSES");
    browser->setSelectedPreset(static_cast<Preset*>(basses->presets[0]));
    view().openWebPage(); // must not reach a browser or crash
    // The address is set, so the call above did have a page it could have opened.
    EXPECT_FALSE(view().webURL.isEmpty());
}

TEST_F(PackPanel, NoPresetShowsAnEmptyPanel)
{
    open();
    // Fills the panel first; otherwise the checks would pass on a panel that had never shown
    // anything.
    browser->setSelectedPreset(find("ELECTRICITY"));
    browser->setSelectedPreset(nullptr);
    EXPECT_EQ(view().nameLabel->getText(), "");
    EXPECT_EQ(view().countLabel->getText(), "");
    EXPECT_FALSE(view().packImage->isVisible());
    EXPECT_FALSE(view().webLinkButton->isVisible());
}

TEST_F(PackPanel, LaysOutThePictureNameAndDescription)
{
    open();
    const auto area = view().getBounds();
    const float W = static_cast<float>(area.getWidth()), H = static_cast<float>(area.getHeight());
    // The margin is 5% of the width and the picture cell 34% of the remaining whole-pixel width,
    // with 4% of the cell as padding. For a panel 360 wide: margin 18, remaining width 324, cell
    // 110.16 and padding 4.41. The picture then starts at 22 and is 101 wide, the name starts at
    // 128 and the link at 103.
    const float mx = 0.05f * W;
    const float Wt = static_cast<float>(static_cast<int>(W - 2.0f * mx));
    const float s = 0.34f * Wt, p = 0.04f * s;
    const int m = static_cast<int>(mx);
    EXPECT_EQ(view().packImage->getBounds(),
              juce::Rectangle<int>(static_cast<int>(m + p), static_cast<int>(m + p), static_cast<int>(s - 2 * p),
                                   static_cast<int>(s - 2 * p)));
    EXPECT_EQ(view().nameLabel->getX(), static_cast<int>(m + s));
    EXPECT_EQ(view().descriptionLabel->getY(), static_cast<int>(m + s));
    // Top and height are truncated separately, as the layout does. Truncating their sum instead
    // could be one pixel off.
    EXPECT_EQ(view().countLabel->getBottom(), static_cast<int>(m + s - 0.1f * H) + static_cast<int>(0.1f * H));
    // The link sits at the picture's lower right corner.
    EXPECT_EQ(view().webLinkButton->getX(), static_cast<int>(m + s - 0.22f * s));
}
} // namespace
