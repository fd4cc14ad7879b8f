/*
 * Translates between a parameter state held as a ValueTree and a plist-style XML preset, and reads
 * categories and pack details from such XML. Each reader walks the children of the root's first
 * element, remembers the last "key" and applies the value element that follows to it, so the order
 * of key and value matters. Reading starts from a copy of the defaults and overwrites what the
 * preset names; writing emits one key and value per state child. Listed choices travel as text, so
 * a preset keeps its meaning when their positions change. The only member read here is
 * extraStringKeys.
 */
#include "Preset/PresetParser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "Parameters/ModulationDestination.h"
#include "Preset/PresetFileReader.h"
#include "Preset/QuickCategoryReader.h"
#include "Parameters/ParameterList.h"

namespace
{
// The root's first child element (normally "dict"); null when there is none.
juce::XmlElement* dictionaryOf(juce::XmlElement* root)
{
    if (root == nullptr)
        return nullptr;
    // The result points into the tree owned by root, so callers keep their root pointer alive
    // while they use it.
    for (auto* child : root->getChildIterator())
        if (!child->isTextElement())
            return child;
    return nullptr;
}

// Linear search by exact, case-sensitive name; null slots are skipped and the first match wins.
// Null means the key belongs to no parameter, or that no list was given.
Parameter* findParameter(ParameterList* parameters, const juce::String& key)
{
    if (parameters == nullptr)
        return nullptr;
    const auto name = key.toStdString();
    for (auto* parameter : parameters->dspParameters)
        if (parameter != nullptr && parameter->name == name)
            return parameter;
    return nullptr;
}

// The returned ValueTree is a handle to the same node, not a copy, so setting a property on it
// changes `tree`. It is invalid when no child has this id.
juce::ValueTree childWithId(juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty("id", id);
}

// Passing the child by value still writes to the shared node. The null undo manager keeps the
// change out of any undo history.
void setValue(juce::ValueTree child, float value)
{
    child.setProperty("value", static_cast<double>(value), nullptr);
}
} // namespace

PresetParser::PresetParser(std::vector<juce::String> extraKeys) : extraStringKeys(std::move(extraKeys))
{
}

juce::String PresetParser::realToText(float value)
{
    char buffer[64];
    for (int digits = 6; digits <= 9; ++digits)
    {
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, digits);
        float back = 0.0f;
        std::from_chars(buffer, written.ptr, back);
        if (back == value || digits == 9)
            return juce::String(buffer, static_cast<size_t>(written.ptr - buffer));
    }
    return {};
}

// False means "treat as missing" and leaves `value` untouched. Text that does not start with a
// number counts as 0 and returns true; text after a valid number is ignored, so "0.5x" gives 0.5.
bool PresetParser::textToReal(const juce::String& text, float& value)
{
    const auto trimmed = text.trim();
    const char* begin = trimmed.toRawUTF8();
    const char* end = begin + trimmed.getNumBytesAsUTF8();
    // from_chars accepts a leading minus but no plus.
    if (begin != end && *begin == '+')
        ++begin;

    float parsed = 0.0f;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (result.ec == std::errc())
    {
        // "nan" and "inf" parse too; they count as missing.
        if (!std::isfinite(parsed))
            return false;
        value = parsed;
        return true;
    }
    if (result.ec == std::errc::invalid_argument)
    {
        value = 0.0f;
        return true;
    }

    // Out of the float range: beyond the largest float is missing, below the smallest is 0.
    double wide = 0.0;
    // The wider type tells the two directions apart: "1e39" fits a double but is not below 1, so
    // it ends as false, while "1e-50" passes and the cast turns it into 0.
    const auto wideResult = std::from_chars(begin, end, wide, std::chars_format::general);
    if (wideResult.ec == std::errc() && std::fabs(wide) < 1.0)
    {
        value = static_cast<float>(wide);
        return true;
    }
    if (wideResult.ec == std::errc::result_out_of_range)
    {
        // Too extreme even for a double, so the sign of the exponent decides: "1e-400" becomes 0,
        // "1e400" is missing.
        const auto exponent = std::string_view(begin, static_cast<size_t>(end - begin)).find_first_of("eE");
        if (exponent != std::string_view::npos && exponent + 1 < static_cast<size_t>(end - begin)
            && begin[exponent + 1] == '-')
        {
            value = 0.0f;
            return true;
        }
    }
    return false;
}

// Keys that are absent, unknown or unreadable keep their default, and a null or unparsable
// document yields the plain defaults. When a key occurs twice, the later usable value wins.
PresetParser::PresetData PresetParser::valueTreeFromPreset(juce::ValueTree defaults, juce::XmlDocument* document,
                                                           ParameterList* parameters)
{
    PresetData data;
    // A ValueTree is a reference, so without the deep copy the writes below would change the
    // caller's defaults.
    data.tree = defaults.createCopy();
    if (document == nullptr)
        return data;

    const auto root = document->getDocumentElement();
    auto* dictionary = dictionaryOf(root.get());
    if (dictionary == nullptr)
        return data;

    juce::String key;
    for (auto* element : dictionary->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        const auto& tag = element->getTagName();
        if (tag == "key")
        {
            key = element->getAllSubText();
            continue;
        }

        // Other elements, such as the Categories array, carry no parameter value.
        const bool isNumber = tag == "real" || tag == "integer";
        if (!isNumber && tag != "string")
            continue;
        const auto text = element->getAllSubText();
        // Without this, textToReal would turn an empty number into 0 instead of leaving the
        // default.
        if (text.isEmpty())
            continue;

        if (isNumber)
        {
            auto child = childWithId(data.tree, key);
            float value = 0.0f;
            if (child.isValid() && textToReal(text, value))
                setValue(child, value);
        }
        else
        {
            // Collected before the parameter lookup, because an extra key need not name a
            // parameter.
            for (const auto& extraKey : extraStringKeys)
                if (extraKey == key)
                    data.extraStrings[key] = text;

            auto* parameter = findParameter(parameters, key);
            if (parameter == nullptr)
                continue;
            auto child = childWithId(data.tree, key);
            if (!child.isValid())
                continue;

            if (parameter->destinations != nullptr)
            {
                const auto name = text.toStdString();
                const auto& entries = parameter->destinations->entries;
                // The value is the position of the name in the list: a match at the third entry
                // stores 2. A name no longer listed leaves the default.
                for (size_t i = 0; i < entries.size(); ++i)
                {
                    if (entries[i].name == name)
                    {
                        setValue(child, static_cast<float>(i));
                        break;
                    }
                }
            }
            else if ((parameter->flags & FlagTextList) != 0)
            {
                setValue(child, parameter->stringToIntValue(text.toRawUTF8()));
            }
        }
    }
    return data;
}

// The inverse of valueTreeFromPreset; the caller owns the returned element.
std::unique_ptr<juce::XmlElement> PresetParser::presetFromValueTree(juce::ValueTree state, ParameterList* parameters,
                                                                    std::vector<juce::String> categories)
{
    auto plist = std::make_unique<juce::XmlElement>("plist");
    plist->setAttribute("version", "1.0");
    auto dictionary = std::make_unique<juce::XmlElement>("dict");

    // Without categories the key is left out altogether.
    if (!categories.empty())
    {
        dictionary->createNewChildElement("key")->addTextElement("Categories");
        auto* array = dictionary->createNewChildElement("array");
        for (const auto& category : categories)
            array->createNewChildElement("string")->addTextElement(category.toLowerCase());
    }

    addExtraElementsToPreset(dictionary.get());

    for (const auto& child : state)
    {
        const auto key = child.getProperty("id").toString();
        const float value = static_cast<float>(child.getProperty("value"));
        // A value that is no number would read back as the default; leave the key out.
        if (!std::isfinite(value))
            continue;

        juce::String text;
        bool asString = false;
        if (auto* parameter = findParameter(parameters, key))
        {
            // The cast drops the fraction, so 2.7 selects position 2.
            const auto position = static_cast<long>(value);
            if (parameter->destinations != nullptr)
            {
                const auto& entries = parameter->destinations->entries;
                // A position outside the list has no name; it falls through and is written as a
                // number, which valueTreeFromPreset accepts for any parameter.
                if (position >= 0 && position < static_cast<long>(entries.size()))
                {
                    text = juce::String(entries[static_cast<size_t>(position)].name);
                    asString = true;
                }
            }
            else if ((parameter->flags & FlagTextList) != 0 && position >= static_cast<long>(parameter->minimum)
                     && position <= static_cast<long>(parameter->maximum))
            {
                text = juce::String(parameter->stringFromValue(static_cast<float>(position)));
                asString = true;
            }
        }

        // Key and value are added as neighbours, since the readers pair each value with the last
        // key seen.
        dictionary->createNewChildElement("key")->addTextElement(key);
        if (asString)
            dictionary->createNewChildElement("string")->addTextElement(text);
        else
            dictionary->createNewChildElement("real")->addTextElement(realToText(value));
    }

    // addChildElement takes ownership, hence the release.
    plist->addChildElement(dictionary.release());
    return plist;
}

// Called after the categories and before the parameters. This body adds nothing, so the
// extraStrings gathered on reading are not written back by it.
void PresetParser::addExtraElementsToPreset(juce::XmlElement*)
{
}

// Returns the categories in stored order, in lower case and with duplicates kept; empty when there
// is no document, dictionary or Categories array.
std::vector<juce::String> PresetParser::categoriesFromPreset(juce::XmlDocument* document)
{
    std::vector<juce::String> categories;
    if (document == nullptr)
        return categories;

    const auto root = document->getDocumentElement();
    auto* dictionary = dictionaryOf(root.get());
    if (dictionary == nullptr)
        return categories;

    juce::String key;
    for (auto* element : dictionary->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->hasTagName("key"))
        {
            key = element->getAllSubText();
        }
        else if (element->hasTagName("array") && key == "Categories")
        {
            for (auto* word : element->getChildIterator())
            {
                if (word->isTextElement())
                    continue;
                const auto text = word->getAllSubText();
                if (text.isNotEmpty())
                    categories.push_back(text.toLowerCase());
            }
            // Only the first Categories array counts.
            break;
        }
    }
    return categories;
}

// The acceptance check comes first, so it covers both ways of reading. A result from the quick
// reader ends the work; the full XML parse runs only when it gives none.
std::vector<juce::String> PresetParser::categoriesFromText(const juce::String& text)
{
    if (!PresetFileReader::isAcceptableDocument(text))
        return {};
    if (auto categories = QuickCategoryReader::read(text))
        return *categories;
    juce::XmlDocument document(text);
    return categoriesFromPreset(&document);
}

PackInfo PresetParser::packInfoFromPlist(juce::XmlDocument* document)
{
    // The type is set before any check, so even an unreadable document yields a pack with its
    // other fields at their defaults.
    PackInfo info;
    info.directoryType = PackInfo::Pack;
    if (document == nullptr)
        return info;

    const auto root = document->getDocumentElement();
    auto* dictionary = dictionaryOf(root.get());
    if (dictionary == nullptr)
        return info;

    juce::String key;
    // Makes the desktop text win in either order: found later it overwrites the plain one, found
    // earlier it blocks it.
    bool hasDesktopDescription = false;
    for (auto* element : dictionary->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->hasTagName("key"))
        {
            key = element->getAllSubText();
            // The key's presence alone sets the flag; its value is not looked at.
            if (key == "VarnikPack")
                info.isVarnikPack = true;
            continue;
        }
        if (!element->hasTagName("string"))
            continue;
        const auto text = element->getAllSubText();
        // Skipping empty text also means that an empty desktop description does not block the
        // plain one.
        if (text.isEmpty())
            continue;

        if (key == "PackName")
            info.name = text;
        else if (key == "PackDescription_desktop")
        {
            info.description = text;
            hasDesktopDescription = true;
        }
        else if (key == "PackDescription" && !hasDesktopDescription)
            info.description = text;
        else if (key == "WebURL")
            info.webURL = juce::URL(text);
    }
    return info;
}

// Leaves the tree as it is.
void PresetParser::getExtraStateInformation(juce::ValueTree*)
{
}

void PresetParser::setExtraStateInformation(juce::XmlElement*)
{
}
