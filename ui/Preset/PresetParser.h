#pragma once

#include <map>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "Preset/PackInfo.h"

class ParameterList;

// Reads and writes presets: XML property lists whose keys are host parameter ids, plus one
// "Categories" array. Keeps no state between calls.
class PresetParser
{
public:
    struct PresetData
    {
        // The parameter state ("Parameters", one child per host parameter with "id" and "value")
        // with the preset's values written in.
        juce::ValueTree tree;
        // Values of extraStringKeys found in the document.
        std::map<juce::String, juce::String> extraStrings;
    };

    PresetParser() = default;
    explicit PresetParser(std::vector<juce::String> extraKeys);
    virtual ~PresetParser() = default;

    // A deep copy of `defaults` with the document's values applied. Destinations are stored
    // by name, text-list parameters by display text, everything else as a real. Values that
    // read as NaN or infinity are left at their defaults.
    virtual PresetData valueTreeFromPreset(juce::ValueTree defaults, juce::XmlDocument* document,
                                           ParameterList* parameters);
    // A "plist" document of the state: "Categories" first (lower-cased, only when there are
    // any), then one key per state child in the tree's order.
    virtual std::unique_ptr<juce::XmlElement> presetFromValueTree(juce::ValueTree state, ParameterList* parameters,
                                                                  std::vector<juce::String> categories);
    virtual void addExtraElementsToPreset(juce::XmlElement* dictionary);
    virtual PackInfo packInfoFromPlist(juce::XmlDocument* document);
    virtual void getExtraStateInformation(juce::ValueTree* hostState);
    virtual void setExtraStateInformation(juce::XmlElement* hostStateXml);

    // The lower-cased words of the first "Categories" array.
    std::vector<juce::String> categoriesFromPreset(juce::XmlDocument* document);
    // The same for a document's text (as read by PresetFileReader): the same words, usually
    // without building the document tree.
    std::vector<juce::String> categoriesFromText(const juce::String& text);

    // Locale-independent real texts: the shortest of six to nine significant digits (the
    // form of %g) that reads back to the same float.
    static juce::String realToText(float value);
    // False when the text is no finite number; text that does not start with a number
    // reads as 0, as the host would read it.
    static bool textToReal(const juce::String& text, float& value);

    std::vector<juce::String> extraStringKeys;
};
