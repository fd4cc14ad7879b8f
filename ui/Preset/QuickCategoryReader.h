#pragma once

#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

// Reads the "Categories" array of a preset without building the document tree, for the few
// hundred presets indexed at start-up. It understands the plain shape presets are written in
// (elements, attributes, text with the five named entities, a header, a document type
// declaration, comments before the root) and gives the same words the framework's parser
// and PresetParser::categoriesFromPreset give; for anything else (comments or CDATA inside
// elements, character references, non-ASCII names or spacing, malformed markup) it returns
// nothing and the caller parses the document in full.
class QuickCategoryReader
{
public:
    static std::optional<std::vector<juce::String>> read(const juce::String& text);
};
