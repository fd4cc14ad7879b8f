// Start-up of the preset library: index a full-size factory archive (389 presets in 11
// packs, categories and pack pictures included), read N user presets, sort, load the default
// preset. Second argument: 0 the synthetic archive (large grainy pictures), 1 the factory
// library the plug-in ships. The background category scan starts at the end and runs on its own thread; it is
// stopped outside the timed region.

#include <memory>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KivoParameterList.h"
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
} // namespace
