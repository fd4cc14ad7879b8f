#pragma once

#include <map>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "Editors/PluginDesign.h"

class Section;

// The instrument's editor design: 1200 x 540 (scalable from 0.5 to 1.2), twelve sections on
// the pages "GENERAL", "OSCILLATORS" and "FILTER / MOD", the display settings of every
// parameter, four grey-out rules and two alternate-control rules.
class KivoDesign : public PluginDesign
{
public:
    KivoDesign();
    ~KivoDesign() override;

    std::vector<ParameterGroup*> getParameterGroups() override { return parameterGroups; }
    std::vector<MutableGroup*> getMutableGroups() override { return mutableGroups; }
    std::vector<Page*> getUiStack() override;
    std::map<int, ParameterUISettings> getUiSettings() override;
    juce::XmlElement* getAppLogo() override { return logo.get(); }
    std::vector<juce::String> getCategories() override;
    bool showPresetPackInfo() override { return true; }

    std::unique_ptr<juce::XmlElement> logo;
    // In build order: OUTPUT, VOICE, UNISON, MODULATION, ARPEGGIATOR, OSC 1, OSC 2, FM, ADSR,
    // FILTER, ENVELOPE, LFO.
    std::vector<Section*> sections;
    std::vector<Page*> uiPages;
    // Handed to the editor, which deletes them.
    std::vector<ParameterGroup*> parameterGroups;
    std::vector<MutableGroup*> mutableGroups;
};
