// The header in the product editor: preset name with its modified mark, the restored project
// name, update notice and help button fed by the editor's tick, links, randomise, undo and
// redo through real clicks, and its layout.

#include <gtest/gtest.h>

#include "../Editor/EditorHarness.h"
#include "HeaderTestSupport.h"
#include "LookAndFeel/UIMetrics.h"
#include "Preset/PresetManager.h"
#include "UI/Overlays/AboutOverlay.h"
#include "UI/Overlays/OverlaysManager.h"
#include "UI/PluginHeader.h"

using namespace quarzel::ui_test;
using P = KivoParameterList;

namespace
{
// Reads the text as drawn on the button, so the expectations see its final form: a library preset
// comes out in capitals with "*" in front once modified, while a restored name that matches no
// preset keeps its own case.
juce::String shownName(Editor& editor)
{
    return editor.header->presetNameButton.getButtonText();
}

TEST(PluginHeader, ShowsTheLoadedPresetAndMarksItModifiedAfterAnEdit)
{
    EditorHarness h;
    auto& editor = h.open();
    h.tick();
    EXPECT_EQ(shownName(editor), "ELECTRICITY");

    // The offset is taken from the value just loaded, because a fixed number might equal what the
    // preset already holds and then nothing would be modified.
    h.set(P::Osc2Fine, h.value(P::Osc2Fine) + 0.2f);
    h.tick();
    EXPECT_EQ(shownName(editor), "*ELECTRICITY");

    // Loading another preset clears the mark on the next tick.
    editor.setPreset(juce::String("Default"));
    h.tick();
    EXPECT_EQ(shownName(editor), "DEFAULT");
}

TEST(PluginHeader, WithoutACurrentPresetShowsDefaultMarkedWhileModified)
{
    EditorHarness h;
    auto* library = h.processor->presetManager;
    {
        // currentPreset belongs to the state guarded by presetsLock, so it is changed with the
        // lock held. The inner scope lets go of the lock before the editor is opened.
        std::lock_guard<std::recursive_mutex> lock(library->presetsLock);
        library->currentPreset = nullptr;
    }
    library->presetModified = true;
    // No tick is requested after this, so the name and its mark must already be right when open()
    // returns.
    auto& editor = h.open();
    EXPECT_EQ(shownName(editor), "*DEFAULT");
}

// The project names a preset the library does not have: the header shows the project's name,
// whether the editor opens after the restore or is open while it happens.
TEST(PluginHeader, ShowsARestoredProjectNameThatMatchesNoPreset)
{
    EditorHarness h;
    // Starting from a state the processor saved itself keeps everything valid except the two
    // attributes changed below, so only the unknown name can make a difference.
    auto xml = quarzel::test::stateXml(quarzel::test::saveState(*h.processor));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute(PluginProcessor::presetNameKey, "Made In The Project");
    // Unmodified, so the expected text carries no "*" in front.
    xml->setAttribute(PluginProcessor::presetModifiedKey, false);
    juce::MemoryBlock state;
    // setStateInformation() takes the binary block a host would store, so the edited XML is packed
    // back into that form first.
    juce::AudioProcessor::copyXmlToBinary(*xml, state);

    h.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    auto& editor = h.open();
    h.tick();
    EXPECT_EQ(shownName(editor), "Made In The Project");

    // While open: a restore of a known preset, then of the unknown name again.
    xml->setAttribute(PluginProcessor::presetNameKey, "ELECTRICITY");
    // A second block, because state must keep the bytes with the unknown name: xml has just been
    // changed, and the last restore below uses the first block again.
    juce::MemoryBlock known;
    juce::AudioProcessor::copyXmlToBinary(*xml, known);
    h.processor->setStateInformation(known.getData(), static_cast<int>(known.getSize()));
    h.tick();
    EXPECT_EQ(shownName(editor), "ELECTRICITY");
    // Going back to the unknown name after a known one shows that the header drops ELECTRICITY and
    // doesn't keep the last preset it could match.
    h.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    h.tick();
    EXPECT_EQ(shownName(editor), "Made In The Project");
}

TEST(PluginHeader, UpdateNoticeShowsOnlyForANewerPublishedVersion)
{
    // The expected answers place the running product at 1.4.0: that version itself gives no
    // notice, and 1.4.1 does. 1.10.0 is there because the parts compare as numbers, 10 above 4,
    // whereas compared as text "1.10" would sort before "1.4".
    const struct
    {
        const char* version;
        bool shown;
    } cases[] = {{"1.4.1", true}, {"1.5.0", true},  {"2.0.0", true},  {"1.10.0", true},
                 {"1.4.0", false}, {"1.3.9", false}, {"0.9.9", false}};
    for (const auto& c : cases)
    {
        // Each case gets a fresh processor and editor, since a version published in one case would
        // otherwise still be set in the next, where the first checks expect nothing to be
        // published.
        EditorHarness h;
        auto& editor = h.open();
        h.processor->latestVersion = c.version;
        h.tick();
        // Not published yet: the text is not read.
        EXPECT_FALSE(editor.header->updateButton.isVisible()) << c.version;
        EXPECT_TRUE(editor.header->latestVersion.isEmpty()) << c.version;

        // The text is written first and the flag set afterwards with release order. A reader that
        // sees true through an acquire load then also sees the complete text; with the two steps
        // swapped it could read a half-written string.
        h.processor->latestVersionReady.store(true, std::memory_order_release);
        h.tick();
        EXPECT_EQ(editor.header->latestVersion, c.version);
        EXPECT_EQ(editor.header->updateButton.isVisible(), c.shown) << c.version;
        // The notice takes the place of the app name, and its bounds match even in the cases where
        // it stays hidden.
        EXPECT_EQ(editor.header->updateButton.getBounds(), editor.header->appNameButton.getBounds());
    }
}

TEST(PluginHeader, HelpButtonAppearsOnceALinkIsPublishedAndOpensIt)
{
    // Declared before the harness and therefore destroyed after it, so the launcher stays replaced
    // for as long as there is an editor that could open a link.
    LinkRecorder links;
    EditorHarness h;
    auto& editor = h.open();
    auto& header = *editor.header;
    h.tick();
    EXPECT_FALSE(header.helpButton.isVisible());

    h.processor->helpLink = "https://api.varnik.example/help/quarzel";
    // As with the version, the link is stored before its flag, and the button appears on the tick
    // that follows.
    h.processor->helpLinkReady.store(true, std::memory_order_release);
    h.tick();
    ASSERT_TRUE(header.helpButton.isVisible());

    Mouse mouse(*h.frame);
    mouse.click(header.helpButton, header.helpButton.getLocalBounds().getCentre().toFloat());
    // An assertion, because the next line indexes the first entry and must not run on an empty
    // list.
    ASSERT_EQ(links.opened.size(), 1u);
    EXPECT_EQ(links.opened[0], "https://api.varnik.example/help/quarzel");

    // The link of the moment of the click; one that fails the checks opens nothing.
    header.helpLink = "https://elsewhere.test/help";
    // The header's own copy was replaced without a tick in between, so this click has to read the
    // current text. The host isn't one of the maker's, so the count stays at the 1 left by the
    // first click.
    mouse.click(header.helpButton, header.helpButton.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ(links.opened.size(), 1u);
}

TEST(PluginHeader, MakerLogoAndUpdateNoticeOpenTheProductsAddresses)
{
    LinkRecorder links;
    EditorHarness h;
    auto& editor = h.open();
    auto& header = *editor.header;
    // Far enough above the product's version for the notice to show, as it has to be visible to be
    // clicked.
    h.processor->latestVersion = "9.0.0";
    h.processor->latestVersionReady = true;
    h.tick();

    Mouse mouse(*h.frame);
    mouse.click(header.makerLogoButton, header.makerLogoButton.getLocalBounds().getCentre().toFloat());
    mouse.click(header.updateButton, header.updateButton.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[0], LinkOpener::makerSite);
    // The update address is a prefix, and the product's key is appended to it to give the full
    // link.
    EXPECT_EQ(links.opened[1], juce::String(LinkOpener::updateAddress) + "QUARZEL-VST");
}

TEST(PluginHeader, DiceUndoAndRedoClicksActOnTheParameters)
{
    EditorHarness h;
    auto& editor = h.open();
    auto& header = *editor.header;
    h.tick();
    EXPECT_FALSE(header.undoButton.isEnabled());
    EXPECT_FALSE(header.redoButton.isEnabled());

    // All parameters are recorded, not just one, so that undo and redo can be held to restoring
    // the complete set.
    const auto before = quarzel::test::allPlainValues(*h.processor);
    Mouse mouse(*h.frame);
    mouse.click(header.randomizeButton, header.randomizeButton.getLocalBounds().getCentre().toFloat());
    h.flush();
    const auto randomised = quarzel::test::allPlainValues(*h.processor);
    EXPECT_NE(randomised, before);
    // The enabled state of the two arrows follows on a tick, and a disabled JUCE button ignores
    // clicks. Without this tick the undo click below would do nothing.
    h.tick();
    EXPECT_TRUE(header.undoButton.isEnabled());
    EXPECT_FALSE(header.redoButton.isEnabled());

    mouse.click(header.undoButton, header.undoButton.getLocalBounds().getCentre().toFloat());
    // One click must bring back every value, so the whole randomisation has to count as a single
    // undo step and not one step per parameter.
    quarzel::test::expectSameValues(*h.processor, quarzel::test::allPlainValues(*h.processor), before);
    // Needed before the redo click for the same reason: redo was disabled until now.
    h.tick();
    EXPECT_TRUE(header.redoButton.isEnabled());

    mouse.click(header.redoButton, header.redoButton.getLocalBounds().getCentre().toFloat());
    quarzel::test::expectSameValues(*h.processor, quarzel::test::allPlainValues(*h.processor), randomised);
}

TEST(PluginHeader, LayoutAtTheDesignSize)
{
    EditorHarness h;
    auto& editor = h.open();
    ASSERT_EQ(editor.getWidth(), 1200);
    auto& header = *editor.header;
    const auto& metrics = editor.getUIMetrics();
    const int mi = static_cast<int>(metrics.getHorizontalMargin());
    const int vi = static_cast<int>(metrics.getVerticalMargin());
    // The inner width and height left inside the margins; the expectations below are fractions of
    // these two, not of the header's full size.
    const int iw = header.getWidth() - 2 * mi;
    const int ih = header.getHeight() - 2 * vi;
    ASSERT_GT(ih, 20);

    const auto area = header.presetArea.getBounds();
    EXPECT_EQ(area.getWidth(), static_cast<int>(0.25f * static_cast<float>(iw)));
    // The area's width and the halved inner width are both cut to whole pixels, so the centre may
    // be off by one.
    EXPECT_NEAR(area.getCentreX(), mi + iw / 2, 1);
    EXPECT_EQ(area.getHeight(), ih);

    // The dice button stands 0.6 of the inner height away from the preset area, so an inner height
    // of 30 would give a gap of 18 pixels.
    const int a = static_cast<int>(static_cast<float>(ih) * 0.6f);
    EXPECT_NEAR(header.randomizeButton.getX(), area.getRight() + a, 1);
    EXPECT_EQ(header.undoButton.getY(), vi);
    EXPECT_EQ(header.redoButton.getX(), header.undoButton.getRight());
    for (auto* square : {&header.randomizeButton, &header.undoButton, &header.redoButton})
        EXPECT_EQ(square->getBounds().getWidth(), ih);

    // Arrows at the ends of the preset area, the name between them.
    EXPECT_EQ(header.previousButton.getX(), 0);
    // The arrows sit inside the preset area and their positions count from its left edge, which is
    // why the right arrow is compared with the area's width and not with its right edge.
    EXPECT_NEAR(header.nextButton.getRight(), area.getWidth(), 1);
    EXPECT_GT(header.presetNameButton.getX(), header.previousButton.getRight());
    EXPECT_LT(header.presetNameButton.getRight(), header.nextButton.getX());
    // Product logo, then the app name up to the preset area; the maker's logo at the right.
    EXPECT_TRUE(header.appLogoButton.isVisible());
    EXPECT_FALSE(header.logoImageButton.isVisible());
    EXPECT_LT(header.appLogoButton.getRight(), header.appNameButton.getX());
    EXPECT_NEAR(header.appNameButton.getRight(), area.getX() - 4, 1);
    // iw already lacks two margins, so this edge is the header's width less three margins.
    EXPECT_EQ(header.makerLogoButton.getRight(), iw - mi);
}
} // namespace
