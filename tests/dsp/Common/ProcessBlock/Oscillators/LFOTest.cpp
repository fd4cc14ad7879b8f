#include "ProcessBlock/Oscillators/Lfo.h"

#include "AllocationGuard.h"
#include "HostContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
constexpr float pi = 3.14159265f;

struct Rig
{
    Lfo lfo;
    std::vector<float> rate, offset, trigger, out;

    explicit Rig(double sampleRate, float hz = 1.0f, std::size_t n = 4096)
        : rate(n, hz), offset(n, 0.0f), trigger(n, 0.0f), out(n)
    {
        lfo.init(1, sampleRate);
    }

    Lfo::LfoParameters parameters()
    {
        Lfo::LfoParameters p;
        p.rate = rate.data();
        p.offset = offset.data();
        return p;
    }

    // Renders `total` samples in calls of `chunk`.
    std::vector<float> render(std::size_t total, std::size_t chunk = 4096, bool withTrigger = false)
    {
        std::vector<float> all;
        while (all.size() < total)
        {
            const std::size_t n = std::min(chunk, total - all.size());
            lfo.process(out.data(), n, 0, parameters(), withTrigger ? trigger.data() : nullptr);
            all.insert(all.end(), out.begin(), out.begin() + static_cast<long>(n));
        }
        return all;
    }

    void setHost(double tempo, double position, bool playing)
    {
        MusicalContextStruct context;
        context.tempo = tempo;
        context.ppqPosition = position;
        TransportStateStruct transport;
        transport.isPlaying = playing;
        lfo.processContext(context, transport, 0);
    }
};

// Free-running waveform values at phase p.
float freeShape(int waveform, float p)
{
    switch (waveform)
    {
        case Lfo::triangleWave:
            return 4.0f * std::min(p, 1.0f - p) - 1.0f;
        case Lfo::rampUpWave:
            return 2.0f * p - 1.0f;
        case Lfo::rampDownWave:
            return -2.0f * p + 1.0f;
        case Lfo::squareWave:
            return p < 0.5f ? 1.0f : -1.0f;
        default:
            return std::sin(2.0f * pi * p - pi / 2.0f);
    }
}
} // namespace

TEST(Lfo, FreeSineOneHertzAtFortyEightKilohertz)
{
    Rig rig(48000.0, 1.0f);
    const std::vector<float> out = rig.render(48000);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[24000], 1.0f, 1e-4);
    EXPECT_NEAR(out[12000], 0.0f, 2e-3);
}

TEST(Lfo, FreeWaveformsAtKnownPhases)
{
    // 80 Hz at 640 Hz: an eighth of a cycle per sample.
    for (int waveform = 0; waveform <= 4; ++waveform)
    {
        SCOPED_TRACE(waveform);
        Rig rig(640.0, 80.0f);
        rig.lfo.waveform = waveform;
        const std::vector<float> out = rig.render(20, 7); // calls of 7 carry the phase
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], freeShape(waveform, static_cast<float>(i % 8) / 8.0f), 1e-5) << i;
    }
}

TEST(Lfo, FreeRateIsClampedTo0Point01To80Hertz)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float requested;
        float used;
    };
    const Case cases[] = { { 200.0f, 80.0f }, { 80.0f, 80.0f }, { 1.0f, 1.0f }, { 0.0f, 0.01f },
                           { -5.0f, 0.01f },  { 0.001f, 0.01f }, { nan, 0.01f }, { std::numeric_limits<float>::infinity(), 80.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        Rig rig(48000.0, c.requested);
        rig.lfo.waveform = Lfo::rampUpWave;
        const std::vector<float> out = rig.render(3);
        EXPECT_NEAR(out[1] - out[0], 2.0f * c.used / 48000.0f, 1e-6f);
    }
}

TEST(Lfo, BeatModeFollowsTheHostPosition)
{
    struct Case
    {
        int waveform;
        double position;
        float offsetPercent;
        float expected;
    };
    // 120 BPM, sync rate 1/2: a period of two quarter notes, one second.
    const Case cases[] = {
        { Lfo::sineWave, 1.0, 0.0f, 0.0f },       { Lfo::rampUpWave, 1.0, 0.0f, 0.0f },
        { Lfo::sineWave, 0.5, 0.0f, 1.0f },       { Lfo::sineWave, 1.0, 25.0f, -1.0f }, // offset: half a quarter note
        { Lfo::rampUpWave, 1.0, 25.0f, 0.5f },    { Lfo::rampDownWave, 0.5, 0.0f, 0.5f },
        { Lfo::triangleWave, 0.0, 0.0f, 0.0f },   { Lfo::triangleWave, 0.5, 0.0f, 1.0f },
        { Lfo::triangleWave, 1.5, 0.0f, -1.0f },  { Lfo::squareWave, 0.9, 0.0f, 1.0f },
        { Lfo::squareWave, 1.0, 0.0f, 1.0f },     { Lfo::squareWave, 1.1, 0.0f, -1.0f },
        { Lfo::rampUpWave, 2.5, 0.0f, -0.5f },    // the next period
        { Lfo::rampUpWave, -0.5, 0.0f, -1.5f },   // before 0 the remainder is negative: below -1
    };
    auto beatRig = [](const Case& c, double position) {
        // 4 kHz, so that half a second fits into one call: the position runs on within a call only.
        auto rig = std::make_unique<Rig>(4000.0);
        rig->lfo.syncMode = Lfo::syncBeat;
        rig->lfo.waveform = c.waveform;
        rig->lfo.syncRate = 0.5f;
        std::fill(rig->offset.begin(), rig->offset.end(), c.offsetPercent);
        rig->setHost(120.0, position, true);
        return rig;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "wave " << c.waveform << " at " << c.position << " offset " << c.offsetPercent);
        const std::vector<float> out = beatRig(c, c.position)->render(2001);
        EXPECT_NEAR(out[0], c.expected, 2e-4);
        // Half a second (one quarter note) into the call is the value one quarter note later.
        EXPECT_NEAR(beatRig(c, c.position + 1.0)->render(1)[0], out[2000], 2e-3);
    }
}

TEST(Lfo, BeatModeWithTheTransportStoppedRunsFreeAtTheSyncedPeriod)
{
    Rig rig(48000.0, 7.0f); // the free rate is not used
    rig.lfo.syncMode = Lfo::syncBeat;
    rig.lfo.waveform = Lfo::rampUpWave;
    rig.lfo.syncRate = 0.5f;
    rig.setHost(120.0, 3.0, false);
    const std::vector<float> out = rig.render(3);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[1] - out[0], 2.0f / 48000.0f, 1e-6f); // one cycle per second
    // At 60 BPM the same rate lasts two seconds, from the next grid point on.
    rig.setHost(60.0, 3.0, false);
    rig.render(Lfo::rateGrid - 3);
    const std::vector<float> slow = rig.render(2);
    EXPECT_NEAR(slow[1] - slow[0], 1.0f / 48000.0f, 1e-6f);
}

TEST(Lfo, UnusableTempoAndSyncRateKeepTheLastSaneTiming)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const double tempos[] = { 0.0, -10.0, nan, inf };
    const float rates[] = { 0.0f, -0.5f, nan, inf };
    for (bool playing : { true, false })
        for (double tempo : tempos)
            for (float rate : rates)
            {
                SCOPED_TRACE(::testing::Message() << "playing " << playing << " tempo " << tempo << " rate " << rate);
                Rig rig(48000.0);
                rig.lfo.syncMode = Lfo::syncBeat;
                rig.lfo.waveform = Lfo::rampUpWave;
                rig.lfo.syncRate = 0.5f;
                rig.setHost(120.0, 0.25, playing);
                const std::vector<float> sane = rig.render(2);

                Rig broken(48000.0);
                broken.lfo.syncMode = Lfo::syncBeat;
                broken.lfo.waveform = Lfo::rampUpWave;
                broken.lfo.syncRate = 0.5f;
                broken.setHost(120.0, 0.25, playing);
                broken.render(1); // remembers 120 BPM and 1/2
                broken.lfo.clear();
                broken.setHost(tempo, 0.25, playing);
                broken.lfo.syncRate = rate;
                broken.lfo.tempo = static_cast<float>(tempo); // written directly as well
                const std::vector<float> out = broken.render(2);
                for (std::size_t i = 0; i < out.size(); ++i)
                {
                    ASSERT_TRUE(std::isfinite(out[i]));
                    EXPECT_NEAR(out[i], sane[i], 1e-5) << i;
                }
            }
}

TEST(Lfo, TriggerModeRestartsThePhase)
{
    for (int waveform : { Lfo::sineWave, Lfo::rampUpWave, Lfo::triangleWave })
    {
        SCOPED_TRACE(waveform);
        Rig rig(48000.0, 5.0f, 64);
        rig.lfo.syncMode = Lfo::syncTrigger;
        rig.lfo.waveform = waveform;
        rig.render(1000, 64, true); // somewhere in the cycle
        rig.trigger[17] = 1.0f;
        const std::vector<float> out = rig.render(64, 64, true);
        const float increment = 5.0f / 48000.0f;
        EXPECT_NEAR(out[17], freeShape(waveform, 0.0f), 1e-6);
        EXPECT_NEAR(out[40], freeShape(waveform, 23.0f * increment), 1e-5);
        EXPECT_GT(std::abs(out[16] - out[17]), 1e-3f);
        // The free phase goes on from the restart.
        rig.trigger[17] = 0.0f;
        const std::vector<float> next = rig.render(1, 64, true);
        EXPECT_NEAR(next[0], freeShape(waveform, 47.0f * increment), 1e-5);
    }
}

TEST(Lfo, RandomWaveformDrawsOncePerHalfPeriod)
{
    // Free at 1 Hz: the value changes every half second, at the sample of the draw, wherever the
    // calls (of 4000 samples here) begin.
    Rig rig(48000.0, 1.0f, 4000);
    rig.lfo.waveform = Lfo::randomWave;
    std::vector<float> all;
    for (int call = 0; call < 48; ++call) // 4 s in calls of 1/12 s
    {
        const std::vector<float> out = rig.render(4000, 4000);
        all.insert(all.end(), out.begin(), out.end());
    }
    // The timer starts high: the first samples draw until it has come down (a quarter second is
    // plenty); from there on one draw per half period.
    const std::size_t settled = 12000;
    std::vector<float> values { all[settled - 1] };
    std::vector<std::size_t> changedAt;
    for (std::size_t i = settled; i < all.size(); ++i)
    {
        ASSERT_GE(all[i], -1.0f);
        ASSERT_LE(all[i], 1.0f);
        if (all[i] == all[i - 1])
            continue;
        changedAt.push_back(i);
        values.push_back(all[i]);
    }
    // 24000 samples apart, give or take the single-precision timer's drift.
    for (std::size_t k = 1; k < changedAt.size(); ++k)
        EXPECT_NEAR(static_cast<double>(changedAt[k] - changedAt[k - 1]), 24000.0, 10.0) << changedAt[k];
    const auto changes = values.size() - 1;
    EXPECT_GE(changes, 6u);
    EXPECT_LE(changes, 8u);
    EXPECT_GT(std::set<float>(values.begin(), values.end()).size(), 5u);

    // Trig mode draws at the trigger.
    Rig triggered(48000.0, 0.01f, 64);
    triggered.lfo.waveform = Lfo::randomWave;
    triggered.lfo.syncMode = Lfo::syncTrigger;
    const float first = triggered.render(64, 64, true).back(); // after the first draws of the high timer
    EXPECT_EQ(triggered.render(64, 64, true)[0], first); // a 50 s half period: nothing new
    triggered.trigger[3] = 1.0f;
    const std::vector<float> drawn = triggered.render(64, 64, true);
    EXPECT_EQ(drawn[2], first);
    EXPECT_NE(drawn[3], first);
    EXPECT_EQ(drawn[63], drawn[3]);

    // Beat mode: a new value at the start of every half period of the synchronised rate.
    Rig beat(48000.0, 1.0f, 1);
    beat.lfo.waveform = Lfo::randomWave;
    beat.lfo.syncMode = Lfo::syncBeat;
    beat.lfo.syncRate = 0.25f; // one quarter note, halved: a new value every eighth note
    std::vector<float> held;
    for (double position : { 0.3, 0.45, 0.55, 0.7, 0.95, 1.05 })
    {
        beat.setHost(120.0, position, true);
        held.push_back(beat.render(1)[0]);
    }
    EXPECT_EQ(held[0], held[1]);     // within the upper half, nothing drawn yet
    EXPECT_NE(held[2], held[1]);     // crossing 0.5 draws
    EXPECT_EQ(held[3], held[2]);
    EXPECT_NE(held[5], held[4]);     // crossing 1.0 draws again
}

// A sync rate that ramps (as after a preset load, over 20 ms) gives the same waveform whatever the
// call lengths, locked to the playing host or running on its own while it stops; random values
// change at the sample of their draw.
TEST(Lfo, RampingSyncRateGivesTheSameWaveformAtEveryBlockSize)
{
    constexpr double sampleRate = 44100.0;
    constexpr double tempo = 120.0;
    constexpr std::size_t total = 12000;
    std::vector<float> ramp(total, 1.0f / 16.0f);
    for (std::size_t i = 0; i < 882; ++i)
        ramp[i] = 0.25f + (1.0f / 16.0f - 0.25f) * static_cast<float>(i) / 882.0f;

    const auto render = [&](bool playing, int waveform, std::size_t block)
    {
        Lfo lfo;
        lfo.init(1, sampleRate);
        lfo.random.seed(7);
        lfo.syncMode = Lfo::syncBeat;
        lfo.waveform = waveform;
        std::vector<float> rate(total, 3.0f), out(total);
        for (std::size_t start = 0; start < total; start += block)
        {
            const std::size_t n = std::min(block, total - start);
            MusicalContextStruct context;
            context.tempo = tempo;
            context.ppqPosition = static_cast<double>(start) * tempo / 60.0 / sampleRate;
            TransportStateStruct transport;
            transport.isPlaying = playing;
            lfo.processContext(context, transport, 0);
            Lfo::LfoParameters p;
            p.rate = rate.data() + start;
            p.syncRate = ramp.data() + start;
            lfo.process(out.data() + start, n, 0, p, nullptr);
        }
        return out;
    };

    for (bool playing : {true, false})
        for (int waveform : {Lfo::sineWave, Lfo::rampUpWave, Lfo::randomWave})
        {
            SCOPED_TRACE(::testing::Message() << "playing " << playing << " waveform " << waveform);
            const std::vector<float> reference = render(playing, waveform, 32);
            for (std::size_t block : {1u, 7u, 100u, 4096u})
            {
                const std::vector<float> out = render(playing, waveform, block);
                std::size_t differing = 0;
                float largest = 0.0f;
                for (std::size_t i = 0; i < total; ++i)
                {
                    const float d = std::abs(out[i] - reference[i]);
                    largest = std::max(largest, d);
                    differing += d > 1e-3f ? 1 : 0;
                }
                // A random step may land one sample apart where the position rounds differently.
                EXPECT_LE(differing, waveform == Lfo::sineWave ? 0u : 4u) << "block " << block << " largest " << largest;
            }
        }
}

// The free hold timer advances by 1000 / sampleRate ms per sample, in single precision, and draws a
// new value each time it reaches half a period: long calls follow that rule sample for sample.
TEST(Lfo, HoldTimerFollowsThePerSampleRuleOverLongCalls)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (float hz : {0.01f, 0.37f, 3.0f, 80.0f})
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, LFO " << hz << " Hz");
            Rig rig(rate, hz);
            rig.lfo.waveform = Lfo::randomWave;
            float timer = rig.lfo.holdTimer;
            const float step = 1000.0f / static_cast<float>(rate);
            const float halfPeriod = 1000.0f / hz * 0.5f;
            int draws = 0;
            float held = rig.lfo.heldA;
            for (int call = 0; call < 40; ++call)
            {
                const std::size_t n = call % 3 == 0 ? 4096 : 1 + static_cast<std::size_t>(call) * 97 % 1500;
                for (std::size_t i = 0; i < n; ++i)
                {
                    timer += step;
                    if (timer >= halfPeriod)
                    {
                        timer -= halfPeriod;
                        ++draws;
                    }
                }
                rig.render(n, n);
                ASSERT_EQ(rig.lfo.holdTimer, timer) << call;
                // A call with a draw holds a new value (two equal draws in a row aside).
                EXPECT_EQ(rig.lfo.heldA != held, draws > 0) << call;
                held = rig.lfo.heldA;
                draws = 0;
            }
        }
}

TEST(Lfo, DepthAndSmoothing)
{
    struct Case
    {
        bool squared;
        float depthPercent;
        float factor;
    };
    const Case cases[] = { { true, 50.0f, 0.25f }, { false, 50.0f, 0.5f }, { true, 100.0f, 1.0f }, { false, 0.0f, 0.0f } };
    for (const Case& c : cases)
    {
        Rig rig(640.0, 80.0f, 8);
        rig.lfo.waveform = Lfo::rampUpWave;
        rig.lfo.squareDepth = c.squared;
        std::vector<float> depth(8, c.depthPercent);
        Lfo::LfoParameters p = rig.parameters();
        p.depth = depth.data();
        rig.lfo.process(rig.out.data(), 8, 0, p, nullptr);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(rig.out[i], c.factor * freeShape(Lfo::rampUpWave, static_cast<float>(i) / 8.0f), 1e-6);
    }

    // The 100 Hz smoother rounds the square's edges.
    Rig plain(48000.0, 5.0f), smooth(48000.0, 5.0f);
    plain.lfo.waveform = smooth.lfo.waveform = Lfo::squareWave;
    smooth.lfo.smoothingOn = true;
    const std::vector<float> a = plain.render(9600), b = smooth.render(9600);
    EXPECT_EQ(a[4800], -1.0f);
    EXPECT_NEAR(b[4790], 1.0f, 0.01f);              // settled before the edge at 4800
    EXPECT_GT(b[4810], -0.9f);                       // still moving just after it
    EXPECT_NEAR(b[9590], -1.0f, 0.01f);
}

TEST(Lfo, StereoPhaseOffsetsTheOtherChannels)
{
    for (float h : { 0.25f, -0.25f })
    {
        SCOPED_TRACE(h);
        Lfo lfo;
        lfo.init(2, 640.0);
        lfo.waveform = Lfo::rampUpWave;
        std::vector<float> rate(8, 80.0f), stereo(8, h), left(8), right(8);
        Lfo::LfoParameters p;
        p.rate = rate.data();
        p.stereoPhase = stereo.data();
        lfo.process(left.data(), 8, 0, p, nullptr);
        lfo.process(right.data(), 8, 1, p, nullptr);
        for (std::size_t i = 0; i < 8; ++i)
        {
            const float phase = static_cast<float>(i) / 8.0f;
            const float shifted = std::fmod(phase + h + 1.0f, 1.0f);
            EXPECT_NEAR(left[i], freeShape(Lfo::rampUpWave, h >= 0.0f ? phase : shifted), 1e-6) << i;
            EXPECT_NEAR(right[i], freeShape(Lfo::rampUpWave, h >= 0.0f ? shifted : phase), 1e-6) << i;
        }
    }
}

TEST(Lfo, ClearResetsOnlyThePhase)
{
    Rig rig(640.0, 80.0f, 3);
    rig.lfo.waveform = Lfo::rampUpWave;
    rig.render(3);
    rig.lfo.heldA = 0.3f;
    rig.lfo.holdTimer = 12.0f;
    rig.lfo.clear();
    EXPECT_EQ(rig.lfo.phase, 0.0f);
    EXPECT_EQ(rig.lfo.heldA, 0.3f);
    EXPECT_EQ(rig.lfo.holdTimer, 12.0f);
    EXPECT_FLOAT_EQ(rig.render(1)[0], -1.0f);
}

TEST(Lfo, PropertyRandomSettingsGiveFiniteBoundedOutputWithoutAllocating)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float syncRates[] = { 1.0f / 64.0f, 1.0f / 16.0f, 3.0f / 16.0f, 0.25f, 0.5f, 1.0f, 2.0f, 8.0f };
    std::vector<float> out(4096), rate(4096), offset(4096), depth(4096), stereo(4096), trigger(4096);
    for (int round = 0; round < 200; ++round)
    {
        Lfo lfo;
        const int channels = 1 + static_cast<int>(rng() % 2);
        lfo.init(channels, round % 3 == 0 ? 44100.0 : 96000.0);
        lfo.waveform = static_cast<int>(rng() % 6);
        lfo.syncMode = static_cast<int>(rng() % 3);
        lfo.smoothingOn = rng() % 2 == 0;
        lfo.squareDepth = rng() % 2 == 0;
        for (int call = 0; call < 4; ++call)
        {
            const std::size_t n = 1 + rng() % 4096;
            const int ends = static_cast<int>(rng() % 4);
            MusicalContextStruct context;
            context.tempo = ends == 0 ? 20.0 : ends == 1 ? 300.0 : 20.0 + 280.0 * unit(rng);
            context.ppqPosition = 1000.0 * unit(rng) - 10.0;
            TransportStateStruct transport;
            transport.isPlaying = rng() % 2 == 0;
            lfo.processContext(context, transport, rng() % 4096);
            lfo.syncRate = syncRates[rng() % 8];
            const float stereoPhase = unit(rng) - 0.5f;
            for (std::size_t i = 0; i < n; ++i)
            {
                rate[i] = ends == 0 ? 0.015625f : ends == 1 ? 40.0f : 40.0f * unit(rng);
                offset[i] = ends == 2 ? -100.0f : 200.0f * unit(rng) - 100.0f;
                depth[i] = ends == 0 ? 0.0f : ends == 1 ? 100.0f : 100.0f * unit(rng);
                stereo[i] = stereoPhase;
                trigger[i] = rng() % 500 == 0 ? 1.0f : 0.0f;
            }
            Lfo::LfoParameters p;
            p.rate = rate.data();
            p.offset = offset.data();
            p.depth = depth.data();
            p.stereoPhase = rng() % 2 == 0 ? stereo.data() : nullptr;
            SCOPED_TRACE(::testing::Message() << "round " << round << " call " << call);
            for (int channel = 0; channel < channels; ++channel)
            {
                ASSERT_NO_ALLOC(lfo.process(out.data(), n, static_cast<unsigned long>(channel), p, trigger.data()));
                // Synchronised ramps and triangles go below -1 before the song start (up to -5 with the offset).
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(std::isfinite(out[i]) && std::abs(out[i]) <= 6.0f) << i << " " << out[i];
            }
        }
    }
}
