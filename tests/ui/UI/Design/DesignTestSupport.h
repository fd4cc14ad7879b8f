#pragma once

// Stand-ins for the editor around a design: plain controls of known kinds that count what the
// design's pages, sections and rules do to them, and a harness that places them the way the
// editor does (the first section of each page that lists a parameter gets its control).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Editors/MutableGroup.h"
#include "Editors/ParameterGroup.h"
#include "Editors/PluginDesign.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Page.h"
#include "UI/Section.h"

namespace quarzel::ui_test
{

// A control that draws a framed box in its main colour and remembers the grey states it was given.
class StandInControl : public UIContainer
{
public:
    explicit StandInControl(std::string title, int index = -1) : UIContainer(std::move(title)), index(index) {}

    void attach(juce::AudioProcessorValueTreeState&) override {}
    void setIsGrey(bool grey) override
    {
        UIContainer::setIsGrey(grey);
        greyCalls.push_back(grey);
    }
    void paint(juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced(2.0f).withTrimmedTop(titleHeight);
        const float alpha = isGrey ? 0.4f : 1.0f;
        g.setColour(mainColor.withAlpha(0.25f * alpha));
        g.fillRoundedRectangle(area, 4.0f);
        g.setColour(mainColor.withAlpha(alpha));
        g.drawRoundedRectangle(area, 4.0f, 1.5f);
        g.setColour(juce::Colours::white.withAlpha(0.6f * alpha));
        g.setFont(12.0f);
        g.drawText(juce::String(index), area.toNearestInt(), juce::Justification::centred);
        UIContainer::paint(g);
    }

    int index;
    std::vector<bool> greyCalls;
};

// Deletes the design's rules when it goes, as the editor does before it deletes the design.
struct RulesOwner
{
    explicit RulesOwner(PluginDesign& design) : design(design) {}
    ~RulesOwner()
    {
        for (auto* group : design.getParameterGroups())
            delete group;
        for (auto* group : design.getMutableGroups())
            delete group;
    }
    PluginDesign& design;
};

// One stand-in per parameter that has a control in the design's settings, placed into the
// pages as the editor places controls; sections then run initControls.
struct PlacedDesign
{
    explicit PlacedDesign(PluginDesign& design) : design(design)
    {
        design.build("test");
        for (const auto& [index, settings] : design.uiSettings)
        {
            if (settings.type < 0)
                continue;
            auto control = std::make_unique<StandInControl>(settings.title, index);
            control->linkLines = settings.linkLines;
            for (auto* page : design.pages)
                for (const auto& record : page->sections)
                    if (record.section->containsParam(index))
                    {
                        record.section->addControl(index, control.get());
                        break;
                    }
            controls[index] = control.get();
            owned.push_back(std::move(control));
        }
        for (auto* page : design.pages)
            for (const auto& record : page->sections)
                record.section->initControls();
    }

    ~PlacedDesign()
    {
        // Controls go first, as in the editor.
        for (auto& control : owned)
            if (auto* parent = control->getParentComponent())
                parent->removeChildComponent(control.get());
    }

    StandInControl* control(int index) const
    {
        const auto found = controls.find(index);
        return found == controls.end() ? nullptr : static_cast<StandInControl*>(found->second);
    }

    PluginDesign& design;
    std::map<int, UIContainer*> controls;
    std::vector<std::unique_ptr<StandInControl>> owned;
};

} // namespace quarzel::ui_test
