#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Editors/GroupRules.h"
#include "LookAndFeel/UIMetrics.h"
#include "UI/Controls/UIContainerDelegate.h"
#include "UI/PageSelectorDelegate.h"
#include "UI/PluginHeaderDelegate.h"

class ContainerBuilder;
class ControlEditorOverlay;
class PageSelector;
class Parameter;
class ParameterBase;
class PluginDesign;
class PluginHeader;
class PluginProcessor;
class Preset;
class PresetDirectory;
class PresetManager;
class UIContainer;

// The plug-in's editor window, built from a design: one control per designed parameter in the
// first section of each page that lists it, the header, the page selector, the pages and the
// overlays (value entry, preset browser, About panel); refreshed from one timer on the message
// thread. It listens to every host parameter for its grey-out and alternate-control rules,
// carries out what the header and the browser report, and remembers its size and page in the
// processor while the plug-in instance lives.
class Editor : public juce::AudioProcessorEditor,
               public juce::AudioProcessorValueTreeState::Listener,
               public PluginHeaderDelegate,
               public UIContainerDelegate,
               public PageSelectorDelegate,
               public UIMetricsProvider,
               public juce::Timer
{
public:
    // Takes ownership of the design and deletes the builder before it returns.
    Editor(PluginProcessor& processor, PluginDesign* design, ContainerBuilder* builder);
    ~Editor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;
    // Any thread: only stores values and flags for the next tick.
    void parameterChanged(const juce::String& id, float value) override;
    // Message thread, once the editor is fully built (the first tick at the latest): registers
    // the listener, then seeds the rules from the current values. Listening starts only on a
    // finished object, so no listener call meets a half-built editor.
    void startListening();
    // Idempotent. Every editor class calls it first in its destructor, so the listener never
    // reaches a part that is being torn down.
    void stopListening();
    bool isListening() const { return listening; }

    // Header and browser actions.
    void onPresetDirectorySelected(PresetDirectory* folder) override;
    void onPresetSelected(Preset* preset) override;
    // Saves over a user preset under its own name and categories.
    void savePreset(Preset* preset) override;
    // Writes the current state as the user preset `name`, then loads that very file.
    void savePresetAs(juce::String name, std::vector<juce::String> categories) override;
    void deletePreset(Preset* preset) override;
    void onSelectedCategoriesChanged(std::vector<juce::String> categories) override;
    void onSearchStringChanged(juce::String text) override;
    void onPresetFav(Preset* preset) override;
    void onRandomize() override;
    void onUndo() override;
    void onRedo() override;
    void onPresetBrowserOpened() override;
    void onRightClickOnControl(std::vector<ControlParameter> entries) override;
    void onPageSelected(int page) override;

    // Loads a preset and selects it in the header; the current preset is not reloaded.
    void setPreset(Preset* preset);
    void setPreset(juce::String name);
    // The library's filtered list to the header, then its selected preset, when there is one.
    void updatePresetsList();
    void updateUndoAndRedoStatus();
    void updateControls();
    float getParameterValue(int index);
    // Compares without making a string, so the listener may call it on the audio thread.
    bool idMatchesParameter(const juce::String& id, int index) const;
    // The control of a parameter index, null when it has none.
    UIContainer* getControl(int index) const;

    const UIMetrics& getUIMetrics() const override { return metrics; }

    // The usable width of the primary display, or 0 and less when there is none. Tests set
    // their own; by default the desktop is asked.
    static std::function<float()> displayWidthSource;

    std::map<int, UIContainer*> containers;
    PluginProcessor* processor = nullptr;
    PluginDesign* design = nullptr;
    ControlEditorOverlay* controlEditorOverlay = nullptr;
    PresetManager* presetManager = nullptr;
    // Owned by the design.
    PluginHeader* header = nullptr;
    PageSelector* pageSelector = nullptr;
    std::unique_ptr<GroupRules> groupRules;
    bool isInitialised = false;
    UIMetrics metrics;

protected:
    // Seeds everything the listener feeds from the current values; called after registering.
    virtual void seedFromCurrentValues();
    // The kernel publishes modulated values only while an editor reads them.
    void setModulationFeedback(bool on);
    int getPageCount() const;

private:
    void buildControl(ParameterBase* parameter, ContainerBuilder& builder, std::vector<Parameter*>& destinationLists);
    void colourDestinationLists(const std::vector<Parameter*>& destinationLists);
    void applySizeRules();
    void listenToParameters(bool listen);
    // After a save or a delete, whose re-read replaced every user preset object: the new list
    // and the selection (none included) reach the header, browser, dialogs and pack panel.
    void refreshPresetsAfterChange();

    bool listening = false;
};
