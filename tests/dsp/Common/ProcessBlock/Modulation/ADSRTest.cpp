#include "ProcessBlock/Modulation/ADSR.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using VarnikDSP::ADSR;

namespace
{
constexpr double kEnvelopeRate = 48000.0;

ADSR::ADSRParameters times(float attack, float decay, float sustain, float release)
{
    ADSR::ADSRParameters p;
    p.attack = attack;
    p.decay = decay;
    p.sustain = sustain;
    p.release = release;
    return p;
}

// Drives an envelope sample by sample through gate / peak / trigger sequences and records the internal
// level (the output is its square, one sample late).
struct Driver
{
    ADSR envelope;
    std::vector<float> out;

    explicit Driver(double rate = kEnvelopeRate) { envelope.init(1, rate); }

    // Runs n samples with constant gate, peak and trigger, in calls of at most 4096.
    void run(unsigned long n, float gate, float peak, const ADSR::ADSRParameters& p, float trigger = 0.0f)
    {
        std::vector<float> g(4096, gate), v(4096, peak), t(4096, trigger), o(4096);
        while (n > 0)
        {
            const unsigned long chunk = std::min(n, 4096ul);
            envelope.process(o.data(), chunk, g.data(), v.data(), t.data(), p);
            out.insert(out.end(), o.begin(), o.begin() + static_cast<long>(chunk));
            n -= chunk;
        }
    }

    // Samples until the level reaches `target` (at most `limit`).
    unsigned long samplesUntil(float target, float gate, float peak, const ADSR::ADSRParameters& p, unsigned long limit)
    {
        unsigned long count = 0;
        while (envelope.level != target && count < limit)
        {
            run(1, gate, peak, p);
            ++count;
        }
        return count;
    }
};
} // namespace

TEST(ADSR, StartsIdleAndSilent)
{
    Driver d;
    d.run(64, 0.0f, 1.0f, times(10, 10, 0.5f, 10));
    EXPECT_EQ(d.envelope.state, ADSR::Release);
    for (float v : d.out)
        ASSERT_EQ(v, 0.0f);
}

TEST(ADSR, AttackTenMillisecondsAtFortyEightKilohertz)
{
    Driver d;
    const auto p = times(10.0f, 100.0f, 0.5f, 100.0f);
    d.run(482, 1.0f, 1.0f, p);
    // The output lags the level by one sample and is its square.
    EXPECT_EQ(d.out[0], 0.0f);
    for (int k = 1; k <= 480; ++k)
    {
        const float level = static_cast<float>(k) / 480.0f;
        ASSERT_NEAR(d.out[static_cast<std::size_t>(k)], level * level, 3e-5) << k;
    }
    EXPECT_EQ(d.out[480], 1.0f);
    // Sample 480 finds the level at the peak and starts the decay.
    EXPECT_LT(d.out[481], 1.0f);
    EXPECT_EQ(d.envelope.state, ADSR::Decay);
    EXPECT_LT(d.envelope.level, 1.0f);
}

TEST(ADSR, SegmentLengthsAtFortyEightKilohertz)
{
    struct Case
    {
        float milliseconds;
        unsigned long samples;
    };
    const Case cases[] = { { 0.0f, 1 }, { 0.01f, 1 }, { 1.0f, 48 }, { 10.0f, 480 }, { 100.0f, 4800 }, { 1000.0f, 48000 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.milliseconds);
        // Attack from 0 to the peak.
        Driver attack;
        // Single-precision steps: within a sample, or 0.1 % for the long segments.
        const double tolerance = std::max(1.0, 0.001 * static_cast<double>(c.samples));
        const unsigned long rise = attack.samplesUntil(1.0f, 1.0f, 1.0f, times(c.milliseconds, 50, 1, 50), 100000);
        EXPECT_NEAR(static_cast<double>(rise), static_cast<double>(c.samples), tolerance);

        // Release from the sustain level to 0, whatever the level.
        for (float sustain : { 1.0f, 0.5f, 0.1f })
        {
            SCOPED_TRACE(sustain);
            Driver release;
            release.run(200, 1.0f, 1.0f, times(0.0f, 0.0f, sustain, c.milliseconds));
            ASSERT_FLOAT_EQ(release.envelope.level, sustain);
            const unsigned long fall = release.samplesUntil(0.0f, 0.0f, 1.0f, times(0, 0, sustain, c.milliseconds), 100000);
            EXPECT_NEAR(static_cast<double>(fall), static_cast<double>(c.samples), tolerance);
        }
    }
}

TEST(ADSR, ReleaseIsAStraightLineFromItsStartLevel)
{
    for (float start : { 1.0f, 0.5f, 0.2f })
    {
        SCOPED_TRACE(start);
        Driver d;
        d.run(10, 1.0f, 1.0f, times(0.0f, 0.0f, start, 100.0f));
        d.out.clear();
        d.run(4810, 0.0f, 1.0f, times(0.0f, 0.0f, start, 100.0f));
        EXPECT_EQ(d.envelope.state, ADSR::Release);
        EXPECT_EQ(d.envelope.level, 0.0f);
        // Level (the square root of the output) falls by start / 4800 per sample.
        for (int k = 0; k < 4700; k += 100)
            ASSERT_NEAR(std::sqrt(d.out[static_cast<std::size_t>(k)]), start * (1.0f - static_cast<float>(k) / 4800.0f), 1e-4)
                << k;
    }
}

TEST(ADSR, DecayApproachesTheSustainLevelExponentially)
{
    Driver d;
    const float sustain = 0.25f;
    const auto p = times(0.0f, 10.0f, sustain, 100.0f);
    d.run(2, 1.0f, 1.0f, p); // attack in one sample, then the decay begins
    const float increment = 1000.0f / (10.0f * 48000.0f);
    float expected = d.envelope.level;
    for (int k = 0; k < 2000; ++k)
    {
        d.run(1, 1.0f, 1.0f, p);
        expected = sustain + (expected - sustain) * (1.0f - increment);
        ASSERT_NEAR(d.envelope.level, expected, 1e-5) << k;
    }
    EXPECT_GT(d.envelope.level, sustain);

    // A sustain change while the note is held is followed at the decay rate, upwards too.
    d.run(48000, 1.0f, 1.0f, times(0.0f, 10.0f, 0.75f, 100.0f));
    EXPECT_NEAR(d.envelope.level, 0.75f, 1e-4);
    EXPECT_LE(d.envelope.level, 0.75f);
}

TEST(ADSR, PeakLowerThanTheLevelIsHeldUntilTheGateCloses)
{
    Driver d;
    d.run(100, 1.0f, 0.6f, times(0.0f, 0.0f, 1.0f, 100.0f)); // sustain at 0.6
    d.run(10, 0.0f, 0.6f, times(0.0f, 0.0f, 1.0f, 0.0f));    // released at once
    ASSERT_EQ(d.envelope.level, 0.0f);
    d.run(1000, 1.0f, 0.6f, times(0.0f, 0.0f, 1.0f, 100.0f));
    ASSERT_FLOAT_EQ(d.envelope.level, 0.6f);

    // Release half way to 0.3, then a new note with peak 0.2.
    Driver held;
    held.run(100, 1.0f, 0.6f, times(0.0f, 0.0f, 1.0f, 100.0f));
    held.run(2400, 0.0f, 0.6f, times(0.0f, 0.0f, 1.0f, 100.0f));
    const float reached = held.envelope.level;
    ASSERT_NEAR(reached, 0.3f, 1e-3);
    held.run(5000, 1.0f, 0.2f, times(10.0f, 10.0f, 0.5f, 100.0f));
    EXPECT_EQ(held.envelope.state, ADSR::Attack);
    EXPECT_EQ(held.envelope.level, reached);
    // The held level comes out squared over the whole call.
    EXPECT_EQ(held.out[held.out.size() - 4000], reached * reached);
    EXPECT_EQ(held.out.back(), reached * reached);
    held.run(1, 0.0f, 0.2f, times(10.0f, 10.0f, 0.5f, 100.0f));
    EXPECT_EQ(held.envelope.state, ADSR::Release);
}

TEST(ADSR, OnlyAStepFromZeroToExactlyOneStartsANote)
{
    Driver d;
    const auto p = times(1.0f, 10.0f, 0.5f, 10.0f);
    d.run(10, 0.5f, 1.0f, p);
    d.run(10, 1.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.level, 0.0f);
    EXPECT_EQ(d.envelope.state, ADSR::Release);

    Driver falling;
    falling.run(1000, 1.0f, 1.0f, p);
    falling.run(100, 0.5f, 1.0f, p); // not a release
    EXPECT_EQ(falling.envelope.state, ADSR::Decay);
    falling.run(1, 0.0f, 1.0f, p);
    EXPECT_EQ(falling.envelope.state, ADSR::Release);
}

TEST(ADSR, RetriggerRestartsTheAttackFromTheCurrentLevel)
{
    for (bool retrigger : { false, true })
    {
        SCOPED_TRACE(retrigger);
        Driver d;
        d.envelope.retrigger = retrigger;
        const auto p = times(10.0f, 1.0f, 0.4f, 100.0f);
        d.run(2000, 1.0f, 1.0f, p);
        ASSERT_NEAR(d.envelope.level, 0.4f, 1e-4);
        const float sustainLevel = d.envelope.level;
        d.run(1, 1.0f, 1.0f, p, 1.0f); // trigger while the gate stays open
        if (retrigger)
        {
            EXPECT_EQ(d.envelope.state, ADSR::Attack);
            EXPECT_NEAR(d.envelope.level, sustainLevel + 1.0f / 480.0f, 1e-5); // rises from where it was
        }
        else
        {
            EXPECT_EQ(d.envelope.state, ADSR::Decay);
            EXPECT_NEAR(d.envelope.level, sustainLevel, 1e-5);
        }
    }
}

TEST(ADSR, ZeroTimesCompleteAtOnce)
{
    // Attack value 0: the peak after one sample. Decay and release buffers of 0 count as 0.01 ms.
    std::vector<float> zeros(8, 0.0f);
    ADSR::ADSRParameters p = times(0.0f, 0.0f, 0.3f, 0.0f);
    p.decayBuffer = zeros.data();
    p.useDecayBuffer = true;
    p.releaseBuffer = zeros.data();
    p.useReleaseBuffer = true;
    Driver d;
    d.run(1, 1.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.level, 1.0f);
    d.run(1, 1.0f, 1.0f, p);
    EXPECT_FLOAT_EQ(d.envelope.level, 0.3f);
    d.run(1, 0.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.level, 0.0f);
}

TEST(ADSR, FastReleaseTakes128SamplesAndHoldsUntilANoteOn)
{
    Driver d;
    const auto p = times(0.0f, 0.0f, 1.0f, 10000.0f);
    d.run(10, 1.0f, 1.0f, p);
    d.envelope.state = ADSR::FastRelease;
    const unsigned long fall = d.samplesUntil(0.0f, 1.0f, 1.0f, p, 1000);
    EXPECT_NEAR(static_cast<double>(fall), 128.0, 1.0);
    d.run(10, 0.0f, 1.0f, p); // the gate closing does not leave the state
    EXPECT_EQ(d.envelope.state, ADSR::FastRelease);
    d.run(1, 1.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.state, ADSR::Attack);
    EXPECT_EQ(d.envelope.level, 1.0f); // attack of 0 ms: the peak in one sample
}

TEST(ADSR, WithoutAttackFromCurrentLevelANoteFadesToZeroFirst)
{
    Driver d;
    d.envelope.attackFromCurrentLevel = false;
    const auto p = times(0.0f, 0.0f, 1.0f, 0.0f);
    d.run(10, 1.0f, 1.0f, p);
    d.run(1, 0.0f, 1.0f, p);
    // Restore a level by hand: a note-on now fades it out at 1/128 per sample before attacking.
    d.envelope.level = 0.5f;
    d.envelope.state = ADSR::Decay;
    d.run(1, 1.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.state, ADSR::Fade);
    EXPECT_FLOAT_EQ(d.envelope.level, 0.5f - 1.0f / 128.0f);
    const unsigned long fade = d.samplesUntil(0.0f, 1.0f, 1.0f, p, 1000);
    EXPECT_NEAR(static_cast<double>(fade), 63.0, 1.0);
    EXPECT_EQ(d.envelope.state, ADSR::Attack);
    d.run(1, 1.0f, 1.0f, p);
    EXPECT_EQ(d.envelope.level, 1.0f);
}

TEST(ADSR, LinearOutputWhenNotSquared)
{
    Driver d;
    d.envelope.squareOutput = false;
    d.run(481, 1.0f, 1.0f, times(10.0f, 100.0f, 0.5f, 100.0f));
    EXPECT_NEAR(d.out[240], 0.5f, 1e-5);
}

TEST(ADSR, AttackTimeIsLatchedWhileIdle)
{
    Driver d;
    d.run(1, 1.0f, 1.0f, times(10.0f, 10.0f, 1.0f, 10.0f)); // latched 10 ms
    d.run(99, 1.0f, 1.0f, times(1000.0f, 10.0f, 1.0f, 10.0f));
    EXPECT_NEAR(d.envelope.level, 100.0f / 480.0f, 1e-5);

    // With perSampleAttack the buffer is read as it goes; without, its first sample is latched.
    std::vector<float> attack(75, 10.0f);
    for (std::size_t i = 50; i < 75; ++i)
        attack[i] = 1.0f;
    ADSR::ADSRParameters p = times(0.0f, 10.0f, 1.0f, 10.0f);
    p.attackBuffer = attack.data();
    p.useAttackBuffer = true;
    std::vector<float> gate(75, 1.0f), peak(75, 1.0f), out(75);
    for (bool perSample : { true, false })
    {
        SCOPED_TRACE(perSample);
        ADSR envelope;
        envelope.init(1, kEnvelopeRate);
        envelope.perSampleAttack = perSample;
        envelope.process(out.data(), 75, gate.data(), peak.data(), nullptr, p);
        EXPECT_NEAR(envelope.level, perSample ? 50.0f / 480.0f + 25.0f / 48.0f : 75.0f / 480.0f, 1e-5);
    }
}

// A note that starts within a call takes the attack time of its own sample, as when a call starts at
// it: an attack ramping down (after a preset load) gives the same envelope whatever the call lengths.
TEST(ADSR, NoteWithinACallLatchesTheAttackOfItsSample)
{
    constexpr std::size_t total = 8000;
    std::vector<float> attack(total, 0.0f), gate(total, 0.0f), peak(total, 1.0f);
    for (std::size_t i = 0; i < 960; ++i)
        attack[i] = 50.0f * (1.0f - static_cast<float>(i) / 960.0f); // 50 ms down to 0 over 20 ms
    for (std::size_t i = 2756; i < 4100; ++i)
        gate[i] = 1.0f;
    for (std::size_t i = 5000; i < 6000; ++i)
        gate[i] = 1.0f;

    const auto render = [&](std::size_t block)
    {
        ADSR envelope;
        envelope.init(1, kEnvelopeRate);
        ADSR::ADSRParameters p = times(0.0f, 100.0f, 0.5f, 30.0f);
        std::vector<float> out(total);
        for (std::size_t start = 0; start < total; start += block)
        {
            const std::size_t n = std::min(block, total - start);
            p.attackBuffer = attack.data() + start;
            p.useAttackBuffer = true;
            envelope.process(out.data() + start, n, gate.data() + start, peak.data() + start, nullptr, p);
        }
        return out;
    };
    const std::vector<float> reference = render(32);
    // The attack time at the note is 0: full level at once (the output follows one sample late).
    EXPECT_FLOAT_EQ(reference[2757], 1.0f);
    for (std::size_t block : { 1u, 7u, 100u, 4096u })
        EXPECT_EQ(render(block), reference) << "block " << block;
}

TEST(ADSR, ClearAndInit)
{
    Driver d;
    d.run(100, 1.0f, 1.0f, times(1.0f, 1.0f, 0.5f, 1.0f));
    d.envelope.clear();
    EXPECT_EQ(d.envelope.level, 0.0f);
    EXPECT_EQ(d.envelope.state, ADSR::Release);
    EXPECT_FALSE(d.envelope.gateWasOpen);

    d.run(100, 1.0f, 1.0f, times(1.0f, 1.0f, 0.5f, 1.0f));
    const int state = d.envelope.state;
    d.envelope.init(1, 96000.0); // keeps the state, forgets the level
    EXPECT_EQ(d.envelope.state, state);
    EXPECT_EQ(d.envelope.level, 0.0f);
}

TEST(ADSR, ReleasedEnvelopeAlwaysReachesIdle)
{
    // Levels far below audibility, where the arithmetic would creep through the denormal range.
    for (float start : { 1e-8f, 1e-12f, 1e-30f, std::numeric_limits<float>::denorm_min() * 7.0f })
    {
        SCOPED_TRACE(start);
        Driver d;
        d.run(2, 1.0f, 1.0f, times(0.0f, 0.0f, start, 16000.0f));
        d.run(16000 * 48 + 10, 0.0f, 1.0f, times(0.0f, 0.0f, start, 16000.0f));
        EXPECT_EQ(d.envelope.level, 0.0f);
    }
    // Decay towards a sustain of 0 ends at exactly 0, so the release that follows is idle at once.
    Driver d;
    d.run(48000 * 4, 1.0f, 1.0f, times(0.0f, 50.0f, 0.0f, 1000.0f));
    EXPECT_EQ(d.envelope.level, 0.0f);
}

// Long calls take shortcuts where the inputs hold still (no events after the first sample, a level
// that stops moving): they give exactly the envelope of calls one sample long.
TEST(ADSR, LongCallsGiveTheEnvelopeOfSampleBySampleCalls)
{
    const unsigned long total = 48000;
    std::vector<float> gate(total, 0.0f), peak(total, 0.8f), trigger(total, 0.0f), sustain(total, 0.6f);
    std::fill(gate.begin() + 100, gate.begin() + 20000, 1.0f);
    std::fill(gate.begin() + 30000, gate.begin() + 42000, 1.0f);
    std::fill(peak.begin() + 30000, peak.end(), 0.5f);
    trigger[9000] = 1.0f;
    std::fill(sustain.begin() + 12000, sustain.end(), 0.3f);
    for (bool retrigger : {false, true})
        for (bool attackFromCurrentLevel : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << "retrigger " << retrigger << ", from level " << attackFromCurrentLevel);
            auto run = [&](unsigned long call) {
                ADSR envelope;
                envelope.init(1, kEnvelopeRate);
                envelope.retrigger = retrigger;
                envelope.attackFromCurrentLevel = attackFromCurrentLevel;
                std::vector<float> out(total);
                for (unsigned long start = 0; start < total; start += call)
                {
                    const unsigned long n = std::min(call, total - start);
                    if (start == 40960) // a call start for every length below
                        envelope.state = ADSR::FastRelease;
                    ADSR::ADSRParameters p = times(3.0f, 80.0f, 0.6f, 150.0f);
                    p.sustainBuffer = sustain.data() + start;
                    p.useSustainBuffer = true;
                    envelope.process(out.data() + start, n, gate.data() + start, peak.data() + start,
                                     trigger.data() + start, p);
                }
                out.push_back(envelope.level);
                out.push_back(static_cast<float>(envelope.state));
                return out;
            };
            const std::vector<float> reference = run(1);
            for (unsigned long call : {64ul, 512ul, 4096ul})
            {
                const std::vector<float> out = run(call);
                for (std::size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], reference[i]) << call << " " << i;
            }
        }
}

TEST(ADSR, PropertyRandomSettingsStayFiniteAndBounded)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto time = [&](int ends) { return ends == 0 ? 0.0f : ends == 1 ? 16000.0f : 16000.0f * std::pow(unit(rng), 3.0f); };
    std::vector<float> out(4096), gate(4096), peak(4096), trigger(4096), attack(4096), decay(4096), sustain(4096),
        release(4096);
    for (int round = 0; round < 200; ++round)
    {
        ADSR envelope;
        envelope.init(1, round % 2 == 0 ? 44100.0 : 96000.0);
        envelope.retrigger = rng() % 2 == 0;
        for (int call = 0; call < 6; ++call)
        {
            const std::size_t n = 1 + rng() % 4096;
            const int ends = static_cast<int>(rng() % 3);
            const float g = (rng() % 3 == 0) ? 0.0f : 1.0f;
            for (std::size_t i = 0; i < n; ++i)
            {
                gate[i] = (rng() % 500 == 0) ? 1.0f - g : g;
                peak[i] = ends == 0 ? 1.0f : unit(rng);
                trigger[i] = rng() % 700 == 0 ? 1.0f : 0.0f;
                attack[i] = time(ends);
                decay[i] = time(ends);
                sustain[i] = ends == 1 ? 1.0f : ends == 0 ? 0.0f : unit(rng);
                release[i] = time(ends);
            }
            ADSR::ADSRParameters p = times(attack[0], decay[0], sustain[0], release[0]);
            p.attackBuffer = attack.data();
            p.decayBuffer = decay.data();
            p.sustainBuffer = sustain.data();
            p.releaseBuffer = release.data();
            p.useAttackBuffer = rng() % 2 == 0;
            p.useDecayBuffer = rng() % 2 == 0;
            p.useSustainBuffer = rng() % 2 == 0;
            p.useReleaseBuffer = rng() % 2 == 0;
            ASSERT_NO_ALLOC(envelope.process(out.data(), n, gate.data(), peak.data(), trigger.data(), p));
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(out[i]));
                ASSERT_GE(out[i], 0.0f);
                ASSERT_LE(out[i], 1.0f);
            }
        }
        // Closing the gate for the longest release always ends at idle.
        const float releaseTime = 16000.0f;
        ADSR::ADSRParameters p = times(1.0f, 1.0f, 0.5f, releaseTime);
        gate[0] = 1.0f;
        envelope.process(out.data(), 1, gate.data(), peak.data(), nullptr, p);
        std::fill(gate.begin(), gate.end(), 0.0f);
        // The level is single precision: steps of about 1e-6 on a level near 1 round to whole ulps, which
        // can stretch a 16 s line by a few percent at high sample rates. Allow 6 %.
        const auto total = static_cast<unsigned long>(1.06 * releaseTime * envelope.sampleRate / 1000.0) + 2;
        for (unsigned long done = 0; done < total; done += 4096)
            envelope.process(out.data(), 4096, gate.data(), peak.data(), nullptr, p);
        ASSERT_EQ(envelope.level, 0.0f) << "round " << round;
    }
}
