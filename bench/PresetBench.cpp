// Start-up of the preset library: index a full-size factory archive (389 presets in 11
// packs, categories and pack pictures included), read N user presets, sort, load the default
// preset. Second argument: 0 the synthetic archive (large grainy pictures), 1 the factory
// library the plug-in ships. The background category scan starts at the end and runs on its own thread; it is
// stopped outside the timed region.
// Favourites: re-reading a favourites text of N lines in the library, and a processor instance
// made, ticked once and closed over a settings file holding N favourites.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KivoDSPKernel.h"
#include "KivoParameterList.h"
#include "KivoProcessor.h"
#include "Processors/AppProperties.h"
#include "Preset/PresetManager.h"
#include "Preset/ResourcesManager.h"
#include "PresetData.h"
#include "PresetTestData.h"

namespace
{
juce::ValueTree defaultState(ParameterList& parameters)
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

class BenchDelegate : public PresetManagerDelegate
{
public:
    void replaceTreeState(juce::ValueTree newState) override { state = newState; }
    void saveFavoritePresets(juce::String text) override { favorites = text; }
    void retrieveFavoritePresets() override
    {
        if (favorites.isNotEmpty() && manager != nullptr)
            manager->retrieveFavoritePresets(favorites);
    }
    ParameterList* getParameters() override { return &parameters; }
    juce::ValueTree getCurrentTreeState() override { return state.createCopy(); }

    KivoParameterList parameters;
    juce::ValueTree defaults = defaultState(parameters);
    juce::ValueTree state = defaults.createCopy();
    juce::String favorites = "VARNIK FACTORY/ELECTRICITY\nUSER/USER PRESET 001\n";
    PresetManager* manager = nullptr;
};

// A private Documents folder holding `count` user presets in the writer's layout.
struct UserFolder
{
    explicit UserFolder(int count)
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("quarzel-preset-bench", "", false);
        ResourcesManager::setBaseDirectories(root.getChildFile("Documents"), root.getChildFile("Library"));
        const auto folder = ResourcesManager::getUserDirectory("Presets");
        BenchDelegate delegate;
        PresetParser parser;
        const auto document = parser.presetFromValueTree(delegate.defaults, &delegate.parameters, {"bass", "lead"});
        for (int i = 0; i < count; ++i)
            document->writeTo(folder.getChildFile("User Preset " + juce::String(i).paddedLeft('0', 3) + ".kvprs"));
    }
    ~UserFolder()
    {
        ResourcesManager::setBaseDirectories({}, {});
        root.deleteRecursively();
    }
    juce::File root;
};

PresetManager::PresetsBinData archive(long which)
{
    if (which == 1)
        return {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize};
    return {PresetTestData::SyntheticFactory_zip, PresetTestData::SyntheticFactory_zipSize};
}

void BM_PresetLibraryStartUp(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const int userPresets = static_cast<int>(state.range(0));
    const auto factory = archive(state.range(1));
    UserFolder folder(userPresets);
    size_t presets = 0;

    for (auto _ : state)
    {
        BenchDelegate delegate;
        auto manager = std::make_unique<PresetManager>("kvprs", factory, "Electricity", new PresetParser());
        delegate.manager = manager.get();
        manager->init(&delegate, nullptr, delegate.defaults);
        presets = manager->presets.size();
        benchmark::DoNotOptimize(manager->currentPreset);

        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["presets"] = static_cast<double>(presets);
}
BENCHMARK(BM_PresetLibraryStartUp)
    ->ArgsProduct({{0, 50, 200}, {0, 1}})
    ->ArgNames({"user", "factory"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PresetLoad(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    UserFolder folder(0);
    BenchDelegate delegate;
    PresetManager manager("kvprs", archive(1), "Electricity", new PresetParser());
    delegate.manager = &manager;
    manager.init(&delegate, nullptr, delegate.defaults);
    Preset* a = manager.presets[1];
    Preset* b = manager.presets[2];
    for (auto _ : state)
    {
        manager.setPreset(a);
        manager.setPreset(b);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PresetLoad)->Unit(benchmark::kMicrosecond);

// A favourites text of `count` lines: every factory preset of the shipped library once, the
// rest presets of packs that are not installed.
juce::String favouritesText(PresetManager& manager, int count)
{
    juce::StringArray lines;
    for (auto* preset : manager.presets)
        if (lines.size() < count && preset->directory != nullptr)
            lines.add(preset->directory->name + "/" + preset->name);
    for (int i = lines.size(); i < count; ++i)
        lines.add("PACK " + juce::String(i % 97) + "/PRESET " + juce::String(i));
    return lines.joinIntoString("\n") + "\n";
}

void BM_FavouritesRetrieve(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    UserFolder folder(0);
    BenchDelegate delegate;
    PresetManager manager("kvprs", archive(1), "Electricity", new PresetParser());
    delegate.manager = &manager;
    manager.init(&delegate, nullptr, delegate.defaults);
    const auto text = favouritesText(manager, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        manager.retrieveFavoritePresets(text);
        manager.saveFavoritePresets();
        benchmark::DoNotOptimize(delegate.favorites);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FavouritesRetrieve)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A private home for the settings file and the preset folders, restored when it goes.
struct BenchHome
{
    BenchHome()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("quarzel-favourites-bench", "", false);
        root.getChildFile("Documents").createDirectory();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "QUARZEL_DISABLE_WEB_FETCH"})
        {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CONFIG_HOME", root.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", root.getChildFile("Documents").getFullPathName().toRawUTF8(), 1);
        ::setenv("QUARZEL_DISABLE_WEB_FETCH", "1", 1);
        ResourcesManager::setBaseDirectories(root.getChildFile("Documents"), root.getChildFile("Library"));
    }
    ~BenchHome()
    {
        ResourcesManager::setBaseDirectories({}, {});
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        root.deleteRecursively();
    }
    juce::File root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A settings file holding N favourites in a private home; the framework stays up for good (a
// processor's framework objects must not be torn down by exit handlers in whatever order
// those run).
struct FavouritesSettings
{
    explicit FavouritesSettings(int count)
    {
        [[maybe_unused]] static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        BenchDelegate delegate;
        PresetManager manager("kvprs", archive(1), "Electricity", new PresetParser());
        delegate.manager = &manager;
        manager.init(&delegate, nullptr, delegate.defaults);
        text = favouritesText(manager, count);
    }
    // Writes the file anew, as the last instance left it.
    void write() const
    {
        AppProperties::getSettingsFile().deleteFile();
        AppProperties().saveFavoritePresets(text);
    }
    BenchHome home;
    juce::String text;
};

std::unique_ptr<KivoProcessor> makeProcessor()
{
    return std::unique_ptr<KivoProcessor>(KivoProcessor::create(createKivoDSPKernel(), archive(1), {}));
}

// An instance of the plug-in over N favourites: made, its first timer tick (the deferred
// re-sort, which re-reads the favourites), closed (it saves them).
void BM_FavouritesInstance(benchmark::State& state)
{
    FavouritesSettings settings(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        settings.write();
        state.ResumeTiming();

        auto processor = makeProcessor();
        processor->timerCallback();
        processor.reset();
    }
    state.counters["file_bytes"] = static_cast<double>(AppProperties::getSettingsFile().getSize());
}
BENCHMARK(BM_FavouritesInstance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first timer tick alone: what the message thread spends on the deferred re-sort.
void BM_FavouritesFirstTick(benchmark::State& state)
{
    FavouritesSettings settings(static_cast<int>(state.range(0)));
    settings.write();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = makeProcessor();
        state.ResumeTiming();

        processor->timerCallback();

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FavouritesFirstTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
