/*
 * Builds the plug-in window from a design, keeps it in step with the processor, and carries out
 * what the user does in the header, browser and controls. The constructor creates the controls,
 * places them in sections and gathers their rules, then sizes the window; listening begins by the
 * first timer tick. From then on, parameter changes are stored in GroupRules on whichever thread
 * reports them, and the timer applies them on the message thread. Preset actions go to the preset
 * manager, whose filter fields are written under presetsLock, and the header then receives the
 * resulting list and selection.
 */
#include "Editors/Editor.h"

#include <cmath>

#include "Editors/ContainerBuilder.h"
#include "Editors/PluginDesign.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterList.h"
#include "Preset/PresetManager.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Overlays/AboutOverlay.h"
#include "UI/Overlays/Browser/PresetBrowser.h"
#include "UI/Overlays/ControlEditorOverlay.h"
#include "UI/Overlays/OverlaysManager.h"
#include "UI/Page.h"
#include "UI/PageSelector.h"
#include "UI/PluginHeader.h"
#include "UI/Section.h"

// Evaluated when the size rules run, not at load time, so the desktop is not touched during static
// initialisation. The 0 for a missing display makes applySizeRules keep the design's own width.
std::function<float()> Editor::displayWidthSource = [] {
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? static_cast<float>(display->userArea.getWidth()) : 0.0f;
};

// The order matters: the header exists only after design->build, the controls must be in their
// sections before initControls, and the header, pages and overlays must exist before
// applySizeRules, because setting the size calls resized().
Editor::Editor(PluginProcessor& owner, PluginDesign* newDesign, ContainerBuilder* builder)
    : juce::AudioProcessorEditor(owner), processor(&owner), design(newDesign)
{
    controlEditorOverlay = new ControlEditorOverlay();
    pageSelector = new PageSelector(this);

    setModulationFeedback(true);
    presetManager = processor->presetManager;

    design->build(processor->productCode);
    header = design->header.get();
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        header->presetBrowser->categoriesSelector->selectCategories(presetManager->selectedCategories);
    }

    std::vector<Parameter*> destinationLists;
    for (auto* parameter : processor->kernel->getParameters()->items)
        buildControl(parameter, *builder, destinationLists);

    // Runs after the loop above, so a section sees all its controls, whatever their parameter
    // order.
    for (auto* page : design->pages)
        for (const auto& record : page->sections)
            if (record.section != nullptr)
                record.section->initControls();

    // Has to wait until every control is placed. A dropdown at index 3 may list a destination at
    // index 40, whose section colour is recorded only when the build loop reaches 40.
    colourDestinationLists(destinationLists);
    header->setPresetManager(presetManager);
    header->setDelegate(this);
    delete builder;

    // Section rules come first, page by page, then the design's own. GroupRules applies them in
    // this order.
    std::vector<ParameterGroup*> rules;
    for (auto* page : design->pages)
        for (const auto& record : page->sections)
            if (record.section != nullptr && record.section->group != nullptr)
                rules.push_back(record.section->group.get());
    for (auto* rule : design->getParameterGroups())
        rules.push_back(rule);
    groupRules = std::make_unique<GroupRules>(std::move(rules), design->getMutableGroups(),
                                              *processor->kernel->getParameters());

    // Ticks are delivered through the message loop, so none can interrupt this constructor while
    // it runs on the message thread.
    startTimerHz(design->getRefreshRate());

    addAndMakeVisible(header);
    std::vector<std::string> titles;
    for (auto* page : design->pages)
    {
        addAndMakeVisible(page);
        titles.push_back(page->getName());
    }
    // With a single page the selector is neither filled nor shown, and resized() reserves no
    // height for it.
    if (getPageCount() > 1)
    {
        pageSelector->init(titles, processor->currentPage);
        addAndMakeVisible(pageSelector);
    }
    // The loop above made every page visible; this leaves the current one showing and hides the
    // rest.
    onPageSelected(processor->currentPage);

    // Added hidden, and after the pages, so the overlays lie above them once shown.
    addChildComponent(controlEditorOverlay);
    addChildComponent(header->overlaysManager->presetBrowser);
    addChildComponent(header->overlaysManager->aboutOverlay);

    header->setDirectories(presetManager->directories);
    header->setPresets(presetManager->filterPresets());

    // Needs the finished `containers` map, since the rules are applied to it at once. Changes made
    // before the listener is registered are picked up when startListening seeds again.
    groupRules->initParameterGroups([this](int index) { return getParameterValue(index); }, containers);

    applySizeRules();
    updatePresetsList();
    isInitialised = true;
}

// Ticks and listener calls end before anything is freed, because both use groupRules and the ticks
// also use the controls and the header.
Editor::~Editor()
{
    stopTimer();
    stopListening();
    setModulationFeedback(false);

    // This includes controls the design supplied ready-made, since buildControl enters those in
    // the map too.
    for (auto& [index, control] : containers)
        delete control;
    containers.clear();

    // Only the groups in the design's two lists are deleted here. Those attached to a section are
    // held by that section's smart pointer, and GroupRules frees none.
    for (auto* group : design->getParameterGroups())
        delete group;
    for (auto* group : design->getMutableGroups())
        delete group;
    groupRules.reset();

    // The design deletes the header, and with it the browser and the About panel.
    header = nullptr;
    delete design;
    design = nullptr;

    delete pageSelector;
    delete controlEditorOverlay;
}

void Editor::setModulationFeedback(bool on)
{
    processor->setModulationFeedback(on);
}

int Editor::getPageCount() const
{
    return static_cast<int>(design->pages.size());
}

// The flag turns a repeated call into a no-op, so no parameter gets this listener twice. Adding
// and removing build the id from the same name, so each removal matches its registration.
void Editor::listenToParameters(bool listen)
{
    if (listen == listening)
        return;
    listening = listen;
    for (auto* parameter : processor->kernel->getParameters()->items)
    {
        if (parameter == nullptr)
            continue;
        const juce::String id(parameter->name);
        if (listen)
            processor->parameters.addParameterListener(id, this);
        else
            processor->parameters.removeParameterListener(id, this);
    }
}

// Registering comes before seeding so that no change is lost: one that arrives in between reaches
// the listener or is read by the seed. In the reverse order, a change after the seed but before
// registration would go unnoticed. The timer calls this on every tick, and the early return keeps
// the seed from being repeated.
void Editor::startListening()
{
    if (listening)
        return;
    listenToParameters(true);
    seedFromCurrentValues();
}

void Editor::stopListening()
{
    listenToParameters(false);
}

// Called from startListening rather than the constructor, where a virtual call would not reach a
// derived class's override.
void Editor::seedFromCurrentValues()
{
    groupRules->initParameterGroups([this](int index) { return getParameterValue(index); }, containers);
}

// Creates or adopts the control for one parameter, enters it in `containers` under the parameter's
// index and adds it to the matching sections. A null parameter gets none, nor does a negative
// type, unless the design supplies a container.
void Editor::buildControl(ParameterBase* p, ContainerBuilder& builder, std::vector<Parameter*>& destinationLists)
{
    if (p == nullptr)
        return;
    const int i = p->index;
    auto& settings = design->uiSettings[i];
    if (settings.type < 0 && settings.container == nullptr)
        return;

    auto& list = processor->kernel->getParameters()->items;
    std::vector<ParameterBase*> linked;
    // A bad index becomes null instead of being dropped, so positions stay aligned with
    // linkedParameters. With 200 parameters, {4, 999} gives {item 4, null}.
    for (int index : settings.linkedParameters)
        linked.push_back(index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                                    : nullptr);

    auto names = settings.names;
    auto colours = settings.colours;
    // Names given by the design win. Only a dropdown that takes its names from the parameter is
    // queued for destination colours, so colourDestinationLists can rely on `destinations` being
    // non-null.
    if (settings.type == UIDropdownList && names.empty())
    {
        if (auto* parameter = dynamic_cast<Parameter*>(p))
        {
            names = parameter->valueNames;
            if (parameter->destinations != nullptr)
                destinationLists.push_back(parameter);
        }
    }

    UIContainer* control = nullptr;
    if (settings.container != nullptr)
    {
        control = settings.container;
        control->setParameter(p);
    }
    else
    {
        control = builder.build(p, settings.title, settings.type, linked, names, colours);
    }
    if (control == nullptr)
        return;

    control->delegate = this;
    control->attach(processor->parameters);
    // From here on the editor owns the control and deletes it in its destructor.
    containers[i] = control;
    control->linkLines = settings.linkLines;

    // The break leaves only the section loop, so later pages are searched too. For a parameter
    // listed on pages 0 and 2, the control is added to both sections and the recorded colour is
    // that of page 2. Linked parameters take the same colour.
    for (auto* page : design->pages)
    {
        for (const auto& record : page->sections)
        {
            if (record.section == nullptr || !record.section->containsParam(i))
                continue;
            record.section->addControl(i, control);
            settings.colour = record.section->colour;
            for (int index : settings.linkedParameters)
                design->uiSettings[index].colour = record.section->colour;
            break;
        }
    }
}

// Gives each dropdown one colour per destination, in entry order. A destination that is a
// parameter takes the colour recorded by buildControl; any other name gets the design's custom
// colour, so the colours stay aligned with the entries.
void Editor::colourDestinationLists(const std::vector<Parameter*>& destinationLists)
{
    auto* list = processor->kernel->getParameters();
    for (auto* parameter : destinationLists)
    {
        std::vector<juce::Colour> colours;
        for (const auto& destination : parameter->destinations->entries)
        {
            if (auto* target = list->getParameter(destination.name))
                colours.push_back(design->uiSettings[target->index].colour);
            else
                colours.push_back(design->getCustomColorForModulationDestination(destination.name));
        }
        if (auto* dropdown = dynamic_cast<DropdownListContainer*>(getControl(parameter->index)))
            dropdown->setColors(colours);
    }
}

// Opens at the design size, or at 80% of the display width if that is smaller, keeping the
// proportions. A 1000 x 600 design on a display 1000 wide gives w = 800 and h = 800 * 600 / 1000 =
// 480; on one 1440 wide the limit is 1152, so it stays at 1000. The resize limits scale the design
// size, not this reduced one.
void Editor::applySizeRules()
{
    const float designWidth = static_cast<float>(design->width);
    const float designHeight = static_cast<float>(design->height);

    float w = designWidth;
    const float displayWidth = displayWidthSource ? displayWidthSource() : 0.0f;
    if (displayWidth > 0.0f)
        w = std::min(designWidth, 0.8f * displayWidth);
    const float h = w * designHeight / designWidth;

    setResizeLimits(static_cast<int>(design->minScale * designWidth), static_cast<int>(design->minScale * designHeight),
                    static_cast<int>(designWidth * design->maxScale), static_cast<int>(designHeight * design->maxScale));
    // The host may not resize the window; the corner may.
    setResizable(false, true);
    getConstrainer()->setFixedAspectRatio(static_cast<double>(w) / static_cast<double>(h));

    // The metrics rest on the default size of this display, also when a saved size is restored.
    metrics.initValues(h, processor->hasKeyboard(), getPageCount() > 1);
    // A later editor of the same processor takes this branch and reopens at the size the user
    // left.
    if (processor->hasSavedSize)
    {
        setSize(static_cast<int>(processor->savedWidth), static_cast<int>(processor->savedHeight));
        return;
    }
    setSize(static_cast<int>(w), static_cast<int>(h));
    processor->savedWidth = w;
    processor->savedHeight = h;
    processor->hasSavedSize = true;
}

void Editor::paint(juce::Graphics& g)
{
    g.fillAll(Varnik::background);
}

// Stacks the header, selector, page and keyboard space from top to bottom. With a height of 600
// and parts of 60, 30 and 100, the page starts at y = 90 and is 410 high, while the overlays start
// at 60 and are 440 high, covering the selector as well. The metrics get the new height before any
// part is read from them.
void Editor::resized()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    metrics.setCurrentWindowHeight(h);
    const float headerHeight = metrics.getHeaderHeight();
    const float selectorHeight = getPageCount() > 1 ? metrics.getPageSelectorHeight() : 0.0f;
    const float keyboardHeight = processor->hasKeyboard() ? metrics.getKeyboardHeight() : 0.0f;

    header->setBounds(0, 0, static_cast<int>(w), static_cast<int>(headerHeight));
    for (auto* page : design->pages)
        page->setBounds(0, static_cast<int>(headerHeight + selectorHeight), static_cast<int>(w),
                        static_cast<int>(h - headerHeight - selectorHeight - keyboardHeight));
    if (getPageCount() > 1)
        pageSelector->setBounds(0, static_cast<int>(headerHeight), static_cast<int>(w), static_cast<int>(selectorHeight));
    const auto overlayBounds = juce::Rectangle<float>(0.0f, headerHeight, w, h - headerHeight - keyboardHeight).toNearestInt();
    controlEditorOverlay->setBounds(overlayBounds);
    for (auto* overlay : header->overlaysManager->overlays)
        overlay->setBounds(overlayBounds);

    // Calls made during construction must not overwrite the saved size before applySizeRules has
    // read it.
    if (isInitialised)
    {
        processor->savedWidth = w;
        processor->savedHeight = h;
    }
}

void Editor::timerCallback()
{
    startListening();

    // Cleared before the list is read, so a change during this tick is seen on the next one.
    if (presetManager->presetsListNeedsUpdate.exchange(false))
        updatePresetsList();

    // The fetch publishes each text once, behind its flag; the text is read only after it.
    if (processor->isLatestVersionReady() && header->latestVersion != processor->latestVersion)
        header->latestVersion = processor->latestVersion;
    if (processor->isHelpLinkReady() && header->helpLink != processor->helpLink)
        header->helpLink = processor->helpLink;

    // The rules come after checkState and update, so their effect on a control is the last one in
    // the tick.
    header->updateUI();
    updateUndoAndRedoStatus();
    updateControls();
    groupRules->applyAll(containers);
}

void Editor::updateControls()
{
    for (auto& [index, control] : containers)
    {
        control->checkState();
        if (control->alwaysUpdate)
            control->update();
    }
}

// groupRules needs no null check: it is created before the listener is registered and reset after
// it is removed.
void Editor::parameterChanged(const juce::String& id, float value)
{
    groupRules->parameterChanged(id, value);
}

void Editor::updateUndoAndRedoStatus()
{
    header->canUndo(processor->canUndo());
    header->canRedo(processor->canRedo());
}

// With no selected preset the header keeps its present selection, unlike
// refreshPresetsAfterChange, which passes the null on to clear it.
void Editor::updatePresetsList()
{
    header->setPresets(presetManager->filterPresets());
    Preset* selected = presetManager->getSelectedPreset();
    if (selected != nullptr)
        header->selectPreset(selected);
}

void Editor::refreshPresetsAfterChange()
{
    header->setPresets(presetManager->filterPresets());
    Preset* selected = presetManager->getSelectedPreset();
    header->selectPreset(selected);
}

// When the manager reports false the header is left alone. Otherwise the selection is read back
// from the manager, not taken from the argument.
void Editor::setPreset(Preset* preset)
{
    if (!presetManager->setPreset(preset))
        return;
    Preset* selected = presetManager->getSelectedPreset();
    if (selected != nullptr)
        header->selectPreset(selected);
}

void Editor::setPreset(juce::String name)
{
    if (!presetManager->setPreset(name, true))
        return;
    Preset* selected = presetManager->getSelectedPreset();
    if (selected != nullptr)
        header->selectPreset(selected);
}

// The inner braces release the lock before the header is refreshed, so no UI work runs while it is
// held. The category and search handlers do the same.
void Editor::onPresetDirectorySelected(PresetDirectory* folder)
{
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        presetManager->selectedDirectory = folder;
    }
    updatePresetsList();
}

void Editor::onPresetSelected(Preset* preset)
{
    setPreset(preset);
}

void Editor::savePreset(Preset* preset)
{
    if (preset == nullptr)
        return;
    // Copied out under the lock because saving replaces the user preset objects, after which
    // `preset` may no longer be used.
    juce::String name;
    std::vector<juce::String> categories;
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        // Only a user preset is saved over, and only under its own name.
        if (!preset->isUser())
            return;
        name = preset->name;
        categories = preset->categories;
    }
    savePresetAs(name, categories);
}

void Editor::savePresetAs(juce::String name, std::vector<juce::String> categories)
{
    if (!presetManager->savePresetAs(name, std::move(categories)))
        return;
    // The re-read replaced every user preset object.
    refreshPresetsAfterChange();

    // The file just written, found by its path: a factory preset of the same name is never
    // loaded in its place.
    auto* written = presetManager->findUserPresetByFile(presetManager->createPresetFile(name));
    // Null when no preset in the re-read list has that file; the refreshed list then stands and
    // nothing is loaded.
    if (written != nullptr)
        setPreset(written);
}

void Editor::deletePreset(Preset* preset)
{
    if (presetManager->deletePreset(preset))
        refreshPresetsAfterChange();
}

void Editor::onSelectedCategoriesChanged(std::vector<juce::String> categories)
{
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        presetManager->selectedCategories = std::move(categories);
    }
    updatePresetsList();
}

void Editor::onSearchStringChanged(juce::String text)
{
    {
        std::lock_guard<std::recursive_mutex> lock(presetManager->presetsLock);
        presetManager->searchText = std::move(text);
    }
    updatePresetsList();
}

void Editor::onPresetFav(Preset*)
{
    updatePresetsList();
    presetManager->saveFavoritePresets();
}

// Favourites are fetched first so that the list built next reflects them.
void Editor::onPresetBrowserOpened()
{
    processor->retrieveFavoritePresets();
    updatePresetsList();
}

void Editor::onRandomize()
{
    processor->randomize();
}

// The header's undo and redo states are not touched here; the next tick polls them.
void Editor::onUndo()
{
    processor->undo();
}

void Editor::onRedo()
{
    processor->redo();
}

// Entries without a parameter, or whose name is no host parameter id, are dropped. The overlay
// opens if at least one remains, so a click with three entries and two dropped shows a single
// field.
void Editor::onRightClickOnControl(std::vector<ControlParameter> entries)
{
    std::vector<EditableParameter> editable;
    for (auto& entry : entries)
    {
        if (entry.parameter == nullptr)
            continue;
        auto* hostParameter = processor->parameters.getParameter(juce::String(entry.parameter->name));
        if (hostParameter == nullptr)
            continue;
        editable.emplace_back(hostParameter, entry);
    }
    if (editable.empty())
        return;
    controlEditorOverlay->setControls(std::move(editable));
    controlEditorOverlay->setVisible(true);
    controlEditorOverlay->toFront(true);
}

// `page` must lie between 0 and getPageCount() - 1, as any other value hides every page. The index
// is kept in the processor so that the next editor opens on the same page.
void Editor::onPageSelected(int page)
{
    for (int k = 0; k < getPageCount(); ++k)
    {
        auto* shown = design->pages[static_cast<std::size_t>(k)];
        // A component has one parent, so a section listed on several pages is moved to the page
        // being shown.
        if (k == page)
            for (const auto& record : shown->sections)
                if (record.section != nullptr)
                    shown->addAndMakeVisible(record.section);
        shown->setVisible(k == page);
    }
    processor->currentPage = page;
}

float Editor::getParameterValue(int index)
{
    return processor->getParameterValue(index);
}

bool Editor::idMatchesParameter(const juce::String& id, int index) const
{
    const auto& items = processor->kernel->getParameters()->items;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size() || items[static_cast<std::size_t>(index)] == nullptr)
        return false;
    return id == items[static_cast<std::size_t>(index)]->name.c_str();
}

// Uses find because operator[] would insert a null control for an unknown index, which
// updateControls would then dereference.
UIContainer* Editor::getControl(int index) const
{
    const auto found = containers.find(index);
    return found != containers.end() ? found->second : nullptr;
}
