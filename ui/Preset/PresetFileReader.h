#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// Reads preset files, pack descriptions and archive entries, which may come from anywhere:
// only regular files of at most maxBytes, parsed from memory, and documents that declare
// entities or nest deeper than maxDepth are treated as malformed (they read as
// an empty document, so every value keeps its default).
class PresetFileReader
{
public:
    static constexpr juce::int64 maxBytes = 1 << 20;
    // A property list needs 4 levels (plist > dict > array > string); other tools nest
    // further, and hostile documents far deeper than any real one are refused.
    static constexpr int maxDepth = 64;

    // The file's text; empty when it is not a regular file, is larger than maxBytes or
    // cannot be read.
    static juce::String readFile(const juce::File& file);
    // The text of an archive entry; empty under the same rules.
    static juce::String readZipEntry(juce::ZipFile& archive, int index);

    // No entity declaration and no element deeper than maxDepth.
    static bool isAcceptableDocument(const juce::String& text);

    // A parser over the text, or over nothing when the text is not acceptable.
    static std::unique_ptr<juce::XmlDocument> openDocument(const juce::String& text);

private:
    static juce::String textFromBytes(const juce::MemoryBlock& bytes);
};
