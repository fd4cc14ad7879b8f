#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// A plug-in state as JUCE's VST3 host saves it (getStateInformation): an XML document
// "VST3PluginState" holding the plug-in component's state ("IComponent") and the edit
// controller's state ("IEditController") in base64. The component state of a JUCE plug-in is
// the processor's own bytes followed by JUCE's private section (the bypass flag).
struct PluginState
{
    juce::MemoryBlock component;
    juce::MemoryBlock controller;
    bool hasComponent = false;
    bool hasController = false;

    // The component state split into the processor's bytes and JUCE's private section.
    juce::MemoryBlock processorData;
    juce::MemoryBlock jucePrivateData;
    bool hasJucePrivateSection = false;

    static std::optional<PluginState> decode(const juce::MemoryBlock& hostState, juce::String& error);

    // The processor's bytes as XML when they are JUCE's wrapped XML (copyXmlToBinary).
    std::unique_ptr<juce::XmlElement> getProcessorXml() const;

    // The private section as a value tree (its properties, e.g. "Bypass").
    juce::ValueTree getJucePrivateTree() const;
};

// Human-readable description of what a state holds, for `state-dump`.
juce::String describeState(const PluginState& state);

// Describes where two byte blocks first differ ("" when they are identical).
juce::String describeDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b);

bool readFile(const juce::File& file, juce::MemoryBlock& data, juce::String& error);
bool writeFile(const juce::File& file, const juce::MemoryBlock& data, juce::String& error);
