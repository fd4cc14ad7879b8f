#pragma once

// Shared fixtures of the preset library tests: a private Documents folder per test, the
// product's parameter state, and a delegate that stands in for the host processor.

#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "KivoParameterList.h"
#include "Preset/PresetManager.h"
#include "Preset/ResourcesManager.h"

namespace quarzel::test
{

// A fresh folder standing in for the user's Documents (and for "/Library"), removed after.
class TemporaryDocuments
{
public:
    TemporaryDocuments()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("quarzel-presets-test-" + juce::Uuid().toString()); // unique across parallel test processes
        root.createDirectory();
        documents = root.getChildFile("Documents");
        library = root.getChildFile("Library");
        documents.createDirectory();
        ResourcesManager::setBaseDirectories(documents, library);
    }
    ~TemporaryDocuments()
    {
        ResourcesManager::setBaseDirectories({}, {});
        root.deleteRecursively();
    }

    juce::File productFolder() const { return documents.getChildFile("VARNIK").getChildFile("VARNIK Quarzel"); }
    juce::File presetFolder() const { return productFolder().getChildFile("Presets"); }

    // Every file under the root, relative to it, sorted.
    juce::StringArray allFiles() const
    {
        juce::StringArray paths;
        for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            paths.add(f.getRelativePathFrom(root));
        paths.sort(false);
        return paths;
    }

    juce::File root;
    juce::File documents;
    juce::File library;
};

// The parameter state the host processor keeps: "Parameters" with one "PARAM" per host
// parameter, in the list's DSP order, at its default.
inline juce::ValueTree makeDefaultState(ParameterList& parameters)
{
    juce::ValueTree state("Parameters");
    for (auto* p : parameters.dspParameters)
    {
        juce::ValueTree child("PARAM");
        child.setProperty("id", juce::String(p->name), nullptr);
        child.setProperty("value", static_cast<double>(p->defaultValue), nullptr);
        state.appendChild(child, nullptr);
    }
    return state;
}

inline float valueOf(const juce::ValueTree& state, const juce::String& id)
{
    return static_cast<float>(state.getChildWithProperty("id", id).getProperty("value"));
}

inline void setValueOf(juce::ValueTree& state, const juce::String& id, float value)
{
    auto child = state.getChildWithProperty("id", id);
    EXPECT_TRUE(child.isValid()) << id;
    child.setProperty("value", static_cast<double>(value), nullptr);
}

// Stands in for the host processor: keeps the parameter state and the stored favourites,
// reports every changed value back like the processor's parameter listener.
class TestDelegate : public PresetManagerDelegate
{
public:
    TestDelegate() : defaults(makeDefaultState(parameters)), state(defaults.createCopy()) {}

    void replaceTreeState(juce::ValueTree newState) override
    {
        ++replaceCount;
        for (const auto& child : newState)
        {
            const auto id = child.getProperty("id").toString();
            if (static_cast<float>(child.getProperty("value")) != valueOf(state, id) && manager != nullptr)
                manager->parameterHasChanged();
        }
        state = newState.createCopy();
    }
    void saveFavoritePresets(juce::String text) override
    {
        ++saveFavoritesCount;
        favoritesText = text;
    }
    void retrieveFavoritePresets() override
    {
        ++retrieveFavoritesCount;
        if (favoritesText.isNotEmpty() && manager != nullptr)
            manager->retrieveFavoritePresets(favoritesText);
    }
    ParameterList* getParameters() override { return &parameters; }
    juce::ValueTree getCurrentTreeState() override { return state.createCopy(); }

    // A user turning a knob.
    void setParameter(const juce::String& id, float value)
    {
        setValueOf(state, id, value);
        if (manager != nullptr)
            manager->parameterHasChanged();
    }

    KivoParameterList parameters;
    juce::ValueTree defaults;
    juce::ValueTree state;
    juce::String favoritesText;
    PresetManager* manager = nullptr;
    int replaceCount = 0;
    int saveFavoritesCount = 0;
    int retrieveFavoritesCount = 0;
};

// Writes a text file, creating its folder.
inline void writeFile(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text, false, false, "\n")) << file.getFullPathName();
}

// A user preset in the writer's layout with the given values and categories.
inline juce::String presetText(const std::vector<std::pair<juce::String, juce::String>>& reals,
                               const std::vector<juce::String>& categories = {})
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    if (!categories.empty())
    {
        text << "<key>Categories</key><array>";
        for (const auto& c : categories)
            text << "<string>" << c << "</string>";
        text << "</array>\n";
    }
    for (const auto& [key, value] : reals)
        text << "<key>" << key << "</key><real>" << value << "</real>\n";
    text << "</dict>\n</plist>\n";
    return text;
}

} // namespace quarzel::test
