/*
 * Turns presets into plug-in states, restores them through the host and compares what the plug-in
 * then reports with what was asked for. The constructor derives one Mapping for each parameter
 * except bypass from the plug-in's current values, and the other methods work from that list.
 * load() remembers the expected values in `loadedValues`, index for index with `mappings`, and
 * verify() checks them against the live parameters and a newly saved state, so load() must come
 * first. makeState() shares the builder with load() but leaves the remembered values alone.
 */
#include "PresetHandOver.h"

#include "CommandLine.h"
#include "PluginState.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Within the float rounding of a normalised value.
constexpr float normalisedTolerance = 1.0e-6f;

// What the plug-in's saved state holds: the root's attributes and each PARAM's value text.
struct SavedState
{
    juce::String presetName;
    // Kept as text, so a missing attribute stays empty and does not pass for "0".
    juce::String modified;
    std::map<juce::String, juce::String> values;
};

// Asks the plug-in for a new state on each call, so the result shows the moment of the call. A
// state that cannot be decoded or has another root throws, so callers get no half-filled result.
SavedState readSavedState(PluginHost& host)
{
    juce::String error;
    const auto state = PluginState::decode(host.saveState(), error);
    if (!state.has_value())
        throw HostFailure { "the plug-in's saved state: " + error };
    const auto xml = state->getProcessorXml();
    if (xml == nullptr || !xml->hasTagName("Parameters"))
        throw HostFailure { "the plug-in's saved state holds no \"Parameters\" document" };

    SavedState saved;
    saved.presetName = xml->getStringAttribute("PresetName");
    saved.modified = xml->getStringAttribute("HasPresetBeenModified");
    // emplace() keeps the first value if an id appears twice.
    for (const auto* param : xml->getChildWithTagNameIterator("PARAM"))
        saved.values.emplace(param->getStringAttribute("id"), param->getStringAttribute("value"));
    return saved;
}

// `value` is meaningful only when this returns true. The second finiteness test is for numbers
// such as 1e300, which fit a double but not a float.
bool readFloat(const juce::String& text, float& value)
{
    double number = 0.0;
    if (!parseDouble(text, number) || !std::isfinite(number))
        return false;
    value = (float)number;
    return std::isfinite(value);
}

// Enough digits to read back as the same float.
juce::String plainText(float value)
{
    return juce::String::formatted("%.9g", (double)value);
}
} // namespace

PresetHandOver::PresetHandOver(PluginHost& hostToUse) : host(hostToUse)
{
    // This state and the parameter values read next must describe the same moment, because each
    // mapping is worked out from the pair.
    const auto saved = readSavedState(host);
    for (const auto& info : host.getParameters())
    {
        // The bypass flag sits in JUCE's private section of the state, not among the processor's
        // own values, so it gets no mapping.
        if (info.bypass)
            continue;
        Mapping mapping;
        mapping.name = info.name;
        mapping.parameter = host.findParameter(info.name);
        mapping.discrete = info.discrete;
        mapping.numSteps = info.numSteps;

        float current = 0.0f;
        // The parameter's name is also its PARAM id, both here and in the states built below.
        const auto found = saved.values.find(info.name);
        if (mapping.parameter == nullptr || found == saved.values.end() || !readFloat(found->second, current))
            throw HostFailure { "parameter " + info.name + " has no value in the plug-in's state" };

        if (mapping.discrete)
        {
            // At least two steps are needed because `last` divides below; the upper limit bounds
            // how many texts are requested.
            if (mapping.numSteps < 2 || mapping.numSteps > 4096)
                throw HostFailure { "parameter " + info.name + " has " + juce::String(mapping.numSteps) + " steps" };
            const int last = mapping.numSteps - 1;
            // Position k lies at k / last, so five steps sit at 0, 0.25, 0.5, 0.75 and 1.
            for (int k = 0; k <= last; ++k)
                mapping.stepTexts.add(mapping.parameter->getText((float)k / (float)last, 1024));
            // Plain values are taken to rise by 1 per position. With five steps, a plain value of
            // 3 and a normalised value of 0.5, the position is round(0.5 * 4) = 2, so the first
            // position has the plain value 1.
            mapping.lowest = (double)current - std::round((double)info.value * last);
        }
        else
        {
            // A bare number reads in the unit the parameter shows; a rate shown as a period
            // reads a bare number as milliseconds, so its plain value (Hz) needs the unit.
            bool mapped = false;
            for (const auto* suffix : { "", "Hz" })
            {
                // Must be set before the call below, which reads it from the mapping. The first
                // suffix that reproduces the host's current value is kept: for a rate of 2 Hz a
                // bare "2" would read as 2 ms, so "2Hz" is the one that fits.
                mapping.unitSuffix = suffix;
                if (std::abs(normalisedForPlain(mapping, current) - info.value) <= normalisedTolerance)
                {
                    mapped = true;
                    break;
                }
            }
            if (!mapped)
                throw HostFailure { "the plug-in does not read " + plainText(current) + " as the value of " + info.name
                                    + " it shows as \"" + info.valueText + "\"" };
        }
        mappings.push_back(mapping);
    }
}

// For a discrete parameter with five steps and a lowest value of 1, a plain 4 gives (4 - 1) / 4 =
// 0.75. For a continuous one the plug-in's own text reading does the conversion, so its curve need
// not be known here.
float PresetHandOver::normalisedForPlain(const Mapping& mapping, float plain) const
{
    if (mapping.discrete)
        return (float)(((double)plain - mapping.lowest) / (double)(mapping.numSteps - 1));
    return mapping.parameter->getValueForText(plainText(plain) + mapping.unitSuffix);
}

// `given` stays false both for an absent key and for an unusable value; only the second sets
// `problem`.
PresetHandOver::Expected PresetHandOver::expectedValue(const Mapping& mapping, const PresetFile& preset, juce::String& problem) const
{
    Expected expected;
    const auto* value = preset.find(mapping.name);
    if (value == nullptr)
        return expected;

    if (value->isString)
    {
        // The text must match a position's display text exactly, including case; if two positions
        // show the same text, the first is taken.
        const int position = mapping.stepTexts.indexOf(value->text);
        if (position < 0)
        {
            problem = mapping.name + ": no position shows \"" + value->text + "\"";
            return expected;
        }
        // With a lowest value of 1, the text at index 2 stands for the plain value 3.
        expected.plain = (float)(mapping.lowest + position);
    }
    else if (!readFloat(value->text, expected.plain))
    {
        problem = mapping.name + ": \"" + value->text + "\" is not a finite number";
        return expected;
    }
    expected.given = true;
    expected.normalised = normalisedForPlain(mapping, expected.plain);
    return expected;
}

juce::StringArray PresetHandOver::load(const PresetFile& preset)
{
    juce::StringArray problems;
    loadedName = preset.name;
    // As the argument, buildState() finishes before restoreState() begins, so the expected values
    // are worked out while the plug-in still holds its earlier state.
    host.restoreState(buildState(preset, problems, loadedValues));

    TransportSettings stopped;
    stopped.playing = false;
    // At 48000 Hz this is 4800 frames.
    const auto frames = (juce::int64)std::ceil(0.1 * host.getInstance().getSampleRate());
    host.render({}, frames, stopped);
    PluginHost::idle(0);
    return problems;
}

// The expected values go into a local list, so a later verify() still compares with the preset
// loaded last.
juce::MemoryBlock PresetHandOver::makeState(const PresetFile& preset, juce::StringArray& problems) const
{
    std::vector<Expected> values;
    return buildState(preset, problems, values);
}

juce::MemoryBlock PresetHandOver::buildState(const PresetFile& preset, juce::StringArray& problems, std::vector<Expected>& values) const
{
    values.clear();
    juce::XmlElement root("Parameters");
    root.setAttribute("PresetName", preset.name);
    root.setAttribute("HasPresetBeenModified", 0);
    for (const auto& mapping : mappings)
    {
        juce::String problem;
        const auto expected = expectedValue(mapping, preset, problem);
        // Added even when the preset gives no value, because verify() pairs entries with mappings
        // by index.
        values.push_back(expected);
        if (problem.isNotEmpty())
            problems.add(problem);
        // The parameter gets no PARAM element at all, and verify() then expects its default.
        if (!expected.given)
            continue;
        // Reals go over as the file writes them, as the plug-in's preset reader passes them on.
        const auto* value = preset.find(mapping.name);
        auto* param = root.createNewChildElement("PARAM");
        param->setAttribute("id", mapping.name);
        // find() cannot return null here, since `given` is set only after it found the key. A
        // string goes over as the plain number of its position, not as its text.
        param->setAttribute("value", value->isString ? plainText(expected.plain) : value->text);
    }

    juce::MemoryBlock processorData;
    // The document goes into JUCE's binary XML form, the same form readSavedState() unpacks on the
    // way back.
    juce::AudioProcessor::copyXmlToBinary(root, processorData);
    return PluginHost::wrapProcessorData(processorData);
}

juce::StringArray PresetHandOver::verify()
{
    // Before the first load `loadedValues` is empty, while afterwards it has one entry per
    // mapping.
    if (loadedValues.size() != mappings.size())
        throw HostFailure { "internal: verify before load" };
    juce::StringArray mismatches;
    const auto saved = readSavedState(host);
    // The library lists its presets by upper-cased names; a name it does not find would be
    // saved as it was given.
    const auto listedName = loadedName.toUpperCase();
    if (saved.presetName != listedName)
        mismatches.add("the saved state names the preset \"" + saved.presetName + "\", not \"" + listedName + "\"");
    if (saved.modified != "0")
        mismatches.add("the saved state marks the preset as modified (\"" + saved.modified + "\")");

    for (size_t i = 0; i < mappings.size(); ++i)
    {
        const auto& mapping = mappings[i];
        const auto& expected = loadedValues[i];
        const float reported = mapping.parameter->getValue();
        const float wanted = expected.given ? expected.normalised : mapping.parameter->getDefaultValue();
        // The negated comparison also reports a NaN value as a mismatch.
        if (!(std::abs(reported - wanted) <= normalisedTolerance))
            mismatches.add(mapping.name + ": the host reads " + juce::String(reported, 6) + " \""
                           + mapping.parameter->getText(reported, 1024) + "\", the preset gives " + juce::String(wanted, 6)
                           + " \"" + mapping.parameter->getText(wanted, 1024) + "\"");

        // For parameters left at their default only the live value is checked, not the saved one.
        if (!expected.given)
            continue;
        const auto found = saved.values.find(mapping.name);
        float savedPlain = 0.0f;
        // Both sides are compared as floats, so "0.50" and "0.5" agree. There is no tolerance, so
        // the saved text needs enough digits to read back as the same float.
        if (found == saved.values.end() || !readFloat(found->second, savedPlain))
            mismatches.add(mapping.name + ": the saved state holds no value");
        else if (savedPlain != expected.plain)
            mismatches.add(mapping.name + ": the saved state holds " + found->second + ", the preset " + plainText(expected.plain));
    }
    return mismatches;
}

// The list also holds entries for parameters left at their default, so its size would be too high.
int PresetHandOver::getNumLoadedValues() const
{
    return (int)std::count_if(loadedValues.begin(), loadedValues.end(), [](const auto& v) { return v.given; });
}

// Bypass has no mapping, so a preset key with its name is listed too. A repeated key is listed
// once.
juce::StringArray PresetHandOver::getUnknownKeys(const PresetFile& preset) const
{
    juce::StringArray unknown;
    for (const auto& value : preset.values)
        if (std::none_of(mappings.begin(), mappings.end(), [&](const auto& m) { return m.name == value.key; }))
            unknown.addIfNotAlreadyThere(value.key);
    return unknown;
}
