#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModulationDestinations.h"
#include "ParameterTemplates.h"

namespace
{
struct BaseRow
{
    const char* name;
    float scale;
    float upper;
};

const BaseRow kBase[] = {
    {"None", 1, 1},          {"Volume", 1, 1},           {"Pitch", 0.12f, 1000},     {"VibratoAmount", 1, 1},
    {"UnisonDetune", 1, 1},  {"Osc1SquareGain", 1, 1},   {"Osc1TriangleGain", 1, 1}, {"Osc1SawtoothGain", 1, 1},
    {"Osc1NoiseGain", 1, 1}, {"Osc1PulseWidth", 1, 1},   {"Osc1Octave", 1, 1},       {"Osc1Fine", 1, 1},
    {"Osc2Waveform", 1, 1},  {"Osc2Gain", 1, 1},         {"Osc2Octave", 1, 1},       {"Osc2Fine", 1, 1},
    {"FmWaveform", 1, 1},    {"FmAmount", 1, 1},         {"FmOctave", 1, 1},         {"PreFilterDrive", 1, 1},
    {"FilterCutoff", 1, 1},  {"FilterResonance", 1, 1},
};

void expectBase(const ModulationDestinationGroup& g)
{
    ASSERT_GE(g.entries.size(), 22u);
    for (std::size_t i = 0; i < 22; ++i)
    {
        SCOPED_TRACE(kBase[i].name);
        const ModulationDestination& d = g.entries[i];
        EXPECT_EQ(d.name, kBase[i].name);
        EXPECT_FLOAT_EQ(d.scale, kBase[i].scale);
        EXPECT_EQ(d.lower, 0.0f);
        EXPECT_EQ(d.upper, kBase[i].upper);
        EXPECT_FALSE(d.logarithmic);
        EXPECT_FALSE(d.bipolar);
        EXPECT_EQ(d.parameter, nullptr);
        EXPECT_EQ(d.buffer, nullptr);
    }
}

TEST(BaseDestinations, TwentyTwoEntries)
{
    const BaseDestinations base;
    EXPECT_EQ(base.entries.size(), 22u);
    expectBase(base);
    EXPECT_EQ(base.pitchScale, 0.12f);
    EXPECT_EQ(base.gainScale, 1.0f);
    EXPECT_EQ(base.positionOf("None"), 0);
    EXPECT_EQ(base.positionOf("Pitch"), 2);
    EXPECT_EQ(base.positionOf("VibratoAmount"), 3);
    EXPECT_EQ(base.positionOf("FilterCutoff"), 20);
    EXPECT_EQ(base.positionOf("LfoAmount1"), 0);
}

TEST(ModulationDestinations, KindsAddTheLfoParameters)
{
    const char* extra[] = {"LfoSyncRate", "LfoFreeRate", "LfoAmount1", "LfoAmount2"};
    for (EModulator kind : {ModulatorEnvelope, ModulatorController})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        const ModulationDestinations list(kind);
        ASSERT_EQ(list.entries.size(), 26u);
        expectBase(list);
        for (std::size_t i = 0; i < 4; ++i)
        {
            const ModulationDestination& d = list.entries[22 + i];
            EXPECT_EQ(d.name, extra[i]);
            EXPECT_EQ(d.scale, 1.0f);
            EXPECT_EQ(d.lower, 0.0f);
            EXPECT_EQ(d.upper, 1.0f);
        }
    }

    const ModulationDestinations lfo(ModulatorLfo);
    EXPECT_EQ(lfo.entries.size(), 22u);
    expectBase(lfo);
}

TEST(ModulationDestinations, SharedInstancesAreMadeOnceByKind)
{
    ModulationDestinationGroup* base = ModulationDestinations::getInstance(ModulatorLfo);
    ModulationDestinationGroup* envelope = ModulationDestinations::getInstance(ModulatorEnvelope);
    ModulationDestinationGroup* controllers = ModulationDestinations::getInstance(ModulatorController);
    EXPECT_EQ(ModulationDestinations::getInstance(ModulatorLfo), base);
    EXPECT_EQ(ModulationDestinations::getInstance(ModulatorEnvelope), envelope);
    EXPECT_NE(envelope, controllers);
    ASSERT_EQ(ModulationDestinations::instances.size(), 3u);
    EXPECT_EQ(ModulationDestinations::instances[0], base);
    EXPECT_EQ(ModulationDestinations::instances[2], controllers);
    EXPECT_NE(dynamic_cast<BaseDestinations*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<ModulationDestinations*>(base), nullptr);
    EXPECT_EQ(base->entries.size(), 22u);
    EXPECT_EQ(envelope->entries.size(), 26u);
    EXPECT_EQ(controllers->entries.size(), 26u);

    // The separate base list for default look-ups.
    BaseDestinations* lookup = BaseDestinations::getInstance();
    EXPECT_EQ(BaseDestinations::getInstance(), lookup);
    EXPECT_NE(static_cast<ModulationDestinationGroup*>(lookup), base);
    EXPECT_EQ(lookup->entries.size(), 22u);
}

TEST(ProductTextFunctions, ThreeTargets)
{
    const char* texts[] = {"Osc 1 & 2", "Osc 1", "Osc 2"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(unisonTargetIndexToString(i), texts[i]);
        EXPECT_EQ(fmDestinationIndexToString(i), texts[i]);
    }
    // Outside the list: the nearest end.
    EXPECT_EQ(unisonTargetIndexToString(-1), "Osc 1 & 2");
    EXPECT_EQ(fmDestinationIndexToString(3), "Osc 2");
}
} // namespace
