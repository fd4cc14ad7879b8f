/*
 * Exercises the static functions of ModulationHelper that add a modulation source, weighted by a
 * per-frame amount, to destination buffers. Most tests build a Route, adjust its list entry
 * (scale, bounds, stepped, note or logarithmic mode), run it once and compare the buffer with
 * values worked out by hand. Others bind the entry to a parameter's per-voice copy, or repeat
 * random settings and check only bounds, finiteness and the absence of allocations. Since
 * processing works in place, a route can be run only once per expected result, and tests that need
 * the start value keep it separately.
 */
#include "ProcessBlock/Modulation/ModulationHelper.h"

#include "AllocationGuard.h"
#include "Parameters/GenericTemplates.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterBufferList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t kFrames = 64;

// Reference conversion from Hz to note numbers, kept apart from the helper under test. 17.31234 is
// 12 / ln 2 and 0.1223122 is 1 / 8.1758 Hz (note 0), so 440 Hz gives 12 x log2(53.82) = 69.
float noteOf(float hz)
{
    return 17.31234f * std::log(hz * 0.1223122f);
}

// One destination with its own buffer at position 1 of a two-entry list ("None" first).
struct Route
{
    ModulationDestinationGroup group;
    std::vector<float> destination;
    std::vector<float> source;
    std::vector<float> amount;
    std::vector<float> scratch;

    // All four buffers get kFrames values, the length run() passes on. The entry stores a raw
    // pointer into destination, so that vector must not be resized afterwards, and a copied Route
    // would still point at the buffer of the first one.
    Route(float start, float sourceValue, float amountValue)
        : destination(kFrames, start), source(kFrames, sourceValue), amount(kFrames, amountValue), scratch(kFrames)
    {
        group.add("None", 1.0f, false, false, 0.0f, 1.0f);
        group.add("Target", 1.0f, false, false, 0.0f, 1.0f);
        entry().buffer = destination.data();
    }

    ModulationDestination& entry() { return group.entries[1]; }

    // Modulates destination in place, so a second call starts from the result of the first. The
    // index defaults to 1, the "Target" entry; other values let a test aim at "None" or outside
    // the list.
    void run(bool bipolarSource = false, float depth = 1.0f, int index = 1)
    {
        ModulationNode node;
        node.destinationIndex = index;
        node.amount = amount.data();
        ModulationHelper::processDestinations(node, kFrames, source.data(), scratch.data(), &group, bipolarSource, depth);
    }
};
} // namespace

// Expected values follow start + source x amount x scale x depth, then the clamp. The first row
// gives 0.2 + 1 x 50 x 0.01 = 0.7. Centring maps the source to 2 x source - 1, but only if both
// entry and source are bipolar: 0 becomes -1 and 0.5 - 25 x 0.01 = 0.25.
TEST(ModulationHelper, LinearDestinationsAddSourceTimesAmountAndClamp)
{
    struct Case
    {
        float start, scale, lower, upper, source, amount, depth;
        bool bipolarEntry, bipolarSource;
        float expected;
    };
    const Case cases[] = {
        // start scale lower upper source amount depth bipolar(entry, source) expected
        { 0.2f, 0.01f, 0.0f, 1.0f, 1.0f, 50.0f, 1.0f, false, false, 0.7f },
        { 0.2f, 0.01f, 0.0f, 1.0f, 0.5f, 50.0f, 1.0f, false, false, 0.45f },
        { 0.2f, 0.01f, 0.0f, 1.0f, 1.0f, 100.0f, 1.0f, false, false, 1.0f },   // clamped to upper
        { 0.2f, 0.01f, 0.0f, 1.0f, 1.0f, -50.0f, 1.0f, false, false, 0.0f },   // clamped to lower
        { 0.2f, 0.01f, 0.0f, 1.0f, 1.0f, 50.0f, 0.5f, false, false, 0.45f },   // depth
        { 0.5f, 0.01f, 0.0f, 1.0f, 0.0f, 25.0f, 1.0f, true, true, 0.25f },     // centred: 0 counts as -1
        { 0.5f, 0.01f, 0.0f, 1.0f, 1.0f, 25.0f, 1.0f, true, true, 0.75f },
        { 0.5f, 0.01f, 0.0f, 1.0f, 0.75f, 40.0f, 1.0f, true, false, 0.8f },    // unipolar source: not centred
        { 0.5f, 0.01f, 0.0f, 1.0f, 0.75f, 40.0f, 1.0f, false, true, 0.8f },    // entry not bipolar: not centred
        { 60.0f, 0.12f, 0.0f, 1000.0f, 1.0f, 100.0f, 1.0f, false, false, 72.0f }, // "Pitch": 12 semitones
        { 5.0f, 0.01f, 0.0f, 1.0f, 0.1f, 10.0f, 1.0f, false, false, 1.0f },   // a used route clamps
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " source " << c.source << " amount " << c.amount);
        Route route(c.start, c.source, c.amount);
        route.entry().scale = c.scale;
        route.entry().lower = c.lower;
        route.entry().upper = c.upper;
        route.entry().bipolar = c.bipolarEntry;
        route.run(c.bipolarSource, c.depth);
        for (float v : route.destination)
            ASSERT_NEAR(v, c.expected, 1e-5);
    }
}

// The start value 5 lies outside the bounds 0 ... 1 on purpose: a clamp that ran by mistake would
// pull it to 1. Comparisons are exact because even a conversion there and back would leave
// rounding errors.
TEST(ModulationHelper, UnusedRoutesLeaveTheBufferUntouched)
{
    // Amount constant 0: no conversion round trip and no clamping, even out of range.
    Route zeroAmount(5.0f, 1.0f, 0.0f);
    zeroAmount.entry().noteValues = true;
    zeroAmount.entry().toNormalised = GenericTemplates::frequenciesToRatio;
    zeroAmount.entry().fromNormalised = GenericTemplates::ratioToFrequencies;
    zeroAmount.run();
    for (float v : zeroAmount.destination)
        ASSERT_EQ(v, 5.0f);

    // Mod wheel constant at 0 on a unipolar route.
    Route wheelAtZero(5.0f, 0.0f, 100.0f);
    // The source is declared bipolar but the entry is not, so 0 has to stay 0. If it were centred
    // to -1, the route would count as used and the buffer would change.
    wheelAtZero.run(true);
    for (float v : wheelAtZero.destination)
        ASSERT_EQ(v, 5.0f);

    // An amount that is 0 only at the start is used.
    Route rising(0.5f, 1.0f, 0.0f);
    rising.entry().scale = 0.01f;
    // Only the last frame has an amount, so a test for "unused" that looked at the first frame
    // alone would skip the route. The last frame becomes 0.5 + 10 x 0.01 = 0.6.
    rising.amount[kFrames - 1] = 10.0f;
    rising.run();
    EXPECT_EQ(rising.destination[0], 0.5f);
    EXPECT_NEAR(rising.destination[kFrames - 1], 0.6f, 1e-6);

    // A destination without buffer and parameter, and positions outside the list, are ignored.
    Route unbound(0.5f, 1.0f, 100.0f);
    unbound.entry().buffer = nullptr;
    // Nothing is compared here: the check is that the call returns without following the null
    // pointer.
    unbound.run();
    Route outside(0.5f, 1.0f, 100.0f);
    // Position 2 is the first one past the two entries. Both calls use the same route, so the loop
    // below covers them together.
    outside.run(false, 1.0f, 2);
    outside.run(false, 1.0f, -1);
    for (float v : outside.destination)
        ASSERT_EQ(v, 0.5f);
}

TEST(ModulationHelper, SteppedDestinationsRoundAndClamp)
{
    struct Case
    {
        float start, added, expected;
    };
    // Values 0 ... 4; the routing adds source x amount x scale.
    const Case cases[] = { { 2.0f, 1.6f, 4.0f }, { 3.0f, 1.6f, 4.0f }, { 2.0f, 0.4f, 2.0f }, { 2.0f, -1.6f, 0.0f },
                           { 0.0f, -3.0f, 0.0f }, { 1.0f, 1.2f, 2.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start << " + " << c.added);
        // Dividing by the scale turns the wanted step into an amount: 1.6 / 0.04 = 40, which the
        // route multiplies back to 1.6. From 2 that makes 3.6, rounded to 4; from 3 it makes 4.6,
        // which ends at the upper bound 4.
        Route route(c.start, 1.0f, c.added / 0.04f);
        route.entry().stepped = true;
        route.entry().scale = 0.04f; // span 4 x 0.01
        route.entry().lower = 0.0f;
        route.entry().upper = 4.0f;
        route.run();
        for (float v : route.destination)
            ASSERT_FLOAT_EQ(v, c.expected);
    }
}

TEST(ModulationHelper, SteppedTableDestinationsMoveByTablePositions)
{
    // A sync-rate style table: the route moves the position, the buffer keeps table values.
    Parameter rates(0, "Rates", 0.0f, 4.0f, 2.0f, UnitInteger, {}, 1.0f);
    rates.valueTable = { 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f };
    struct Case
    {
        float start, positions, expected;
    };
    const Case cases[] = { { 0.125f, 1.6f, 0.5f }, { 0.125f, 1.4f, 0.25f }, { 0.5f, 5.0f, 1.0f }, { 0.25f, -2.0f, 0.0625f },
                           { 0.25f, -9.0f, 0.0625f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start << " + " << c.positions);
        // The value 0.125 sits at position 1; 1 + 1.6 = 2.6 rounds to position 3, which holds 0.5.
        // With 1.4 it is 2.4, so position 2 and 0.25. Moves beyond either end stop at the first or
        // last table value.
        Route route(c.start, 1.0f, c.positions / 0.04f);
        route.entry().stepped = true;
        route.entry().parameter = &rates;
        route.entry().scale = 0.04f;
        // The bounds are table values, not positions, even though the route moves positions.
        route.entry().lower = 0.0625f;
        route.entry().upper = 1.0f;
        route.run();
        for (float v : route.destination)
            ASSERT_FLOAT_EQ(v, c.expected);
    }
}

TEST(ModulationHelper, NoteValuesAreModulatedInTheNormalisedDomainOfTheirPair)
{
    // A cutoff of 20 ... 20000 Hz stored as note numbers, with the musical pair: the amount in percent
    // moves the normalised value by amount / 100, and the buffer comes back as note numbers.
    struct Case
    {
        float startHz, source, amount, expectedHz;
    };
    // 632.455532 Hz is the geometric middle of 20 and 20000 Hz, hence 0.5 normalised. An amount of
    // 10 moves it to 0.6, which is 20 x 1000^0.6, about 1262 Hz; half of -20 moves it to 0.4,
    // about 317 Hz.
    const Case cases[] = {
        { 632.455532f, 1.0f, 10.0f, 20.0f * std::pow(1000.0f, 0.6f) },
        { 632.455532f, 0.5f, -20.0f, 20.0f * std::pow(1000.0f, 0.4f) },
        { 6000.0f, 1.0f, 100.0f, 20000.0f },
        { 6000.0f, 1.0f, -100.0f, 20.0f },
    };
    // The final clamp uses the entry's bounds as they are (20 ... 20000) on the note numbers, so the
    // bottom of the range ends at note 20 (26 Hz); the filter stage raises anything below note 22 anyway.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.startHz << " Hz, " << c.source << " x " << c.amount);
        Route route(noteOf(c.startHz), c.source, c.amount);
        ModulationDestination& e = route.entry();
        e.noteValues = true;
        e.lower = 20.0f;
        e.upper = 20000.0f;
        e.scale = 199.8f; // ignored: the pair's domain uses 0.01
        e.toNormalised = GenericTemplates::frequenciesToRatio;
        e.fromNormalised = GenericTemplates::ratioToFrequencies;
        route.run();
        // 20 Hz is about note 15.5 and is therefore raised to 20 by the lower bound, whereas 20000
        // Hz is only about note 135 and never reaches the upper one.
        for (float v : route.destination)
            ASSERT_NEAR(v, std::max(noteOf(c.expectedHz), 20.0f), 2e-3);
    }
}

TEST(ModulationHelper, LogarithmicDestinationsAreModulatedInNotes)
{
    Route route(440.0f, 1.0f, 100.0f);
    route.entry().logarithmic = true;
    // 100 x 0.12 = 12 semitones, one octave, so 440 Hz doubles to 880 Hz. Added directly in Hz,
    // the same numbers would give 452.
    route.entry().scale = 0.12f;
    route.entry().upper = 20000.0f;
    route.run();
    for (float v : route.destination)
        ASSERT_NEAR(v, 880.0f, 0.05f);

    // Below 0 Hz the log has no answer: the value ends at the lower bound, never NaN.
    Route negative(-5.0f, 1.0f, 10.0f);
    negative.entry().logarithmic = true;
    negative.entry().lower = 20.0f;
    negative.entry().upper = 20000.0f;
    negative.run();
    // NaN compares unequal to everything, so this exact comparison also catches a NaN that slipped
    // past the clamp.
    for (float v : negative.destination)
        ASSERT_EQ(v, 20.0f);
}

TEST(ModulationHelper, BoundDestinationReadsTheVoicesParameterCopy)
{
    // A FilterCutoff-like parameter bound to voice 0: its per-voice copy is modulated, the ramp buffer is not.
    const float saved = ModulationDestination::ratioFactor;
    ModulationDestination::ratioFactor = 0.01f;
    GenericTemplates templates;
    Parameter cutoff(7, "FilterCutoff", templates.cutoff, 6000.0f, 1);
    ParameterBufferList buffers;
    buffers.setModulatedParameters({ ParameterElement { 7, true } }, 1);
    std::vector<float> ramp(kFrames, noteOf(632.455532f));
    buffers.writeAt(7, ramp.data(), true, kFrames);

    Route route(0.0f, 1.0f, 10.0f);
    route.entry().buffer = nullptr;
    route.entry().bindToVoice(&cutoff, &buffers, 0);
    EXPECT_TRUE(route.entry().noteValues);
    // Binding derives the scale from the parameter's range: (20000 - 20) x 0.01 = 199.8.
    EXPECT_NEAR(route.entry().scale, 199.8f, 1e-3);
    route.run();
    ModulationDestination::ratioFactor = saved;

    const float* copy = buffers.getBuffer(0, 7);
    // Were both pointers the same, modulation would write into the ramp itself, so the copy has to
    // be a separate buffer before its contents mean anything.
    ASSERT_NE(copy, ramp.data());
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        ASSERT_NEAR(copy[i], noteOf(20.0f * std::pow(1000.0f, 0.6f)), 2e-3);
        ASSERT_EQ(ramp[i], noteOf(632.455532f));
    }
}

// Both conversions work in place, the second on the output of the first. Twelve notes up or down
// double or halve the 8.1758 Hz of note 0.
TEST(ModulationHelper, ConversionHelpersUseTheNoteScale)
{
    std::vector<float> values = { 0.0f, 69.0f, 12.0f, -12.0f };
    ModulationHelper::notesToHertz(values.data(), values.size());
    EXPECT_NEAR(values[0], 8.1757994f, 1e-5);
    EXPECT_NEAR(values[1], 440.0f, 1e-2);
    EXPECT_NEAR(values[2], 16.351599f, 1e-4);
    EXPECT_NEAR(values[3], 4.0878997f, 1e-5);
    ModulationHelper::hertzToNotes(values.data(), values.size());
    EXPECT_NEAR(values[0], 0.0f, 1e-4);
    EXPECT_NEAR(values[1], 69.0f, 1e-4);
    EXPECT_NEAR(values[3], -12.0f, 1e-4);
}

// The fixed seed makes each failure repeatable, and the trace names its round and kind. All
// vectors get their full size before the loop, so an allocation seen during processing comes from
// the helper.
TEST(ModulationHelper, PropertyResultsStayWithinTheBoundsWithoutAllocating)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Parameter table(0, "Table", 0.0f, 7.0f, 0.0f, UnitInteger, {}, 1.0f);
    table.valueTable = { 1.0f / 64, 1.0f / 32, 1.0f / 16, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f };
    const std::size_t N = 4096;
    ModulationDestinationGroup group;
    group.add("Target", 1.0f, false, false, 0.0f, 1.0f);
    std::vector<float> destination(N), source(N), amount(N), scratch(N);
    for (int round = 0; round < 500; ++round)
    {
        ModulationDestination& e = group.entries[0];
        // Resets the entry to its defaults, otherwise flags, tables or conversion functions of the
        // previous round's kind would leak into this one.
        e = ModulationDestination {};
        e.buffer = destination.data();
        const int kind = static_cast<int>(rng() % 5);
        const std::size_t n = 1 + rng() % N;
        // Forces extremes that random numbers rarely hit: 0 and 1 hold the source at 0 or 1, 2 and
        // 3 hold the amount at -100 or 100. The other input stays random.
        const int ends = static_cast<int>(rng() % 4);
        float start = 0.0f;
        switch (kind)
        {
            case 0: // linear 0..1
                e.scale = 0.01f;
                start = unit(rng);
                break;
            case 1: // stepped integers -2..2
                e.stepped = true;
                e.lower = -2.0f;
                e.upper = 2.0f;
                e.scale = 0.04f;
                start = std::round(4.0f * unit(rng) - 2.0f);
                break;
            case 2: // table
                e.stepped = true;
                e.parameter = &table;
                e.lower = table.valueTable.front();
                e.upper = table.valueTable.back();
                // Seven steps between eight table entries x 0.01, so an amount of 100 can cross
                // the whole table.
                e.scale = 0.07f;
                start = table.valueTable[rng() % 8];
                break;
            case 3: // cutoff in notes with the musical pair
                e.noteValues = true;
                e.lower = 20.0f;
                e.upper = 20000.0f;
                e.toNormalised = GenericTemplates::frequenciesToRatio;
                e.fromNormalised = GenericTemplates::ratioToFrequencies;
                start = noteOf(20.0f + 19980.0f * unit(rng));
                break;
            default: // pitch
                e.scale = 0.12f;
                e.upper = 1000.0f;
                start = 127.0f * unit(rng);
                break;
        }
        e.bipolar = rng() % 2 == 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            destination[i] = start;
            source[i] = ends == 0 ? 0.0f : ends == 1 ? 1.0f : unit(rng);
            amount[i] = ends == 2 ? -100.0f : ends == 3 ? 100.0f : 200.0f * unit(rng) - 100.0f;
        }
        ModulationNode node;
        node.amount = amount.data();
        SCOPED_TRACE(::testing::Message() << "round " << round << " kind " << kind);
        ASSERT_NO_ALLOC(ModulationHelper::processDestinations(node, n, source.data(), scratch.data(), &group, rng() % 2 == 0, 1.0f));
        // Kind 3 has its bounds in Hz but its buffer in notes, so the limits are converted here.
        // The 1e-3 leaves room for rounding in the conversions.
        const float low = kind == 3 ? noteOf(20.0f) - 1e-3f : e.lower;
        const float high = kind == 3 ? noteOf(20000.0f) + 1e-3f : e.upper;
        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE(std::isfinite(destination[i])) << i;
            // Notes stay within the range's note numbers, whatever the clamp to the Hz bounds adds.
            ASSERT_GE(destination[i], std::min(low, start)) << i;
            ASSERT_LE(destination[i], std::max(high, start)) << i;
            if (kind == 1)
            {
                // Holds for skipped routes as well, because the start value of this kind was
                // already rounded.
                ASSERT_EQ(destination[i], std::round(destination[i])) << i;
            }
        }
    }
}

// Checks that hasDestination and processDestinations agree, given the same node and list. A used
// route from 0.5 has to move visibly: 0.5 + 100 x 0.01 = 1.5, clamped to 1.
TEST(ModulationHelper, OnlyRoutesThatSelectABufferHaveADestination)
{
    // Where hasDestination says no, a full-amount route must leave its buffer alone; where it says
    // yes, the same route must move it.
    GenericTemplates templates;
    Parameter level(3, "Level", templates.percentToUnit, 50.0f, 1);
    ParameterBufferList buffers;
    buffers.setModulatedParameters({ParameterElement{3, true}}, 1);
    std::vector<float> ramp(kFrames, 0.5f);
    buffers.writeAt(3, ramp.data(), true, kFrames);

    enum Binding { ownBuffer, unbound, parameterOnly, listOnly, boundToParameter };
    struct Case
    {
        const char* name;
        Binding binding;
        int index;
        bool hasGroup;
        bool expected;
    };
    const Case cases[] = {
        {"own buffer", ownBuffer, 1, true, true},
        {"None", ownBuffer, 0, true, false},
        {"past the end", ownBuffer, 2, true, false},
        {"negative position", ownBuffer, -1, true, false},
        {"no list", ownBuffer, 1, false, false},
        {"bound to nothing", unbound, 1, true, false},
        {"a parameter without buffer list", parameterOnly, 1, true, false},
        {"a buffer list without parameter", listOnly, 1, true, false},
        {"a voice's parameter copy", boundToParameter, 1, true, true},
    };
    // The cases share one buffer list, and only the last, bound to the parameter, is expected to
    // change it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Route route(0.5f, 1.0f, 100.0f);
        route.entry().scale = 0.01f;
        ModulationDestination& e = route.entry();
        if (c.binding != ownBuffer)
            e.buffer = nullptr;
        if (c.binding == parameterOnly)
            e.parameter = &level;
        if (c.binding == listOnly)
            e.buffers = &buffers;
        // Binding sets a scale of its own in place of the 0.01 above, which is why this test asks
        // only whether the value moved, not how far.
        if (c.binding == boundToParameter)
            e.bindToVoice(&level, &buffers, 0);
        ModulationNode node;
        node.destinationIndex = c.index;
        node.amount = route.amount.data();
        ModulationDestinationGroup* group = c.hasGroup ? &route.group : nullptr;
        EXPECT_EQ(ModulationHelper::hasDestination(node, group), c.expected);

        const float* target = c.binding == boundToParameter ? buffers.readBuffer(0, 3) : route.destination.data();
        // Saved as a value, since processing overwrites the buffer behind the pointer.
        const float before = target[kFrames - 1];
        ModulationHelper::processDestinations(node, kFrames, route.source.data(), route.scratch.data(), group, false, 1.0f);
        // Fetched again because the voice's readable buffer may be another one after the run than
        // the ramp seen before it.
        target = c.binding == boundToParameter ? buffers.readBuffer(0, 3) : route.destination.data();
        EXPECT_EQ(target[kFrames - 1] != before, c.expected);
    }
}
