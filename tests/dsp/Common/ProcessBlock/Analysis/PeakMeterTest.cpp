/*
 * Tests a peak meter that reports, in decibels, the largest magnitude among the newest samples of
 * a channel. process feeds one channel and updates its level, getLevel reads one channel, and
 * getPeak takes the largest level over the channels set by init. With the offset option 100 is
 * added and the result is held at 0 or above; without it the floor is -120. The later tests use
 * random signals, first to check bounds and allocations, then to compare the meter with a slow
 * reference that rescans its window after each chunk.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Analysis/PeakMeter.h"

namespace
{
// A sine at a quarter of the sample rate: 0, 1, 0, -1, ... so its sampled peak is exactly 1.
std::vector<float> quarterRateSine(unsigned long n, float amplitude)
{
    std::vector<float> out(n);
    const float cycle[4] = { 0.0f, 1.0f, 0.0f, -1.0f };
    for (unsigned long i = 0; i < n; ++i)
        out[i] = amplitude * cycle[i % 4];
    return out;
}
}

TEST(PeakMeter, LevelsOfSineAndSilence)
{
    // Expected levels are 20 * log10(amplitude), plus 100 with the offset. An amplitude of
    // 3.1623e-6 is -110 dB, which the offset brings to -10 and the floor to 0.
    struct Case
    {
        const char* name;
        bool offset;
        float amplitude;
        float expected;
    } cases[] = {
        { "offset, full scale", true, 1.0f, 100.0f },
        { "offset, silence", true, 0.0f, 0.0f },
        { "offset, -6 dB", true, 0.5f, 100.0f - 6.0206f },
        { "offset, -110 dB clamps to 0", true, 3.1623e-6f, 0.0f },
        { "plain, full scale", false, 1.0f, 0.0f },
        { "plain, silence", false, 0.0f, -120.0f },
        { "plain, -20 dB", false, 0.1f, -20.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PeakMeter meter(c.offset);
        meter.init(1, 44100.0);
        auto signal = quarterRateSine(512, c.amplitude);
        meter.process(signal.data(), signal.size(), 0);
        EXPECT_NEAR(meter.getPeak(), c.expected, 1e-3f);
    }
}

TEST(PeakMeter, ReportsMinus120BeforeAnyInput)
{
    // No init and no process: the level starts at the silent floor and not at 0, which would mean
    // full scale here.
    PeakMeter meter(false);
    EXPECT_EQ(meter.getPeak(), -120.0f);
}

TEST(PeakMeter, BufferIsNotChanged)
{
    PeakMeter meter(true);
    auto signal = quarterRateSine(300, 0.7f);
    const auto original = signal;
    meter.process(signal.data(), signal.size(), 0);
    EXPECT_EQ(signal, original);
}

TEST(PeakMeter, LevelDropsOnlyAfterLoudSamplesLeaveTheWindow)
{
    PeakMeter meter(true);
    meter.init(1, 44100.0);
    std::vector<float> loud(100, 1.0f);
    meter.process(loud.data(), loud.size(), 0);
    EXPECT_NEAR(meter.getPeak(), 100.0f, 1e-4f);

    // 1023 quiet samples: the last loud sample is still the 1024th newest.
    std::vector<float> quiet(1023, 0.0f);
    meter.process(quiet.data(), quiet.size(), 0);
    EXPECT_NEAR(meter.getPeak(), 100.0f, 1e-4f);

    // This sample pushes the last loud one to 1025th newest, just outside the window. The level
    // then drops straight to the floor with no decay, so it can be compared exactly.
    std::vector<float> one(1, 0.0f);
    meter.process(one.data(), one.size(), 0);
    EXPECT_EQ(meter.getPeak(), 0.0f);
}

TEST(PeakMeter, LongCallIsMeasuredInWindowChunks)
{
    // 3000 samples are taken as 1024 + 1024 + 952; the final level covers samples 1976 ... 2999.
    struct Case
    {
        unsigned long loudIndex;
        float expected;
    } cases[] = { { 1975, 0.0f }, { 1976, 100.0f }, { 2999, 100.0f }, { 0, 0.0f } };
    // The final window starts at 3000 - 1024 = 1976, so a peak at 1975 is just too old and one at
    // 1976 just counts.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.loudIndex);
        PeakMeter meter(true);
        std::vector<float> signal(3000, 0.0f);
        // A negative peak, so the test also fails if the meter looks at signed values instead of
        // magnitudes.
        signal[c.loudIndex] = -1.0f;
        meter.process(signal.data(), signal.size(), 0);
        EXPECT_NEAR(meter.getPeak(), c.expected, 1e-4f);
    }
}

TEST(PeakMeter, PeakIsLargestOfTheChannelsInUse)
{
    PeakMeter meter(false);
    meter.init(2, 44100.0);
    auto a = quarterRateSine(256, 0.1f);
    auto b = quarterRateSine(256, 0.5f);
    meter.process(a.data(), a.size(), 0);
    meter.process(b.data(), b.size(), 1);
    EXPECT_NEAR(meter.getLevel(0), -20.0f, 1e-3f);
    EXPECT_NEAR(meter.getPeak(), -6.0206f, 1e-3f);

    // Calling init again keeps the stored levels but leaves channel 1 out of the maximum, so the
    // peak falls from -6 to the -20 of channel 0.
    meter.init(1, 44100.0);
    EXPECT_NEAR(meter.getPeak(), -20.0f, 1e-3f);
}

TEST(PeakMeter, ClearKeepsHistoryAndLevels)
{
    PeakMeter meter(true);
    auto signal = quarterRateSine(64, 1.0f);
    meter.process(signal.data(), signal.size(), 0);
    meter.clear();
    EXPECT_NEAR(meter.getPeak(), 100.0f, 1e-4f);
    // With 64 loud and 16 quiet samples the loud ones are still well inside the window. A level of
    // 100 now proves that clear kept the history, not just the last level.
    std::vector<float> quiet(16, 0.0f);
    meter.process(quiet.data(), quiet.size(), 0);
    EXPECT_NEAR(meter.getPeak(), 100.0f, 1e-4f);
}

TEST(PeakMeter, ChannelsBeyondTwoAreIgnored)
{
    PeakMeter meter(true);
    meter.init(3, 44100.0);
    auto signal = quarterRateSine(64, 1.0f);
    meter.process(signal.data(), signal.size(), 2);
    // The samples for channel 2 are dropped although init was given three channels. The peak stays
    // at its starting -120, a level below the floor that processed input gets with the offset.
    EXPECT_EQ(meter.getPeak(), -120.0f);
}

TEST(PeakMeter, PropertyFiniteAndBounded)
{
    // The fixed seed makes each run use the same engine sequence.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> amplitude(0.0f, 1.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    PeakMeter offsetMeter(true);
    PeakMeter plainMeter(false);
    offsetMeter.init(2, 44100.0);
    plainMeter.init(2, 44100.0);
    // Sized for the longest call before the loop, outside the allocation checks.
    std::vector<float> buffer(4096);
    for (int round = 0; round < 200; ++round)
    {
        // The first two rounds force the longest and the shortest call, which the random lengths
        // might miss. Full scale and silence are likewise forced in two rounds of every nine.
        const unsigned long n = round == 0 ? 4096 : (round == 1 ? 1 : length(rng));
        const float a = round % 9 == 0 ? 1.0f : (round % 9 == 1 ? 0.0f : amplitude(rng));
        std::uniform_real_distribution<float> sample(-a, a);
        for (unsigned long i = 0; i < n; ++i)
            buffer[i] = sample(rng);
        const unsigned long channel = static_cast<unsigned long>(round % 2);
        EXPECT_NO_ALLOC(offsetMeter.process(buffer.data(), n, channel));
        EXPECT_NO_ALLOC(plainMeter.process(buffer.data(), n, channel));
        ASSERT_TRUE(std::isfinite(offsetMeter.getPeak()));
        ASSERT_GE(offsetMeter.getPeak(), 0.0f);
        ASSERT_LE(offsetMeter.getPeak(), 100.0f);
        ASSERT_GE(plainMeter.getLevel(channel), -120.0f);
        ASSERT_LE(plainMeter.getLevel(channel), 0.0f);
    }
}

namespace
{
// The meter measured the plain way: a newest-first history whose first `window` samples move
// along, and a pass over all of them after every chunk.
struct ReferenceMeter
{
    std::vector<float> history = std::vector<float>(4096, 0.0f);
    float level = -120.0f;

    void process(const float* buffer, unsigned long n, unsigned long window)
    {
        // The window is held between 1 and the history size, so 0 acts as 1 and 9000 as 4096.
        const unsigned long w = std::min<unsigned long>(std::max<unsigned long>(window, 1), 4096);
        for (unsigned long start = 0; start < n; start += w)
        {
            const unsigned long chunk = std::min(w, n - start);
            // Copies from the back because source and target overlap. Entries from w onwards are
            // not moved: after the window shrinks they stay as they were, and they count again
            // once it grows.
            std::copy_backward(history.begin(), history.begin() + (w - chunk), history.begin() + w);
            for (unsigned long i = 0; i < chunk; ++i)
                history[i] = buffer[start + chunk - 1 - i];
            float peak = 0.0f;
            // A comparison with NaN is false, so a NaN sample never becomes the peak.
            for (unsigned long i = 0; i < w; ++i)
                peak = std::fabs(history[i]) > peak ? std::fabs(history[i]) : peak;
            // The 1e-6 limit keeps log10 away from zero. Each chunk overwrites the level, so the
            // last one decides, and a call with n = 0 leaves it alone.
            level = std::max(20.0f * std::log10(std::max(peak, 1e-6f)) + 100.0f, 0.0f);
        }
    }
};
}

// Levels must match the plain measurement bit for bit through decays, ties, NaN, zeros of both
// signs, calls longer than the window and windows that shrink and grow between calls.
TEST(PeakMeter, MatchesAPlainPassOverTheWindow)
{
    std::mt19937 rng(11);
    // Starts at 0 so that empty calls occur too.
    std::uniform_int_distribution<unsigned long> shortLength(0, 96);
    std::uniform_int_distribution<unsigned long> longLength(1, 4096);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const unsigned long windows[] = { 1024, 1024, 1024, 64, 1, 0, 2048, 4096, 9000, 1024, 300 };

    PeakMeter meter(true);
    meter.init(1, 48000.0);
    ReferenceMeter reference;
    std::vector<float> buffer(4096);
    float decay = 1.0f;
    for (int round = 0; round < 3000; ++round)
    {
        const unsigned long window = windows[(round / 200) % std::size(windows)];
        // Set directly and without init, so the history is carried across the change of window.
        // Each size lasts 200 rounds, and 3000 rounds run through the list of 11 once and then
        // through its first four again.
        meter.window = window;
        const unsigned long n = pick(rng) < 3 ? longLength(rng) : shortLength(rng);
        for (unsigned long i = 0; i < n; ++i)
        {
            const int p = pick(rng);
            // Shrinks the random samples slowly, so the peak is often an old sample about to leave
            // the window, which forces the meter to find the next largest. From 1 to the restart
            // at 1e-7 takes about 16000 samples.
            decay *= 0.999f;
            // The repeated 0.5 and -0.5 create ties in magnitude, where one copy leaves the window
            // while another stays.
            buffer[i] = p < 2 ? NAN : p < 4 ? -0.0f : p < 8 ? 0.0f : p < 12 ? 0.5f : p < 14 ? -0.5f
                      : p < 16 ? INFINITY : unit(rng) * decay;
            if (decay < 1e-7f)
                decay = 1.0f;
        }
        reference.process(buffer.data(), n, window);
        meter.process(buffer.data(), n, 0);
        // Exact equality also holds when an infinite sample makes both levels infinite, whereas a
        // NaN level would fail because it does not equal itself.
        ASSERT_EQ(meter.getLevel(0), reference.level) << "round " << round << ", window " << window << ", n " << n;
    }
}
