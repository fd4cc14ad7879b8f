#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One value of a preset as its file holds it: a real's text, or a string (a destination name
// or a value's display text).
struct PresetValue
{
    juce::String key;
    juce::String text;
    bool isString = false;
};

// A preset read from its file, apart from the plug-in: its pack, name and values in file order.
struct PresetFile
{
    juce::String pack;
    juce::String name;
    juce::String origin;  // the file, or the archive entry
    std::vector<PresetValue> values;
    // The category words the library reads from the file, lower case; empty words are left out.
    juce::StringArray categories;

    // The value a reader ends with for `key` (the last one in the file); null when absent.
    const PresetValue* find(const juce::String& key) const;
};

namespace PresetSource
{
// Every preset under `location`, sorted by pack and name:
//  - a folder with one sub-folder per pack holding ".preset" descriptions (the text the
//    factory archive is made from) or ".kvprs" property lists;
//  - a zip archive laid out as the factory archive ("Presets/<pack>/<name>.kvprs").
// Throws HostFailure when the location cannot be read or a file does not parse.
std::vector<PresetFile> readAll(const juce::File& location);

// A ".preset" description: "Key = 0.5", "Key = \"1/16\"", "@categories \"bass\" ...", other
// "@..." lines and "#" lines.
bool parseDescription(const juce::String& text, PresetFile& preset, juce::String& error);

// A property-list preset in either layout: a dictionary of "key" elements, each followed by
// a "real", "integer" or "string"; "Categories" and other elements are skipped.
bool parsePropertyList(const juce::String& text, PresetFile& preset, juce::String& error);
} // namespace PresetSource
