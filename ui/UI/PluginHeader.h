#pragma once

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"
#include "UI/Overlays/Browser/PresetBrowser.h"
#include "UI/PluginHeaderDelegate.h"

class OverlaysManager;
class Preset;
class PresetBrowser;
class PresetDirectory;
class PresetManager;

// The band across the top of the editor: product logo, app-name button (About), previous
// arrow, preset name (browser), next arrow, dice, undo, redo, help and the maker's logo, with
// an update notice over the app name once a newer version is known. Owns the About panel and
// the preset browser through its overlays manager and relays the browser's reports to its
// delegate, the editor. Message thread only.
class PluginHeader : public juce::Component, public PresetBrowserDelegate
{
public:
    PluginHeader(juce::XmlElement* logo, juce::Image smallLogo, juce::Image transparentLogo,
                 std::vector<juce::String> categories, bool showPresetPackInfo, std::string id);
    ~PluginHeader() override;

    void resized() override;

    void setDelegate(PluginHeaderDelegate* newDelegate) { delegate = newDelegate; }
    // Shows the library's current preset name ("DEFAULT" without one).
    void setPresetManager(PresetManager* manager);
    // The name, after "*" while the current preset is modified.
    void checkPresetName(juce::String name);
    void setPresets(std::vector<Preset*> newPresets);
    void setDirectories(std::vector<PresetDirectory*> folders);
    void selectPreset(Preset* preset);
    void selectDirectory(PresetDirectory* folder);
    void setPresetName(juce::String name);
    void updatePresetsContent();
    void canUndo(bool enabled);
    void canRedo(bool enabled);
    // Per tick: the preset name when the library asks for it, the help button once a help
    // link is known, the update notice once a newer version is known.
    void updateUI();

    // A white stroke of the path on a transparent square image.
    static juce::Image drawImage(juce::Path path, float size, float thickness);

    // Button handlers.
    void onAboutClick();
    void onChangePresetClick(bool next);
    void onPresetClick();
    void onRandomizeClick();
    void onUndoClick();
    void onRedoClick();

    // From the preset browser.
    void onPresetDirectorySelected(PresetDirectory* folder) override;
    void onPresetSelected(Preset* preset) override;
    void onSavePreset() override;
    void onSavePresetAs(juce::String name, std::vector<juce::String> categories) override;
    void onDeletePreset() override;
    void onSelectedCategoriesChanged(std::vector<juce::String> categories) override;
    void onSearchStringChanged(juce::String text) override;
    void onPresetFav(Preset* preset) override;

    // The text the update notice shows.
    static constexpr const char* updateText = "NEW VERSION AVAILABLE";

    std::unique_ptr<OverlaysManager> overlaysManager;
    PresetBrowser* presetBrowser = nullptr;
    juce::String helpLink;
    juce::String latestVersion;
    PresetManager* presetManager = nullptr;
    PluginHeaderDelegate* delegate = nullptr;

    juce::ImageButton logoImageButton;
    juce::DrawableButton appLogoButton{"APP", juce::DrawableButton::ImageStretched};
    juce::DrawableButton helpButton{"Help", juce::DrawableButton::ImageStretched};
    juce::DrawableButton makerLogoButton{"VARNIK", juce::DrawableButton::ImageStretched};
    juce::TextButton appNameButton;
    juce::TextButton updateButton;
    juce::ImageButton randomizeButton;
    juce::ImageButton undoButton;
    juce::ImageButton redoButton;
    AppNameButtonLookAndFeel appNameLookAndFeel;
    juce::Component presetArea;
    juce::TextButton presetNameButton;
    PresetButtonLookAndFeel presetButtonLookAndFeel;
    juce::ArrowButton previousButton{"previous", 0.5f, juce::Colours::white};
    juce::ArrowButton nextButton{"next", 0.0f, juce::Colours::white};
    std::vector<Preset*> presets;
    juce::String presetName;

private:
    // The name the header shows when no preset is current: the project's own name after a
    // restore that matched no preset, else "DEFAULT".
    juce::String nameWithoutPreset() const;
    // The library's current preset when it is a user preset (read under the library's lock).
    Preset* currentUserPreset() const;
    juce::String identifier;
    std::unique_ptr<juce::Drawable> appLogoDrawable;
    std::unique_ptr<juce::Drawable> helpDrawable;
    std::unique_ptr<juce::Drawable> makerLogoDrawable;
};
