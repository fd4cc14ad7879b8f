#include "ProcessBlock/Sync/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
MusicalContextStruct contextAt(double tempo, double ppq)
{
    MusicalContextStruct context;
    context.tempo = tempo;
    context.ppqPosition = ppq;
    return context;
}

TransportStateStruct transport(bool playing)
{
    TransportStateStruct state;
    state.isPlaying = playing;
    return state;
}

// Renders `total` samples as a host would: blocks of `block` frames, each starting with the position
// the host reports for its first sample. Returns the sample positions of the triggers.
std::vector<int64_t> renderSync(Clock& clock, double tempo, int64_t total, int64_t block, bool playing = true)
{
    std::vector<float> out(4096);
    std::vector<int64_t> triggers;
    const double quartersPerSample = tempo / 60.0 / clock.sampleRate;
    for (int64_t start = 0; start < total; start += block)
    {
        const auto n = static_cast<unsigned long>(std::min(block, total - start));
        clock.updateContext(contextAt(tempo, static_cast<double>(start) * quartersPerSample), transport(playing));
        clock.process(out.data(), n, 0, nullptr);
        for (unsigned long i = 0; i < n; ++i)
        {
            EXPECT_TRUE(out[i] == 0.0f || out[i] == 1.0f);
            if (out[i] > 0.0f)
                triggers.push_back(start + static_cast<int64_t>(i));
        }
    }
    return triggers;
}

std::vector<int64_t> renderFree(Clock& clock, int64_t total, int64_t block, const float* reset = nullptr)
{
    std::vector<float> out(4096);
    std::vector<int64_t> triggers;
    for (int64_t start = 0; start < total; start += block)
    {
        const auto n = static_cast<unsigned long>(std::min(block, total - start));
        clock.process(out.data(), n, 0, reset != nullptr ? reset + start : nullptr);
        for (unsigned long i = 0; i < n; ++i)
            if (out[i] > 0.0f)
                triggers.push_back(start + static_cast<int64_t>(i));
    }
    return triggers;
}

std::vector<int64_t> gaps(const std::vector<int64_t>& positions)
{
    std::vector<int64_t> result;
    for (std::size_t i = 1; i < positions.size(); ++i)
        result.push_back(positions[i] - positions[i - 1]);
    return result;
}
} // namespace

TEST(ClockTest, StartsWithItsDefaults)
{
    const Clock clock;
    EXPECT_TRUE(clock.sync);
    EXPECT_EQ(clock.swing, 0.0);
    EXPECT_EQ(clock.chance, 100.0);
    EXPECT_EQ(clock.stepsPerBeat, 4.0);
    EXPECT_EQ(clock.ticksPerQuarter, 96);
    EXPECT_EQ(clock.periodMs, 250.0f);
    EXPECT_EQ(clock.lastTick, -1);
    EXPECT_EQ(clock.sampleRate, 44100.0);
}

// 120 BPM at 48 kHz: a step every 24 ticks, 6000 samples; each lands on the sample whose end reaches it.
TEST(ClockTest, SyncStepsFollowTheHostGrid)
{
    for (int64_t block : {64, 1000, 4096})
    {
        SCOPED_TRACE(block);
        Clock clock;
        clock.init(1, 48000.0);
        const auto triggers = renderSync(clock, 120.0, 48000, block);
        ASSERT_EQ(triggers.size(), 9u);
        EXPECT_EQ(triggers[0], 0);
        for (std::size_t k = 1; k < triggers.size(); ++k)
            EXPECT_NEAR(static_cast<double>(triggers[k]), 6000.0 * static_cast<double>(k) - 1.0, 1.0) << k;
    }
}

TEST(ClockTest, SwingDelaysTheOddSteps)
{
    struct Case
    {
        double swing;
        double oddDelay; // samples after the grid
    };
    for (const Case& c : {Case{0.0, 0.0}, Case{0.5, 3000.0}, Case{0.25, 1500.0}})
    {
        SCOPED_TRACE(c.swing);
        Clock clock;
        clock.init(1, 48000.0);
        clock.swing = c.swing;
        const auto triggers = renderSync(clock, 120.0, 48000, 512);
        ASSERT_EQ(triggers.size(), 9u);
        for (std::size_t k = 1; k < triggers.size(); ++k)
        {
            const double grid = 6000.0 * static_cast<double>(k);
            const double expected = (k % 2 == 1) ? grid + c.oddDelay : grid - 1.0;
            EXPECT_NEAR(static_cast<double>(triggers[k]), expected, 2.0) << k;
        }
    }
}

TEST(ClockTest, StoppedTransportFiresNothingAndDropsAPendingStep)
{
    Clock clock;
    clock.init(1, 48000.0);
    EXPECT_TRUE(renderSync(clock, 120.0, 48000, 512, false).empty());

    // A step waiting for its swing window when the transport stops is forgotten.
    clock.swing = 0.9;
    std::vector<float> out(4096);
    clock.updateContext(contextAt(120.0, 0.2), transport(true));
    clock.process(out.data(), 1500, 0, nullptr); // crosses tick 24 (position 0.25), odd step: waits
    EXPECT_TRUE(clock.pendingTick);
    clock.updateContext(contextAt(120.0, 0.3), transport(false));
    EXPECT_FALSE(clock.pendingTick);
}

TEST(ClockTest, TransportStartForgetsTheLastTick)
{
    Clock clock;
    clock.init(1, 48000.0);
    renderSync(clock, 120.0, 3000, 512);
    EXPECT_GE(clock.lastTick, 0);
    clock.updateContext(contextAt(120.0, 0.0), transport(false));
    clock.updateContext(contextAt(120.0, 0.0), transport(true));
    EXPECT_EQ(clock.lastTick, -1);

    // Restarting at the same position plays its first step again.
    std::vector<float> out(16);
    clock.process(out.data(), 16, 0, nullptr);
    EXPECT_EQ(out[0], 1.0f);
}

// A render call at offset 200 of a host block counts from the position at that offset: splitting a
// host block into two calls places the triggers where one call would, swing window included.
TEST(ClockTest, OffsetPlacesTheCallWithinTheHostBlock)
{
    const auto render = [](std::vector<unsigned long> splits) {
        Clock clock;
        clock.init(1, 48000.0);
        clock.swing = 0.5;
        std::vector<float> out(4096);
        std::vector<int64_t> triggers;
        const double quartersPerSample = 120.0 / 60.0 / 48000.0;
        for (int64_t hostStart = 0; hostStart < 4096 * 6; hostStart += 4096)
        {
            unsigned long offset = 0;
            for (unsigned long length : splits)
            {
                clock.updateContext(contextAt(120.0, static_cast<double>(hostStart) * quartersPerSample),
                                    transport(true));
                clock.process(out.data(), length, offset, nullptr);
                for (unsigned long i = 0; i < length; ++i)
                    if (out[i] > 0.0f)
                        triggers.push_back(hostStart + static_cast<int64_t>(offset + i));
                offset += length;
            }
        }
        return triggers;
    };
    const auto whole = render({4096});
    const auto split = render({200, 3896});
    ASSERT_EQ(whole.size(), 5u);
    ASSERT_EQ(split.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k)
        EXPECT_NEAR(static_cast<double>(split[k]), static_cast<double>(whole[k]), 1.0) << k;
}

TEST(ClockTest, FreeStepsAlternateWithSwing)
{
    Clock clock;
    clock.init(1, 48000.0);
    clock.sync = false;
    clock.periodMs = 250.0f;
    clock.swing = 0.2;
    const auto triggers = renderFree(clock, 48000 * 2, 333);
    ASSERT_GE(triggers.size(), 5u);
    EXPECT_EQ(triggers[0], 0);
    const auto steps = gaps(triggers);
    for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(steps[k], k % 2 == 0 ? 14400 : 9600) << k;
}

TEST(ClockTest, FreeStepLengthFollowsThePeriod)
{
    // 125 ms at 44.1 kHz is 5512.5 samples: every step is 5512.
    Clock clock;
    clock.sync = false;
    clock.periodMs = 125.0f;
    const auto steps = gaps(renderFree(clock, 44100, 4096));
    ASSERT_EQ(steps.size(), 8u);
    for (auto step : steps)
        EXPECT_EQ(step, 5512);
}

// Between steps the free clock only counts: long calls give exactly the triggers, counter and swing
// phase of calls one sample long, across period and swing changes and a counter reset.
TEST(ClockTest, FreeStepsDoNotDependOnTheCallLength)
{
    struct Case
    {
        float periodMs;
        double swing;
    };
    const Case cases[] = {{250.0f, 0.0}, {125.0f, 0.2}, {3.0f, -0.4}, {0.01f, 0.0}, {40.0f, 1.0}, {40.0f, -1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.periodMs << " ms, swing " << c.swing);
        auto run = [&](int64_t block) {
            Clock clock;
            clock.init(1, 44100.0);
            clock.sync = false;
            clock.periodMs = c.periodMs;
            clock.swing = c.swing;
            auto triggers = renderFree(clock, 30000, block);
            clock.periodMs = c.periodMs * 0.37f;
            clock.counter = 0;
            for (int64_t t : renderFree(clock, 20000, block))
                triggers.push_back(30000 + t);
            return std::vector<int64_t>{clock.counter, clock.swingPhase ? 1 : 0, static_cast<int64_t>(triggers.size()),
                                        triggers.empty() ? -1 : triggers.back(), triggers.size() > 1 ? triggers[1] : -1};
        };
        const auto reference = run(1);
        for (int64_t block : {7, 512, 4096})
            EXPECT_EQ(run(block), reference) << block;
    }
}

TEST(ClockTest, ResetRestartsTheFreeStep)
{
    Clock clock;
    clock.init(1, 1000.0);
    clock.sync = false;
    clock.periodMs = 100.0f; // 100 samples
    std::vector<float> reset(400, 0.0f);
    reset[130] = 1.0f;
    const auto triggers = renderFree(clock, 400, 64, reset.data());
    EXPECT_EQ(triggers, (std::vector<int64_t>{0, 100, 130, 230, 330}));
}

TEST(ClockTest, ChanceDecidesEachStep)
{
    struct Case
    {
        double chance;
        int minimum;
        int maximum;
    };
    // 2000 steps each; bounds far outside any plausible draw.
    for (const Case& c : {Case{100.0, 2000, 2000}, Case{50.0, 800, 1200}, Case{0.0, 0, 20}})
    {
        SCOPED_TRACE(c.chance);
        Clock clock;
        clock.init(1, 1000.0);
        clock.sync = false;
        clock.periodMs = 10.0f; // 10 samples
        clock.chance = c.chance;
        const auto fired = static_cast<int>(renderFree(clock, 20000, 4096).size());
        EXPECT_GE(fired, c.minimum);
        EXPECT_LE(fired, c.maximum);
    }
}

// Timing values that cannot time a step leave the clock on its last usable timing: no NaN, no
// division by zero, the same step spacing as before.
TEST(ClockTest, UnusableTimingKeepsTheLastUsableOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (double badTempo : {0.0, -120.0, nan, inf})
    {
        SCOPED_TRACE(badTempo);
        Clock clock;
        clock.init(1, 48000.0);
        auto triggers = renderSync(clock, 120.0, 11000, 500); // settles on 120 BPM
        ASSERT_EQ(triggers.size(), 2u);

        std::vector<float> out(4096);
        std::vector<int64_t> later;
        for (int64_t start = 11000; start < 48000; start += 500)
        {
            clock.updateContext(contextAt(badTempo, nan), transport(true));
            clock.process(out.data(), 500, 0, nullptr);
            for (int i = 0; i < 500; ++i)
            {
                ASSERT_TRUE(out[i] == 0.0f || out[i] == 1.0f);
                if (out[i] > 0.0f)
                    later.push_back(start + i);
            }
        }
        // Counting on from its own position at 120 BPM: a step every 6000 samples.
        ASSERT_EQ(later.size(), 7u);
        EXPECT_NEAR(static_cast<double>(later[0]), 11999.0, 1.0);
        for (auto step : gaps(later))
            EXPECT_NEAR(static_cast<double>(step), 6000.0, 1.0);
    }

    for (double badSteps : {0.0, -4.0, nan})
    {
        SCOPED_TRACE(badSteps);
        Clock clock;
        clock.init(1, 48000.0);
        renderSync(clock, 120.0, 6000, 512);
        clock.stepsPerBeat = badSteps;
        const auto triggers = renderSync(clock, 120.0, 48000, 512);
        EXPECT_EQ(triggers.size(), 9u);
    }

    // Far too many steps per beat: at least one tick and one sample per step.
    {
        Clock clock;
        clock.init(1, 48000.0);
        clock.stepsPerBeat = 1.0e6;
        const auto triggers = renderSync(clock, 120.0, 1000, 100);
        EXPECT_FALSE(triggers.empty());
    }

    for (float badPeriod : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(badPeriod);
        Clock clock;
        clock.init(1, 1000.0);
        clock.sync = false;
        clock.periodMs = 100.0f;
        renderFree(clock, 50, 50);
        clock.periodMs = badPeriod;
        const auto steps = gaps(renderFree(clock, 1000, 64));
        ASSERT_FALSE(steps.empty());
        for (auto step : steps)
            EXPECT_EQ(step, 100);
    }
}

// A key that arrives up to 5 ms after a grid step (which lands on the frame whose end reaches the
// grid point, so often one frame before a key placed on it) still counts as on that step: the next
// call fires at its first frame. Later keys wait for the next step. Keys at several distances
// after the step at 6000 (48 kHz, 120 BPM, sixteenths), whatever the calls before were.
TEST(ClockTest, AStepJustPassedCatchesTheKey)
{
    struct Case
    {
        int64_t afterStep; // frames from the step to the key
        bool caught;
    };
    const Case cases[] = {{1, true}, {100, true}, {240, true}, {241, false}, {2000, false}};
    for (const Case& c : cases)
        for (int64_t block : {1, 64, 1000})
        {
            // Where the second step lands with these blocks (frame 5999 or 6000, as the rounding of
            // the reported positions falls).
            Clock probe;
            probe.init(1, 48000.0);
            const auto steps = renderSync(probe, 120.0, 6100, block);
            ASSERT_EQ(steps.size(), 2u);
            const int64_t stepFrame = steps[1];
            const int64_t keyFrame = stepFrame + c.afterStep;
            SCOPED_TRACE(testing::Message() << "key " << c.afterStep << " frame(s) after the step, blocks of " << block);
            Clock clock;
            clock.init(1, 48000.0);
            // Up to the key, in host blocks (a key starts a call of its own).
            const auto before = renderSync(clock, 120.0, keyFrame, block);
            ASSERT_FALSE(before.empty());
            EXPECT_EQ(before.back(), stepFrame);
            EXPECT_EQ(clock.stepJustPassed(), c.caught);
            if (clock.stepJustPassed())
                clock.catchStep();
            std::vector<float> out(64);
            clock.updateContext(contextAt(120.0, static_cast<double>(keyFrame) * 2.0 / 48000.0), transport(true));
            clock.process(out.data(), out.size(), 0, nullptr);
            EXPECT_EQ(out[0], c.caught ? 1.0f : 0.0f);
            for (std::size_t i = 1; i < out.size(); ++i)
                EXPECT_EQ(out[i], 0.0f) << i;
        }

    // Free-running and stopped clocks catch nothing.
    Clock free;
    free.init(1, 48000.0);
    free.sync = false;
    renderFree(free, 100, 100);
    EXPECT_FALSE(free.stepJustPassed());
    Clock stopped;
    stopped.init(1, 48000.0);
    renderSync(stopped, 120.0, 6100, 100, false);
    EXPECT_FALSE(stopped.stepJustPassed());
}

namespace
{
// One stretch of a render: from `frame` on, the host reports `ppq` there (the song jumps when it
// differs from where the song had got to), the transport runs or not, and the step length is the one
// given; `keep` tells the clock first that a new rate follows.
struct Stretch
{
    int64_t frame;
    double stepsPerBeat; // sync mode; free mode: the period in ms
    bool keep;
    double ppq = -1.0;   // -1: the song goes on
    bool playing = true;
};

// 120 BPM at 48 kHz, calls of 64 frames cut at every stretch.
std::vector<int64_t> renderStretches(Clock& clock, const std::vector<Stretch>& stretches, int64_t total)
{
    std::vector<float> out(64);
    std::vector<int64_t> triggers;
    double songAtStretch = 0.0;
    int64_t stretchStart = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s)
    {
        const Stretch& stretch = stretches[s];
        const int64_t end = s + 1 < stretches.size() ? stretches[s + 1].frame : total;
        if (stretch.keep)
            clock.keepDueStep();
        if (clock.sync)
            clock.stepsPerBeat = stretch.stepsPerBeat;
        else
            clock.periodMs = static_cast<float>(stretch.stepsPerBeat);
        songAtStretch = stretch.ppq >= 0.0 ? stretch.ppq
                                           : songAtStretch + static_cast<double>(stretch.frame - stretchStart) / 24000.0;
        stretchStart = stretch.frame;
        for (int64_t start = stretch.frame; start < end; start += 64)
        {
            const auto n = static_cast<unsigned long>(std::min<int64_t>(64, end - start));
            clock.updateContext(contextAt(120.0, songAtStretch + static_cast<double>(start - stretch.frame) / 24000.0),
                                transport(stretch.playing));
            clock.process(out.data(), n, 0, nullptr);
            for (unsigned long i = 0; i < n; ++i)
                if (out[i] > 0.0f)
                    triggers.push_back(start + static_cast<int64_t>(i));
        }
    }
    return triggers;
}
} // namespace

// keepDueStep on the host's grid (1/8: 12000 frames, a step on frame 12000 k - 1). The step kept is
// the earliest that any rate since the last step had due; the host jumping back or stopping
// forgets it, so it never fires at a place no rate in force puts a step.
TEST(ClockTest, KeepDueStepOnTheGrid)
{
    struct Case
    {
        const char* what;
        std::vector<Stretch> stretches;
        std::vector<int64_t> triggers;
    };
    const Case cases[] = {
        {"1/8, then 1/4 after a step: the 1/8 step due plays, then quarters",
         {{0, 2.0, false}, {26000, 1.0, true}},
         {0, 11999, 23999, 35999, 47999, 71999}},
        {"1/8, then 1/4 on the grid point of a step (its trigger on the frame before): quarters from it",
         {{0, 2.0, false}, {24000, 1.0, true}},
         {0, 11999, 23999, 47999, 71999}},
        {"1/8, 1/4, then 1/2 before the next step: the 1/8 step is still the earliest due",
         {{0, 2.0, false}, {26000, 1.0, true}, {30000, 0.5, true}},
         {0, 11999, 23999, 35999, 47999}},
        {"without keepDueStep the new grid alone counts, as before",
         {{0, 2.0, false}, {26000, 1.0, false}},
         {0, 11999, 23999, 47999, 71999}},
        {"1/8, then 1/4; the host jumps back to 0 before the step kept",
         {{0, 2.0, false}, {26000, 1.0, true}, {30000, 1.0, false, 0.0}},
         {0, 11999, 23999, 30000, 53999, 77999}},
        {"1/8, then 1/4; the host stops before the step kept and starts again where it stopped",
         {{0, 2.0, false}, {26000, 1.0, true}, {30000, 1.0, false, 1.25, false}, {31000, 1.0, false, 1.25}},
         {0, 11999, 23999, 48999, 72999}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clock clock;
        clock.init(1, 48000.0);
        EXPECT_EQ(renderStretches(clock, c.stretches, 80000), c.triggers);
    }
}

// keepDueStep in free mode (250 ms: 12000 frames). The running step ends where it was due unless the
// new length ends it earlier and that end is not yet past (on the very frame of the change included);
// a new length without keepDueStep (a new tempo) stretches or shortens the running step as before.
TEST(ClockTest, KeepDueStepRunningFree)
{
    struct Case
    {
        const char* what;
        std::vector<Stretch> stretches;
        std::vector<int64_t> triggers;
    };
    const Case cases[] = {
        {"longer: the running step keeps its end", {{0, 250.0, false}, {3000, 500.0, true}}, {0, 12000, 36000}},
        {"shorter, end ahead: the new end", {{0, 250.0, false}, {3000, 125.0, true}}, {0, 6000, 12000, 18000, 24000, 30000, 36000}},
        {"shorter, end past: the old end", {{0, 250.0, false}, {9000, 125.0, true}}, {0, 12000, 18000, 24000, 30000, 36000}},
        {"shorter, ending on the frame of the change",
         {{0, 250.0, false}, {6000, 125.0, true}},
         {0, 6000, 12000, 18000, 24000, 30000, 36000}},
        {"two changes: the earliest end either length had due",
         {{0, 250.0, false}, {3000, 125.0, true}, {4000, 500.0, true}},
         {0, 6000, 30000}},
        {"a new tempo stretches the running step", {{0, 250.0, false}, {3000, 500.0, false}}, {0, 24000}},
        {"a new tempo shortens it, at once when past", {{0, 250.0, false}, {9000, 125.0, false}}, {0, 9001, 15001, 21001, 27001, 33001, 39001}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clock clock;
        clock.init(1, 48000.0);
        clock.sync = false;
        EXPECT_EQ(renderStretches(clock, c.stretches, 40000), c.triggers);
    }
}
