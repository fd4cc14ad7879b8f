#pragma once

// The preset browser over a real preset library (the factory archive and a user folder in a
// private Documents folder), inside a frame that takes mouse and key events through the
// framework, with a delegate that records every report and, when asked, relays it to the
// library the way the header does.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Preset/PresetTestSupport.h"
#include "ControlsTestSupport.h"
#include "../Editor/EditorHarness.h"
#include "PresetData.h"
#include "UI/Overlays/Browser/PresetBrowser.h"

namespace quarzel::browser_test
{

using ui_test::Mouse;
using ui_test::TestFrame;

inline const std::vector<juce::String> designCategories = {"Arpeggiator", "Bass", "Drum", "Experimental",
                                                           "Fxs",         "Lead", "Mpe"};

// The area the editor gives its overlays at 1200 x 540: between the header and the keyboard.
inline constexpr int browserWidth = 1200;
inline constexpr int browserHeight = 412;

inline juce::String joined(const std::vector<juce::String>& list)
{
    juce::StringArray parts;
    for (const auto& s : list)
        parts.add(s);
    return parts.joinIntoString(",");
}

class RecordingBrowserDelegate : public PresetBrowserDelegate
{
public:
    void onPresetDirectorySelected(PresetDirectory* folder) override
    {
        calls.push_back("folder " + folder->name);
        if (relay)
        {
            manager->selectedDirectory = folder;
            refresh();
        }
    }
    void onPresetSelected(Preset* preset) override
    {
        calls.push_back("preset " + preset->name);
        if (relay)
        {
            manager->setPreset(preset);
            browser->setSelectedPreset(manager->selectedPreset);
        }
    }
    void onSavePreset() override
    {
        calls.push_back("save");
        if (relay && manager->currentPreset != nullptr && manager->currentPreset->isUser())
        {
            manager->savePresetAs(manager->currentPreset->name, manager->currentPreset->categories);
            refresh();
        }
    }
    void onSavePresetAs(juce::String name, std::vector<juce::String> categories) override
    {
        calls.push_back("save as " + name + " [" + joined(categories) + "]");
        if (relay && manager->savePresetAs(name, categories))
        {
            const juce::File written(manager->createPresetFile(name));
            for (auto* p : manager->presets)
                if (p->isUser() && juce::File(p->filePath) == written)
                    manager->setPreset(p);
            refresh();
        }
    }
    void onDeletePreset() override
    {
        calls.push_back("delete");
        if (relay)
        {
            manager->deletePreset(manager->currentPreset);
            refresh();
        }
    }
    void onSelectedCategoriesChanged(std::vector<juce::String> categories) override
    {
        calls.push_back("categories [" + joined(categories) + "]");
        if (relay)
        {
            manager->selectedCategories = categories;
            refresh();
        }
    }
    void onSearchStringChanged(juce::String text) override
    {
        calls.push_back("search " + text);
        if (relay)
        {
            manager->searchText = text;
            refresh();
        }
    }
    void onPresetFav(Preset* preset) override
    {
        calls.push_back("fav " + preset->name + (preset->isFavorite ? " on" : " off"));
        if (relay)
        {
            manager->saveFavoritePresets();
            refresh();
        }
    }

    void refresh()
    {
        browser->setPresets(manager->filterPresets());
        if (manager->selectedPreset != nullptr)
            browser->setSelectedPreset(manager->selectedPreset);
    }

    std::vector<juce::String> calls;
    bool relay = false;
    PresetManager* manager = nullptr;
    PresetBrowser* browser = nullptr;
};

class BrowserFixture : public ::testing::Test
{
protected:
    ~BrowserFixture() override
    {
        if (browser != nullptr)
            frame.removeChildComponent(browser.get());
    }

    // The library over the factory archive; user preset files are written before.
    void startLibrary()
    {
        manager = std::make_unique<PresetManager>(
            "kvprs", PresetManager::PresetsBinData{PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize},
            "Electricity", new PresetParser());
        library.manager = manager.get();
        // The categories come from a background scan, here without its rests.
        manager->scanPause = {};
        manager->init(&library, nullptr, library.defaults);
        for (auto& task : manager->scanTasks)
            task.wait();
    }

    // A browser shown in the frame, handed the library's folders and list as the header does.
    void open(bool packPanel = true, std::vector<juce::String> categories = designCategories)
    {
        if (manager == nullptr)
            startLibrary();
        browser = std::make_unique<PresetBrowser>(categories, packPanel);
        browser->setDelegate(&recorder);
        browser->setPresetsLock(&manager->presetsLock);
        recorder.manager = manager.get();
        recorder.browser = browser.get();
        frame.hold(*browser, {0, 0, browserWidth, browserHeight});
        frame.enableMouse();
        browser->setVisible(false);
        browser->setDirectories(manager->directories);
        browser->setPresets(manager->filterPresets());
        browser->setSelectedPreset(manager->selectedPreset);
        browser->setVisible(true);
        recorder.calls.clear();
    }

    // The reports that start with `prefix`, in order.
    std::vector<juce::String> reports(const juce::String& prefix) const
    {
        std::vector<juce::String> found;
        for (const auto& call : recorder.calls)
            if (call.startsWith(prefix))
                found.push_back(call);
        return found;
    }

    void userPreset(const juce::String& name, const std::vector<juce::String>& categories = {})
    {
        test::writeFile(folders.presetFolder().getChildFile(name + ".kvprs"),
                        test::presetText({{"Volume", "0.5"}}, categories));
    }

    Preset* find(const juce::String& name, bool user = false)
    {
        for (auto* p : manager->presets)
            if (p->name == name && p->isUser() == user)
                return p;
        return nullptr;
    }
    PresetDirectory* folder(const juce::String& name)
    {
        for (auto* f : manager->directories)
            if (f->name == name)
                return f;
        return nullptr;
    }

    // Clicks the centre of a row of a list (scrolled into view first).
    void clickRow(juce::ListBox& list, int row)
    {
        list.scrollToEnsureRowIsOnscreen(row);
        auto area = list.getRowPosition(row, true);
        mouse.click(list, area.getCentre().toFloat());
    }
    void click(juce::Component& c) { mouse.click(c, c.getLocalBounds().getCentre().toFloat()); }

    // A key press delivered through the peer to the focused component.
    void press(const juce::KeyPress& key)
    {
        ASSERT_NE(frame.getPeer(), nullptr);
        frame.getPeer()->handleKeyPress(key);
        ui_test::pumpMessages();
    }

    // The preset shown in a row of the preset list.
    Preset* presetAt(int row)
    {
        if (row < 0 || row >= browser->presetsModel->getNumRows())
            return nullptr;
        return static_cast<Preset*>(browser->presetsModel->elements[static_cast<size_t>(row)]);
    }

    test::TemporaryDocuments folders;
    test::TestDelegate library;
    std::unique_ptr<PresetManager> manager;
    TestFrame frame;
    Mouse mouse{frame};
    RecordingBrowserDelegate recorder;
    std::unique_ptr<PresetBrowser> browser;
};

} // namespace quarzel::browser_test
