/*
 * Builds the bar at the top of the plugin and creates the overlays that its logo and preset name
 * open. Clicks and browser callbacks go on to the header's own delegate, preset lists and
 * selections go down to the browser, and the name to show is read from the preset manager under
 * presetsLock. setPresetManager() has to come before the arrows, saving and deleting have any
 * effect. updateUI() is meant to be called repeatedly: it picks up a changed name, a help link and
 * a newer version.
 */
#include "UI/PluginHeader.h"

#include <cmath>
#include <mutex>

#include "FontData.h"
#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "Preset/PresetManager.h"
#include "UI/Controls/Icons/IconPath.h"
#include "UI/LinkOpener.h"
#include "UI/Overlays/Browser/PresetBrowser.h"
#include "UI/Overlays/OverlaysManager.h"
#include "UI/VersionHelper.h"

namespace
{
// Returns null for text that is not XML, and createFromSVG() can return null too, so callers test
// the result before using it.
std::unique_ptr<juce::Drawable> drawableFromSvgText(const char* text)
{
    if (auto xml = juce::XmlDocument::parse(juce::String::fromUTF8(text)))
        return juce::Drawable::createFromSVG(*xml);
    return nullptr;
}

void setIconImage(juce::ImageButton& button, const juce::Image& image, bool resizeNow)
{
    const auto none = juce::Colours::transparentBlack;
    button.setImages(resizeNow, true, true, image, 1.0f, none, image, 0.9f, none, image, 0.6f, none, 0.0f);
}

// Cuts toward zero: 7.9 gives 7 and -7.9 gives -7.
int truncated(float value)
{
    return static_cast<int>(value);
}
} // namespace

PluginHeader::PluginHeader(juce::XmlElement* logo, juce::Image smallLogo, juce::Image transparentLogo,
                           std::vector<juce::String> categories, bool showPresetPackInfo, std::string id)
    : identifier(juce::String(id))
{
    overlaysManager = std::make_unique<OverlaysManager>(this, logo, transparentLogo, showPresetPackInfo,
                                                        std::move(categories));
    // A borrowed pointer: the overlays manager deletes the browser.
    presetBrowser = overlaysManager->presetBrowser;
    // Pack pages come with the library, not from the web service: any plain https address.
    presetBrowser->setLinkOpener([](const juce::URL& address) { LinkOpener::openPackPage(address.toString(true)); });

    if ((helpDrawable = drawableFromSvgText(FontData::HELP_svg)) != nullptr)
        helpButton.setImages(helpDrawable.get());
    if ((makerLogoDrawable = drawableFromSvgText(FontData::VARNIK_svg)) != nullptr)
        makerLogoButton.setImages(makerLogoDrawable.get());

    // An SVG element selects the drawable button, a null one the bitmap button. Only one of them
    // is added, so the click handlers and bounds given to both further down matter for that one
    // alone.
    if (logo != nullptr)
    {
        appLogoDrawable = juce::Drawable::createFromSVG(*logo);
        if (appLogoDrawable != nullptr)
            appLogoButton.setImages(appLogoDrawable.get());
        addAndMakeVisible(appLogoButton);
    }
    else
    {
        setIconImage(logoImageButton, smallLogo, false);
        addAndMakeVisible(logoImageButton);
    }

    // The path box and the image size are both 100, because drawImage() strokes a path without
    // scaling it.
    setIconImage(randomizeButton, drawImage(DicePath().path(0, 0, 100, 100), 100, 1.0f), true);
    const auto undo = UndoPath().path(0, 0, 100, 100);
    setIconImage(undoButton, drawImage(undo, 100, 1.5f), true);
    auto redo = undo;
    // Redo is undo mirrored about the middle of the box: a point at x = 20 moves to x = 80.
    redo.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, 50.0f, 50.0f));
    setIconImage(redoButton, drawImage(redo, 100, 1.5f), true);

    for (auto* button : std::initializer_list<juce::Component*>{&appNameButton, &helpButton, &makerLogoButton,
                                                                &updateButton, &randomizeButton, &undoButton,
                                                                &redoButton})
        addAndMakeVisible(button);
    // The loop above made these two visible as well. updateUI() shows them again once there is a
    // link or a newer version, and it uses their hidden state to know that this is still to be
    // done.
    helpButton.setVisible(false);
    updateButton.setVisible(false);
    undoButton.setEnabled(false);
    redoButton.setEnabled(false);

    addAndMakeVisible(presetArea);
    // Children of presetArea, so resized() places these three relative to that area and not to the
    // header.
    presetArea.addAndMakeVisible(previousButton);
    presetArea.addAndMakeVisible(presetNameButton);
    presetArea.addAndMakeVisible(nextButton);

    appNameButton.setLookAndFeel(&appNameLookAndFeel);
    appNameButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    appNameButton.setColour(juce::TextButton::textColourOnId, juce::Colours::transparentBlack);
    appNameButton.setColour(juce::TextButton::buttonOnColourId, Varnik::background);

    presetNameButton.setLookAndFeel(&presetButtonLookAndFeel);
    presetNameButton.setColour(juce::TextButton::buttonColourId, Varnik::background);
    presetNameButton.setColour(juce::TextButton::textColourOnId, juce::Colours::grey);
    presetNameButton.setColour(juce::TextButton::buttonOnColourId, Varnik::background);

    updateButton.setLookAndFeel(&presetButtonLookAndFeel);
    updateButton.setButtonText(updateText);
    updateButton.setColour(juce::TextButton::buttonColourId, Varnik::red);
    updateButton.setColour(juce::TextButton::textColourOnId, Varnik::red);
    updateButton.setColour(juce::TextButton::buttonOnColourId, Varnik::background);

    logoImageButton.onClick = [this] { onAboutClick(); };
    appLogoButton.onClick = [this] { onAboutClick(); };
    appNameButton.onClick = [this] { onAboutClick(); };
    previousButton.onClick = [this] { onChangePresetClick(false); };
    nextButton.onClick = [this] { onChangePresetClick(true); };
    presetNameButton.onClick = [this] { onPresetClick(); };
    randomizeButton.onClick = [this] { onRandomizeClick(); };
    undoButton.onClick = [this] { onUndoClick(); };
    redoButton.onClick = [this] { onRedoClick(); };
    makerLogoButton.onClick = [] { LinkOpener::open(LinkOpener::makerSite); };
    updateButton.onClick = [this] { LinkOpener::open(juce::String(LinkOpener::updateAddress) + identifier); };
}

PluginHeader::~PluginHeader()
{
    // Detached before any member is destroyed, so no button is left pointing at a look-and-feel
    // that is already gone, whatever the order of the members.
    presetNameButton.setLookAndFeel(nullptr);
    appNameButton.setLookAndFeel(nullptr);
    updateButton.setLookAndFeel(nullptr);
}

juce::Image PluginHeader::drawImage(juce::Path path, float size, float thickness)
{
    // A size below 1 still gives one pixel, since a JUCE image needs a positive width and height.
    const int side = juce::jmax(1, truncated(size));
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    // The stroke grows with the image: size 100 and thickness 1.5 give 100 / 30 * 1.5 = 5.
    g.strokePath(path, juce::PathStrokeType(size / 30.0f * thickness));
    return image;
}

void PluginHeader::resized()
{
    const auto& metrics = UIMetrics::of(this);
    const float m = metrics.getHorizontalMargin();
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const int mi = truncated(m);
    const int vi = truncated(metrics.getVerticalMargin());
    // Clamped, so a header smaller than its margins gives zero sizes and not negative ones. ih is
    // also the side of the square buttons.
    const int iw = juce::jmax(0, truncated(W) - 2 * mi);
    const int ih = juce::jmax(0, truncated(H) - 2 * vi);
    const float fih = static_cast<float>(ih);

    const int logoX = truncated(2.0f * m + static_cast<float>(mi));
    logoImageButton.setBounds(logoX, vi, ih, ih);
    appLogoButton.setBounds(logoX, vi, ih, ih);

    const int helpSide = truncated(fih * 0.5f);
    helpButton.setBounds(iw - 2 * ih - mi, truncated((fih - fih * 0.5f) * 0.5f) + vi, helpSide, helpSide);
    makerLogoButton.setBounds(iw - ih - mi, vi, ih, ih);

    // The strip takes a quarter of the inner width and is centred in the header: an inner width of
    // 980 and a margin of 10 give pw = 245 and px = 367.5 + 10 = 377.5. The name and the editing
    // buttons are placed from these two values.
    const float pw = 0.25f * static_cast<float>(iw);
    const float px = (static_cast<float>(iw) - pw) * 0.5f + static_cast<float>(mi);
    presetArea.setBounds(truncated(px), vi, truncated(pw), ih);

    const float a = fih * 0.6f;
    const int arrowY = vi + truncated((fih - a) / 2.0f);
    previousButton.setBounds(0, arrowY, truncated(a), truncated(a));
    nextButton.setBounds(truncated(pw - a), arrowY, truncated(a), truncated(a));

    const int nameLeft = truncated(a + 2.0f);
    const int nameRight = truncated(pw - a - 4.0f);
    // In a strip too narrow for both arrows nameRight falls below nameLeft; taking the smaller one
    // and the absolute difference keeps the width from going negative. With pw = 245 and a = 30
    // the edges are 32 and 211, so the button is 179 wide.
    presetNameButton.setBounds(juce::jmin(nameLeft, nameRight), 0, std::abs(nameRight - nameLeft), ih);

    const float appX = 2.0f * m + static_cast<float>(mi) + fih + 4.0f;
    const juce::Rectangle<int> appBounds(truncated(appX), vi, truncated(px - appX - 4.0f), ih);
    appNameButton.setBounds(appBounds);
    // Same bounds as the name and added after it, so once visible this button covers the name and
    // takes its clicks.
    updateButton.setBounds(appBounds);

    // The arrow size a is also the gap after the strip and between randomize and undo, while undo
    // and redo touch. With px = 377.5, pw = 245, a = 30 and ih = 50 the three start at 652, 732
    // and 782.
    const float diceX = px + pw + a;
    randomizeButton.setBounds(truncated(diceX), vi, ih, ih);
    undoButton.setBounds(truncated(diceX + fih + a), vi, ih, ih);
    redoButton.setBounds(truncated(diceX + fih + a + fih), vi, ih, ih);
}

// Requires a non-null manager, which is dereferenced at once. The browser keeps working with a
// pointer to the manager's lock, so the manager has to outlive that use.
void PluginHeader::setPresetManager(PresetManager* manager)
{
    presetManager = manager;
    presetBrowser->setPresetsLock(&presetManager->presetsLock);
    // The name is copied under the lock and the button is changed after its release, so no
    // component work runs while the presets are locked.
    juce::String name;
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        name = presetManager->currentPreset != nullptr ? presetManager->currentPreset->name : nameWithoutPreset();
    }
    checkPresetName(name);
}

// Takes no lock itself: the caller holds presetsLock, as setPresetManager() does.
juce::String PluginHeader::nameWithoutPreset() const
{
    if (presetManager != nullptr && presetManager->restoredPresetName.isNotEmpty())
        return presetManager->restoredPresetName;
    return "DEFAULT";
}

// Puts a star before the name of a modified preset, so Bass is shown as *Bass. Only the button
// text gets the star; presetName keeps the plain name.
void PluginHeader::checkPresetName(juce::String name)
{
    const bool modified = presetManager != nullptr && presetManager->presetModified.load();
    presetNameButton.setButtonText(modified ? "*" + name : name);
}

void PluginHeader::setPresets(std::vector<Preset*> newPresets)
{
    // The browser is served first, because the move below empties newPresets.
    presetBrowser->setPresets(newPresets);
    presets = std::move(newPresets);
}

void PluginHeader::setDirectories(std::vector<PresetDirectory*> folders)
{
    presetBrowser->setDirectories(std::move(folders));
}

void PluginHeader::selectPreset(Preset* preset)
{
    presetBrowser->setSelectedPreset(preset);
}

void PluginHeader::selectDirectory(PresetDirectory* folder)
{
    presetBrowser->setSelectedDirectory(folder);
}

void PluginHeader::setPresetName(juce::String name)
{
    checkPresetName(name);
    presetName = std::move(name);
}

void PluginHeader::updatePresetsContent()
{
    presetBrowser->updatePresetsContent();
}

void PluginHeader::canUndo(bool enabled)
{
    undoButton.setEnabled(enabled);
}

void PluginHeader::canRedo(bool enabled)
{
    redoButton.setEnabled(enabled);
}

void PluginHeader::updateUI()
{
    // Cleared before the name is read, so a change during this tick shows on the next one.
    if (presetManager != nullptr && presetManager->presetNameNeedsUpdate.exchange(false))
    {
        juce::String name;
        // With neither a current preset nor a restored name the button keeps its text; the DEFAULT
        // fallback of setPresetManager() is not applied here.
        bool known = true;
        {
            std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
            if (presetManager->currentPreset != nullptr)
                name = presetManager->currentPreset->name;
            else if (presetManager->restoredPresetName.isNotEmpty())
                name = presetManager->restoredPresetName;
            else
                known = false;
        }
        if (known)
            checkPresetName(name);
    }

    if (helpLink.isNotEmpty() && !helpButton.isVisible())
    {
        helpButton.setVisible(true);
        // Installed once, but helpLink is read at the click, so a link that changes later is still
        // followed.
        helpButton.onClick = [this] { LinkOpener::open(helpLink); };
    }

    // The visibility test comes before the version comparison, so versions are no longer compared
    // once the button is up.
    if (latestVersion.isNotEmpty() && !updateButton.isVisible()
        && VersionHelper::lessThanVersion(AppNameButtonLookAndFeel::version, latestVersion.toStdString()))
        updateButton.setVisible(true);
}

void PluginHeader::onAboutClick()
{
    overlaysManager->toggle(OverlaysManager::About);
}

void PluginHeader::onChangePresetClick(bool next)
{
    if (presetManager == nullptr)
        return;
    // The manager supplies just the starting point; finding the neighbour is left to the browser.
    Preset* selected = presetManager->getSelectedPreset();
    if (next)
        presetBrowser->nextPreset(selected);
    else
        presetBrowser->previousPreset(selected);
}

void PluginHeader::onPresetClick()
{
    if (!overlaysManager->toggle(OverlaysManager::Browser) && delegate != nullptr)
        delegate->onPresetBrowserOpened();
}

void PluginHeader::onRandomizeClick()
{
    if (delegate != nullptr)
        delegate->onRandomize();
}

void PluginHeader::onUndoClick()
{
    if (delegate != nullptr)
        delegate->onUndo();
}

void PluginHeader::onRedoClick()
{
    if (delegate != nullptr)
        delegate->onRedo();
}

void PluginHeader::onPresetDirectorySelected(PresetDirectory* folder)
{
    // Told before the search below, so if the delegate replaces the list through setPresets()
    // during this call, the new list is the one searched.
    if (delegate != nullptr)
        delegate->onPresetDirectorySelected(folder);
    if (presetManager == nullptr)
        return;

    Preset* selected = nullptr;
    bool listed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        selected = presetManager->selectedPreset;
        // Matches by name and not by pointer, so another object with the same name also counts as
        // listed. Null entries are skipped.
        if (selected != nullptr)
            for (auto* preset : presets)
                if (preset != nullptr && preset->name == selected->name)
                {
                    listed = true;
                    break;
                }
    }
    // Runs after the lock is released. When the folder does not list the selected preset, the
    // browser's selection is left as it is.
    if (listed)
        presetBrowser->setSelectedPreset(selected);
}

void PluginHeader::onPresetSelected(Preset* preset)
{
    if (delegate != nullptr)
        delegate->onPresetSelected(preset);
}

// Needs presetManager to be set, which both callers check first. Null means that there is no
// current preset or that it is not a user preset, and the callers then do nothing.
Preset* PluginHeader::currentUserPreset() const
{
    std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
    auto* current = presetManager->currentPreset;
    return current != nullptr && current->isUser() ? current : nullptr;
}

void PluginHeader::onSavePreset()
{
    if (delegate == nullptr || presetManager == nullptr)
        return;
    // Only a current user preset is saved over; no other name is ever used in its place.
    if (auto* current = currentUserPreset())
        delegate->savePreset(current);
}

void PluginHeader::onSavePresetAs(juce::String name, std::vector<juce::String> categories)
{
    if (delegate == nullptr)
        return;
    // Copied before name is moved into the delegate call below.
    presetName = name;
    delegate->savePresetAs(std::move(name), std::move(categories));
}

void PluginHeader::onDeletePreset()
{
    if (delegate == nullptr || presetManager == nullptr)
        return;
    // Acts on the manager's current preset, not on whatever is selected in the browser.
    if (auto* current = currentUserPreset())
        delegate->deletePreset(current);
}

// This and the two callbacks below keep nothing in the header: each hands its argument to the
// delegate, and without a delegate the event is dropped.
void PluginHeader::onSelectedCategoriesChanged(std::vector<juce::String> categories)
{
    if (delegate != nullptr)
        delegate->onSelectedCategoriesChanged(std::move(categories));
}

void PluginHeader::onSearchStringChanged(juce::String text)
{
    if (delegate != nullptr)
        delegate->onSearchStringChanged(std::move(text));
}

void PluginHeader::onPresetFav(Preset* preset)
{
    if (delegate != nullptr)
        delegate->onPresetFav(preset);
}
