/*
 * Reads presets from a folder of packs or a zip archive and returns them sorted by pack and name.
 * readAll() picks the reader by what the location is; the readers take pack and name from the path
 * and pass the text to one of two parsers. The parsers append values in document order and stop
 * with a message at the first bad entry, which the readers throw as a HostFailure naming the
 * origin. Numbers are checked but stay text, so later code can pass them on as written.
 */
#include "PresetSource.h"

#include "CommandLine.h"

#include <algorithm>

// Searches from the back, so the last of several entries with the same key counts. The pointer
// refers into `values` and is valid only while that vector stays unchanged; an absent key gives
// null.
const PresetValue* PresetFile::find(const juce::String& key) const
{
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->key == key)
            return &*it;
    return nullptr;
}

namespace
{
// One double-quoted string with backslash escapes; false when the text is anything else.
bool parseQuoted(const juce::String& text, juce::String& result)
{
    const auto trimmed = text.trim();
    if (!trimmed.startsWithChar('"'))
        return false;
    result.clear();
    // Starts behind the opening quote.
    int i = 1;
    for (; i < trimmed.length(); ++i)
    {
        const auto c = trimmed[i];
        if (c == '\\' && i + 1 < trimmed.length())
        {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string and \n gives the letter n, not a line break.
            result << trimmed[++i];
            continue;
        }
        if (c == '"')
            break;
        result << c;
    }
    // True only if the loop stopped at a quote that is the last character. Text behind the closing
    // quote stops it too early, and a missing quote leaves i equal to the length. Two quotes with
    // nothing between them are a valid empty string.
    return i == trimmed.length() - 1;
}

// Only checks the text; the parsed number is dropped, since the preset keeps the text.
bool isNumber(const juce::String& text)
{
    double value = 0.0;
    return parseDouble(text.trim(), value);
}

PresetFile readFile(const juce::File& file, const juce::String& pack)
{
    PresetFile preset;
    preset.pack = pack;
    preset.name = file.getFileNameWithoutExtension();
    preset.origin = file.getFullPathName();
    juce::String error;
    const auto text = file.loadFileAsString();
    // Whatever is not a .preset file is parsed as a property list; the wildcard in readFolder()
    // lets only .preset and .kvprs files through.
    const bool ok = file.hasFileExtension("preset") ? PresetSource::parseDescription(text, preset, error)
                                                     : PresetSource::parsePropertyList(text, preset, error);
    if (!ok)
        throw HostFailure { preset.origin + ": " + error };
    return preset;
}

std::vector<PresetFile> readFolder(const juce::File& folder)
{
    std::vector<PresetFile> presets;
    // Neither search is recursive: presets must lie exactly one folder below the location, and
    // files directly in it are ignored.
    for (const auto& packFolder : folder.findChildFiles(juce::File::findDirectories, false))
        for (const auto& file : packFolder.findChildFiles(juce::File::findFiles, false, "*.preset;*.kvprs"))
            presets.push_back(readFile(file, packFolder.getFileName()));
    return presets;
}

std::vector<PresetFile> readArchive(const juce::File& archive)
{
    juce::ZipFile zip(archive);
    // JUCE gives a file it cannot read as a zip no entries, so both cases share one message.
    if (zip.getNumEntries() == 0)
        throw HostFailure { "not a zip archive, or an empty one: " + archive.getFullPathName() };

    std::vector<PresetFile> presets;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry(i);
        const auto parts = juce::StringArray::fromTokens(entry->filename, "/", "");
        // "Presets/Warm/Soft.kvprs" splits into three parts and is read with the pack "Warm".
        // Entries of another shape are skipped without an error, so an archive holding none that
        // fit gives an empty list.
        if (parts.size() != 3 || parts[0] != "Presets" || !parts[2].endsWith(".kvprs"))
            continue;
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(i));
        if (stream == nullptr)
            throw HostFailure { "cannot read " + entry->filename + " in " + archive.getFullPathName() };

        PresetFile preset;
        preset.pack = parts[1];
        // Removes the six characters of ".kvprs", so "Soft.kvprs" becomes "Soft".
        preset.name = parts[2].dropLastCharacters(6);
        preset.origin = archive.getFileName() + ":" + entry->filename;
        juce::String error;
        if (!PresetSource::parsePropertyList(stream->readEntireStreamAsString(), preset, error))
            throw HostFailure { preset.origin + ": " + error };
        presets.push_back(std::move(preset));
    }
    return presets;
}
} // namespace

namespace PresetSource
{
std::vector<PresetFile> readAll(const juce::File& location)
{
    std::vector<PresetFile> presets;
    if (location.isDirectory())
        presets = readFolder(location);
    else if (location.existsAsFile())
        presets = readArchive(location);
    else
        throw HostFailure { "preset folder or archive not found: " + location.getFullPathName() };

    // Folder listings and zip entries come in no order to rely on, so sorting keeps reports
    // comparable between runs. Presets equal in both pack and name may end up in either order.
    std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) {
        return a.pack != b.pack ? a.pack < b.pack : a.name < b.name;
    });
    return presets;
}

bool parseDescription(const juce::String& text, PresetFile& preset, juce::String& error)
{
    juce::StringArray lines;
    lines.addLines(text);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        // Must come before the skip of "@" lines below, which would drop it. A line with "Bass"
        // and "Soft Pad" in quotes adds bass and soft pad; the empty token from the leading space
        // is left out.
        if (line.startsWith("@categories"))
        {
            // Quoted words; the tokenizer keeps the quotes, which go.
            for (const auto& word : juce::StringArray::fromTokens(line.fromFirstOccurrenceOf("@categories", false, false), " ", "\""))
                if (const auto bare = word.unquoted().trim(); bare.isNotEmpty())
                    preset.categories.add(bare.toLowerCase());
            continue;
        }
        // A "#" starts a comment only at the beginning of a line; after a value it is part of the
        // value and makes the line fail.
        if (line.isEmpty() || line.startsWithChar('#') || line.startsWithChar('@'))
            continue;
        // Line numbers in messages count from 1.
        const auto where = "line " + juce::String(i + 1) + ": ";
        if (!line.containsChar('='))
        {
            error = where + "expected Key = value";
            return false;
        }
        PresetValue value;
        // Only the first "=" separates, so a quoted value may contain further ones.
        value.key = line.upToFirstOccurrenceOf("=", false, false).trim();
        const auto rest = line.fromFirstOccurrenceOf("=", false, false).trim();
        if (value.key.isEmpty())
        {
            error = where + "empty key";
            return false;
        }
        value.isString = rest.startsWithChar('"');
        // The opening quote alone decides which test applies. parseQuoted() fills in the text
        // itself, while a number's text is copied below once it has passed.
        if (value.isString ? !parseQuoted(rest, value.text) : !isNumber(rest))
        {
            error = where + "not a number or one quoted string: " + rest;
            return false;
        }
        if (!value.isString)
            value.text = rest;
        preset.values.push_back(value);
    }
    return true;
}

bool parsePropertyList(const juce::String& text, PresetFile& preset, juce::String& error)
{
    juce::XmlDocument document(text);
    const auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        error = "not XML: " + document.getLastParseError();
        return false;
    }
    // The dictionary must be the first element inside the root; later siblings are not looked at.
    const auto* dictionary = root->getFirstChildElement();
    if (!root->hasTagName("plist") || dictionary == nullptr || !dictionary->hasTagName("dict"))
    {
        error = "not a property list with a dictionary";
        return false;
    }

    // As the plug-in reads it: the key stays current until the next "key", and only the first
    // array of categories counts.
    juce::String key;
    bool categoriesRead = false;
    // Keys and values are siblings here, so a key element "Attack" followed by a real element
    // "0.5" yields one value. Elements that fit no branch, and numbers or strings without content,
    // are passed over without an error.
    for (const auto* element : dictionary->getChildIterator())
    {
        const auto content = element->getAllSubText();
        if (element->hasTagName("key"))
            key = content;
        else if (element->hasTagName("array") && key == "Categories" && !categoriesRead)
        {
            categoriesRead = true;
            for (const auto* word : element->getChildIterator())
                if (const auto text = word->getAllSubText(); text.isNotEmpty())
                    preset.categories.add(text.toLowerCase());
        }
        else if ((element->hasTagName("real") || element->hasTagName("integer")) && content.isNotEmpty())
        {
            // On failure the preset may already hold earlier values; the readers above throw and
            // so discard it.
            if (!isNumber(content))
            {
                error = "the value of " + key + " is not a number: " + content;
                return false;
            }
            // Numbers lose surrounding spaces, whereas strings keep theirs.
            preset.values.push_back({ key, content.trim(), false });
        }
        else if (element->hasTagName("string") && content.isNotEmpty() && key != "Categories")
            preset.values.push_back({ key, content, true });
    }
    return true;
}
} // namespace PresetSource
