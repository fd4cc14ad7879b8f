#include "Editors/Editor.h"

#include <cmath>

#include "Editors/ContainerBuilder.h"
#include "Editors/PluginDesign.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterList.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Overlays/ControlEditorOverlay.h"
#include "UI/Page.h"
#include "UI/PageSelector.h"
#include "UI/Section.h"

std::function<float()> Editor::displayWidthSource = [] {
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? static_cast<float>(display->userArea.getWidth()) : 0.0f;
};

Editor::Editor(PluginProcessor& owner, PluginDesign* newDesign, ContainerBuilder* builder)
    : juce::AudioProcessorEditor(owner), processor(&owner), design(newDesign)
{
    controlEditorOverlay = new ControlEditorOverlay();
    pageSelector = new PageSelector(this);

    setModulationFeedback(true);

    design->build(processor->productCode);
    header = new juce::Component();

    std::vector<Parameter*> destinationLists;
    for (auto* parameter : processor->kernel->getParameters()->items)
        buildControl(parameter, *builder, destinationLists);

    for (auto* page : design->pages)
        for (const auto& record : page->sections)
            if (record.section != nullptr)
                record.section->initControls();

    colourDestinationLists(destinationLists);
    delete builder;

    std::vector<ParameterGroup*> rules;
    for (auto* page : design->pages)
        for (const auto& record : page->sections)
            if (record.section != nullptr && record.section->group != nullptr)
                rules.push_back(record.section->group.get());
    for (auto* rule : design->getParameterGroups())
        rules.push_back(rule);
    groupRules = std::make_unique<GroupRules>(std::move(rules), design->getMutableGroups(),
                                              *processor->kernel->getParameters());

    startTimerHz(design->getRefreshRate());

    addAndMakeVisible(header);
    std::vector<std::string> titles;
    for (auto* page : design->pages)
    {
        addAndMakeVisible(page);
        titles.push_back(page->getName());
    }
    if (getPageCount() > 1)
    {
        pageSelector->init(titles, processor->currentPage);
        addAndMakeVisible(pageSelector);
    }
    onPageSelected(processor->currentPage);

    addChildComponent(controlEditorOverlay);

    groupRules->initParameterGroups([this](int index) { return getParameterValue(index); }, containers);

    applySizeRules();
    isInitialised = true;
}

Editor::~Editor()
{
    stopTimer();
    stopListening();
    setModulationFeedback(false);

    for (auto& [index, control] : containers)
        delete control;
    containers.clear();

    for (auto* group : design->getParameterGroups())
        delete group;
    for (auto* group : design->getMutableGroups())
        delete group;
    groupRules.reset();
    delete design;
    design = nullptr;

    delete pageSelector;
    delete controlEditorOverlay;
    delete header;
}

void Editor::setModulationFeedback(bool on)
{
    processor->setModulationFeedback(on);
}

int Editor::getPageCount() const
{
    return static_cast<int>(design->pages.size());
}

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

void Editor::seedFromCurrentValues()
{
    groupRules->initParameterGroups([this](int index) { return getParameterValue(index); }, containers);
}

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
    for (int index : settings.linkedParameters)
        linked.push_back(index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                                    : nullptr);

    auto names = settings.names;
    auto colours = settings.colours;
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
    containers[i] = control;
    control->linkLines = settings.linkLines;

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
    controlEditorOverlay->setBounds(juce::Rectangle<float>(0.0f, headerHeight, w, h - headerHeight - keyboardHeight)
                                        .toNearestInt());

    if (isInitialised)
    {
        processor->savedWidth = w;
        processor->savedHeight = h;
    }
}

void Editor::timerCallback()
{
    startListening();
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

void Editor::parameterChanged(const juce::String& id, float value)
{
    groupRules->parameterChanged(id, value);
}

void Editor::onRandomize()
{
    processor->randomize();
}

void Editor::onUndo()
{
    processor->undo();
}

void Editor::onRedo()
{
    processor->redo();
}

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

void Editor::onPageSelected(int page)
{
    for (int k = 0; k < getPageCount(); ++k)
    {
        auto* shown = design->pages[static_cast<std::size_t>(k)];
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

UIContainer* Editor::getControl(int index) const
{
    const auto found = containers.find(index);
    return found != containers.end() ? found->second : nullptr;
}
