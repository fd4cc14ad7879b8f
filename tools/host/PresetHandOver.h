#pragma once

#include "PluginHost.h"
#include "PresetSource.h"

#include <vector>

// Hands presets to a loaded plug-in the way a DAW can: as a plug-in state in the layout the
// plug-in's getStateInformation writes (root "Parameters", one "PARAM" with "id" and "value"
// per parameter, "PresetName", "HasPresetBeenModified"), holding the preset's values and name.
// It then reads the values back the way a host sees them: normalised values through the VST3
// parameter interface, and the plain values and the preset name in the state the plug-in saves.
class PresetHandOver
{
public:
    // Learns from the plug-in's current state and parameters how plain values map to the
    // host's normalised values: positions by their display texts, continuous values by the
    // texts the plug-in reads. Throws HostFailure when a parameter cannot be mapped.
    explicit PresetHandOver(PluginHost& host);

    // Restores the preset's state, then lets the plug-in run 0.1 s on the stopped transport so
    // parameter glides have ended. Returns what the preset holds that cannot be handed over
    // (a string no position shows, a number that is none); such values are left out.
    juce::StringArray load(const PresetFile& preset);

    // The state load() restores, for an instance of the same plug-in that has not started
    // yet (a DAW opening a project); what cannot be handed over is added to `problems`.
    juce::MemoryBlock makeState(const PresetFile& preset, juce::StringArray& problems) const;

    // What the plug-in reports that differs from the preset loaded last: one line per value,
    // for the normalised value, the saved plain value, the preset name (as the library lists it)
    // or the modified flag.
    juce::StringArray verify();

    // How many parameters the preset loaded last gives a value.
    int getNumLoadedValues() const;

    // Keys of the preset that name no host parameter (the plug-in skips them).
    juce::StringArray getUnknownKeys(const PresetFile& preset) const;

private:
    struct Mapping
    {
        juce::String name;
        juce::AudioProcessorParameter* parameter = nullptr;
        bool discrete = false;
        int numSteps = 0;
        double lowest = 0.0;          // discrete: the plain value of the first position
        juce::StringArray stepTexts;  // discrete: the display text of each position
        juce::String unitSuffix;      // continuous: appended to a plain value to read it
    };

    // The value the preset gives a parameter, as a plain and a normalised value.
    struct Expected
    {
        bool given = false;  // false: the preset leaves the parameter at its default
        float plain = 0.0f;
        float normalised = 0.0f;
    };

    Expected expectedValue(const Mapping& mapping, const PresetFile& preset, juce::String& problem) const;
    juce::MemoryBlock buildState(const PresetFile& preset, juce::StringArray& problems, std::vector<Expected>& values) const;
    float normalisedForPlain(const Mapping& mapping, float plain) const;

    PluginHost& host;
    std::vector<Mapping> mappings;

    // The preset loaded last: its name and, per mapping, its value. The normalised values are
    // worked out before the state is restored, so a text the plug-in did not read (which gives
    // the current value) shows as the previous preset's value instead of passing unseen.
    juce::String loadedName;
    std::vector<Expected> loadedValues;
};
