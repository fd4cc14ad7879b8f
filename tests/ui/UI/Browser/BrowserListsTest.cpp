// The browser's lists: row backgrounds, the icons of folders and preset stars, and what the
// model reports.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

using namespace quarzel::browser_test;
using quarzel::ui_test::near;
using quarzel::ui_test::paint;
using quarzel::ui_test::shareOf;

namespace
{
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BrowserLists : public BrowserFixture
{
};

TEST_F(BrowserLists, RowsAlternateTheirShadeAndTheSelectedRowIsBlue)
{
    open();
    // Row 4 is even and would get the lighter step of 0.04, so blue there shows that selection
    // wins over the alternating shade.
    browser->setSelectedPreset(presetAt(4));
    auto& list = *browser->presetsList;
    // Selecting a row may scroll the list, and the sampled rows have to be in view.
    list.scrollToEnsureRowIsOnscreen(0);
    const auto image = paint(*browser);
    // Row positions are relative to the list but the picture is of the whole browser, so the
    // list's own offset is added.
    auto fillOf = [&](int row) {
        // A point of the row's background clear of its icon and text.
        const auto area = list.getRowPosition(row, true).translated(list.getX(), list.getY());
        return image.getPixelAt(area.getRight() - 14, area.getCentreY());
    };
    EXPECT_TRUE(near(fillOf(0), Varnik::background.brighter(0.04f))) << fillOf(0).toString();
    EXPECT_TRUE(near(fillOf(1), Varnik::background.brighter(0.08f))) << fillOf(1).toString();
    EXPECT_TRUE(near(fillOf(2), Varnik::background.brighter(0.04f)));
    EXPECT_TRUE(near(fillOf(4), Varnik::blue));
    EXPECT_FALSE(near(fillOf(3), Varnik::blue));
}

TEST_F(BrowserLists, FolderIconsShowTheirKind)
{
    open();
    paint(*browser);
    auto& list = *browser->directoriesList;
    // Finds the row by its folder and paints only that row's button, so the row's background and
    // text can't count as part of the icon.
    auto iconOf = [&](const juce::String& name) {
        const int row = browser->directoriesModel->getIndexOfElement(folder(name));
        auto* item = dynamic_cast<BrowserListBoxItem*>(list.getComponentForRowNumber(row));
        EXPECT_NE(item, nullptr) << name;
        auto image = paint(*item->itemButton);
        return image;
    };
    const auto all = iconOf("ALL");
    const auto user = iconOf("USER");
    const auto favourites = iconOf("FAVOURITES");
    const auto pack = iconOf("BASSES");
    // These bounds, from the ALL icon, also serve to measure the user and pack icons.
    const auto whole = all.getBounds();
    EXPECT_EQ(quarzel::ui_test::coverage(all, whole), 0.0f) << "ALL has no icon";
    EXPECT_GT(quarzel::ui_test::coverage(user, whole), 0.0f) << "the user picture";
    // The favourites star is filled: its centre is white.
    const int s = favourites.getHeight();
    // Half the height is used for both coordinates: the star is expected in a square at the left
    // end of the button, not in the middle of its width.
    EXPECT_TRUE(near(favourites.getPixelAt(s / 2, s / 2), juce::Colours::white));
    // The pack icon is an outline: its centre stays empty, its edges are drawn.
    EXPECT_EQ(pack.getPixelAt(pack.getWidth() / 2, pack.getHeight() / 2 + 2).getAlpha(), 0);
    // The empty centre alone would also pass for an icon that was not drawn at all, so over 5 % of
    // the area must be covered.
    EXPECT_GT(quarzel::ui_test::coverage(pack, whole), 0.05f);
}

TEST_F(BrowserLists, APresetStarIsOutlinedUntilItIsAFavourite)
{
    open();
    browser->presetsList->scrollToEnsureRowIsOnscreen(0);
    paint(*browser);
    auto* item = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(1));
    ASSERT_NE(item, nullptr);
    auto& star = *item->itemButton;
    const int s = star.getHeight();
    // The centre tells an outline from a filled star only if the button has a reasonable size.
    ASSERT_GT(s, 10);
    EXPECT_EQ(paint(star).getPixelAt(s / 2, s / 2).getAlpha(), 0);
    // The list is not refreshed between the two pictures: the same button has to draw the state
    // the preset has when it is painted.
    presetAt(1)->setIsFavorite(true);
    EXPECT_TRUE(near(paint(star).getPixelAt(s / 2, s / 2), juce::Colours::white));
}

// The star is in place as soon as the row is, not only once the row has been drawn.
TEST_F(BrowserLists, AStarTakesAClickBeforeItsRowIsDrawn)
{
    open();
    browser->presetsList->scrollToEnsureRowIsOnscreen(0);
    // Brings the row components up to date without drawing them, so the click below meets a row
    // that this test has not painted.
    browser->presetsList->updateContent();
    auto* item = dynamic_cast<BrowserListBoxItem*>(browser->presetsList->getComponentForRowNumber(1));
    ASSERT_NE(item, nullptr);
    ASSERT_GT(item->itemButton->getHeight(), 10);
    // A click toggles the star, so it has to start switched off for the last check to mean
    // anything.
    ASSERT_FALSE(presetAt(1)->isFavorite);
    click(*item->itemButton);
    EXPECT_TRUE(presetAt(1)->isFavorite);
}

TEST_F(BrowserLists, ClickingAFolderIconSelectsTheFolder)
{
    open();
    paint(*browser);
    const int row = browser->directoriesModel->getIndexOfElement(folder("USER"));
    auto* item = dynamic_cast<BrowserListBoxItem*>(browser->directoriesList->getComponentForRowNumber(row));
    ASSERT_NE(item, nullptr);
    click(*item->itemButton);
    EXPECT_EQ(browser->directoriesList->getLastRowSelected(), row);
    // Comparing the whole list also proves that one click reports the folder once and not twice.
    EXPECT_EQ(recorder.calls, std::vector<juce::String>{"folder USER"});
}

TEST(BrowserListBoxModel, ReportsSelectionsButNotAClearedSelection)
{
    struct Recorder : BrowserListBoxModelDelegate
    {
        // Written as name@row, so B in row 1 gives B@1.
        void onItemSelected(BrowserListBoxModel*, PresetObject* object, int row) override
        {
            reports.push_back(object->name + "@" + juce::String(row));
        }
        void onPresetFav(Preset*) override {}
        std::vector<juce::String> reports;
    } recorder;
    PresetDirectory a(PackInfo::Pack, "A"), b(PackInfo::Pack, "B");
    BrowserListBoxModel model;
    model.setElements({&a, &b});
    // No delegate is set yet, so this selection goes unreported and must not crash.
    model.selectedRowsChanged(1);
    model.setDelegate(&recorder);
    model.selectedRowsChanged(1);
    // -1 is how a list box reports that nothing is selected, and 2 is just past the end of the two
    // elements. Neither may reach the delegate, which leaves B@1 as the only report.
    model.selectedRowsChanged(-1);
    model.selectedRowsChanged(2);
    EXPECT_EQ(recorder.reports, std::vector<juce::String>{"B@1"});
    EXPECT_EQ(model.getIndexOfElement(&b), 1);
    EXPECT_EQ(model.getIndexOfElement(nullptr), -1);

    // A row past the end gets a row component without an object, which draws nothing.
    std::unique_ptr<juce::Component> row(model.refreshComponentForRow(5, false, nullptr));
    auto* item = dynamic_cast<BrowserListBoxItem*>(row.get());
    ASSERT_NE(item, nullptr);
    // Row 5 has no element in a list of two. The list box may ask for such rows to fill its
    // height, so a null object has to be handled.
    EXPECT_EQ(item->object, nullptr);
    // The size is given here because no list has laid this row out.
    EXPECT_EQ(quarzel::ui_test::coverage(paint(*item, 200, 30), {0, 0, 200, 30}), 0.0f);
}
} // namespace
