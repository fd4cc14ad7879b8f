/*
 * Takes apart a plug-in state saved by the host and describes, compares, reads and writes such
 * data. Decoding unwraps the XML document, turns its base64 children into component and controller
 * bytes, then splits the component into the processor's own bytes and JUCE's private section. The
 * processor XML and the private tree are parsed from those bytes on request, and describeState()
 * uses both. Failures come back as an empty optional or false with a reason in the error string,
 * not as exceptions.
 */
#include "PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr const char* privateDataMagic = "JUCEPrivateData";

// Returns false both for a missing child and for text that does not decode; decode() tells the two
// apart by looking the child up again.
bool decodeChild(const juce::XmlElement& root, const juce::String& tag, juce::MemoryBlock& out)
{
    const auto* child = root.getChildByName(tag);
    if (child == nullptr)
        return false;
    out.reset();
    return out.fromBase64Encoding(child->getAllSubText().trim());
}

// Layout written by JUCE's VST3 wrapper after the processor's bytes:
// int64 0, private value tree, int64 size of the tree, "JUCEPrivateData".
void splitPrivateSection(PluginState& state)
{
    const auto* bytes = static_cast<const char*>(state.component.getData());
    const size_t size = state.component.getSize();
    const size_t magicLength = std::strlen(privateDataMagic);
    // The default when no private section is found: the early returns below leave the whole
    // component as processor data.
    state.processorData = state.component;

    // The marker has 15 characters, so a section takes at least 31 bytes with its two int64
    // fields. The size test comes first because it keeps the pointer arithmetic inside the block.
    if (size < magicLength + 2 * sizeof(juce::int64)
        || std::memcmp(bytes + size - magicLength, privateDataMagic, magicLength) != 0)
        return;

    juce::uint64 privateSize = 0;
    // Copied bytewise because the field may be unaligned; it is stored little-endian.
    std::memcpy(&privateSize, bytes + size - magicLength - sizeof(juce::uint64), sizeof(juce::uint64));
    privateSize = juce::ByteOrder::swapIfBigEndian(privateSize);
    const size_t trailer = magicLength + 2 * sizeof(juce::uint64);
    // A size larger than the space before the trailer cannot be real, and the subtraction below
    // would wrap around.
    if (privateSize > size - trailer)
        return;

    // With 200 bytes and a private size of 40, the processor has 200 - 31 - 40 = 129 bytes; the
    // tree starts after the zero int64, at byte 137.
    const size_t processorSize = size - trailer - (size_t)privateSize;
    state.hasJucePrivateSection = true;
    state.processorData = juce::MemoryBlock(bytes, processorSize);
    state.jucePrivateData = juce::MemoryBlock(bytes + processorSize + sizeof(juce::uint64), (size_t)privateSize);
}
} // namespace

std::optional<PluginState> PluginState::decode(const juce::MemoryBlock& hostState, juce::String& error)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
    if (xml == nullptr || !xml->hasTagName("VST3PluginState"))
    {
        error = "not a VST3 plug-in state saved by this host (expected a wrapped \"VST3PluginState\" document)";
        return std::nullopt;
    }

    PluginState state;
    state.hasComponent = decodeChild(*xml, "IComponent", state.component);
    state.hasController = decodeChild(*xml, "IEditController", state.controller);
    // A component that is present but undecodable is an error, while a missing one is accepted. A
    // bad controller state only leaves hasController false.
    if (xml->getChildByName("IComponent") != nullptr && !state.hasComponent)
    {
        error = "the component state is not valid base64";
        return std::nullopt;
    }
    splitPrivateSection(state);
    return state;
}

// Null unless the processor wrote its state in JUCE's binary XML form (copyXmlToBinary).
std::unique_ptr<juce::XmlElement> PluginState::getProcessorXml() const
{
    return juce::AudioProcessor::getXmlFromBinary(processorData.getData(), (int)processorData.getSize());
}

// Without a private section the returned tree is invalid; such a tree has no properties, so
// describeState() then lists none.
juce::ValueTree PluginState::getJucePrivateTree() const
{
    if (!hasJucePrivateSection || jucePrivateData.isEmpty())
        return {};
    return juce::ValueTree::readFromData(jucePrivateData.getData(), jucePrivateData.getSize());
}

juce::String describeState(const PluginState& state)
{
    juce::String text;
    text << "component state: " << (state.hasComponent ? juce::String((int)state.component.getSize()) + " bytes" : "none") << "\n";
    text << "controller state: " << (state.hasController ? juce::String((int)state.controller.getSize()) + " bytes" : "none") << "\n";
    text << "processor data: " << (int)state.processorData.getSize() << " bytes\n";

    if (auto xml = state.getProcessorXml())
    {
        text << "processor XML:\n" << xml->toString() << "\n";
    }
    else if (!state.processorData.isEmpty())
    {
        // Data that is not XML is shown as hex, cut to 64 bytes to keep the text short.
        const auto shown = juce::jmin((size_t)64, state.processorData.getSize());
        text << "processor data (first " << (int)shown << " bytes): "
             << juce::String::toHexString(state.processorData.getData(), (int)shown) << "\n";
    }

    if (state.hasJucePrivateSection)
    {
        const auto tree = state.getJucePrivateTree();
        text << "JUCE private section: " << (int)state.jucePrivateData.getSize() << " bytes";
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName(i);
            text << (i == 0 ? ": " : ", ") << name.toString() << "=" << tree[name].toString();
        }
        text << "\n";
    }
    return text;
}

// An empty result means equal blocks. When one block is the start of the other, the reported byte,
// counted from 0, is the shorter size: 4 and 6 bytes with the same first four give byte 4.
juce::String describeDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a == b)
        return {};
    const auto* pa = static_cast<const juce::uint8*>(a.getData());
    const auto* pb = static_cast<const juce::uint8*>(b.getData());
    const size_t common = juce::jmin(a.getSize(), b.getSize());
    size_t i = 0;
    while (i < common && pa[i] == pb[i])
        ++i;
    juce::String text;
    text << "sizes " << (int)a.getSize() << " and " << (int)b.getSize() << " bytes, first difference at byte " << (int)i;
    return text;
}

// A folder counts as not found. The error text is set only on failure.
bool readFile(const juce::File& file, juce::MemoryBlock& data, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "file not found: " + file.getFullPathName();
        return false;
    }
    if (!file.loadFileAsData(data))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }
    return true;
}

// Creates the parent folder first, with its missing ancestors, since the write needs it. JUCE
// writes a temporary file and swaps it in, so a failed write does not leave a half-written target.
bool writeFile(const juce::File& file, const juce::MemoryBlock& data, juce::String& error)
{
    const auto parent = file.getParentDirectory();
    if (!parent.isDirectory() && !parent.createDirectory())
    {
        error = "cannot create folder " + parent.getFullPathName();
        return false;
    }
    if (!file.replaceWithData(data.getData(), data.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
