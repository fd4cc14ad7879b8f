/*
 * Reads the presets packed in a zip archive that is linked into the program, and puts one of them
 * into a plug-in instance. Listing and loading walk the same archive and share one rule for which
 * entries count as presets. Loading takes the instance's current state as XML, overwrites the
 * parameter values in it, restores the result in one step, and only then applies the values the
 * preset stores as text.
 */
#include "FactoryPresets.h"

#include "PluginState.h"
#include "PresetSource.h"

#include <PresetData.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr const char* extension = ".kvprs";

juce::ZipFile& archive()
{
    // False means the stream reads the linked bytes in place without a copy. The zip reads through
    // the stream, so the stream has to be declared first and live as long.
    static juce::MemoryInputStream stream(PresetData::FactoryPresets_zip, (size_t)PresetData::FactoryPresets_zipSize, false);
    static juce::ZipFile zip(stream);
    return zip;
}

// "Presets/Pack/Name.kvprs" as "Pack/Name"; empty for anything else.
juce::String presetNameOf(const juce::String& entry)
{
    if (!entry.endsWithIgnoreCase(extension))
        return {};
    // An entry "Presets/Name.kvprs" leaves "Name", which has no slash, so it is not listed.
    const auto inner = entry.fromFirstOccurrenceOf("/", false, false).dropLastCharacters((int)std::strlen(extension));
    return inner.containsChar('/') ? inner : juce::String();
}
} // namespace

juce::StringArray FactoryPresets::list()
{
    juce::StringArray names;
    auto& zip = archive();
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto name = presetNameOf(zip.getEntry(i)->filename); name.isNotEmpty())
            names.add(name);
    return names;
}

void FactoryPresets::load(PluginHost& host, const juce::String& wanted)
{
    auto& zip = archive();
    int index = -1;
    for (int i = 0; i < zip.getNumEntries() && index < 0; ++i)
    {
        const auto name = presetNameOf(zip.getEntry(i)->filename);
        // A plain "Lead" matches "Pack/Lead" through the part after the last slash; the loop ends
        // at the first hit.
        if (name.isNotEmpty() && (name.equalsIgnoreCase(wanted) || name.fromLastOccurrenceOf("/", false, false).equalsIgnoreCase(wanted)))
            index = i;
    }
    if (index < 0)
        throw HostFailure { "the factory library has no preset \"" + wanted + "\"" };

    std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
    PresetFile preset;
    juce::String error;
    if (stream == nullptr || !PresetSource::parsePropertyList(stream->readEntireStreamAsString(), preset, error))
        throw HostFailure { "the factory preset \"" + wanted + "\" does not read as a property list" };

    // The instance's own state, in the plug-in's units, to write the preset into. Factory presets
    // hold every parameter; one that does not is refused rather than half applied.
    const auto saved = PluginState::decode(host.saveState(), error);
    const auto tree = saved ? saved->getProcessorXml() : nullptr;
    if (tree == nullptr)
        throw HostFailure { "the plug-in's state does not read as XML" + (error.isEmpty() ? juce::String() : ": " + error) };

    juce::StringArray texts;
    for (const auto& value : preset.values)
    {
        // A preset key without an element in the state is skipped, not reported.
        auto* param = tree->getChildByAttribute("id", value.key);
        if (param == nullptr)
            continue;
        // Texts cannot go into the numeric attribute, so they wait until the state has been
        // restored.
        if (value.isString)
            texts.add(value.key + "=" + value.text);
        else
            param->setAttribute("value", value.text.trim());
    }
    // Runs before the restore, so a refused preset leaves the instance unchanged.
    for (auto* param : tree->getChildWithTagNameIterator("PARAM"))
        if (preset.find(param->getStringAttribute("id")) == nullptr)
            throw HostFailure { "the factory preset \"" + wanted + "\" leaves out " + param->getStringAttribute("id") };
    tree->setAttribute("PresetName", wanted.fromLastOccurrenceOf("/", false, false));
    tree->setAttribute("HasPresetBeenModified", 0);
    juce::MemoryBlock processorData;
    juce::AudioProcessor::copyXmlToBinary(*tree, processorData);
    host.restoreState(PluginHost::wrapProcessorData(processorData));
    // Destinations and lists are stored by name: the plug-in's own texts turn them into values.
    for (const auto& text : texts)
        host.applyParameterSetting(text, true);
}
