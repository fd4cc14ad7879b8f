/*
 * Checks a phase accumulator that writes its current position for each sample and then advances by
 * frequency / sample rate, keeping the end position per channel for the next call. Frequency comes
 * as a value or a per-sample buffer. Modulation, offsets and shaping alter the written phase,
 * while triggers, resync and clear restart the carried one. Wrapping drops whole cycles but keeps
 * the sign, so phases lie between -1 and 1. Many tests skip init and rely on the default setup of
 * two channels at 44100 Hz.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Oscillators/Phasor.h"

namespace
{
PhasorParameters atFrequency(float hz)
{
    PhasorParameters p;
    p.frequency = hz;
    return p;
}

// The parameters hold the caller's pointer, so the buffer must outlive the process call.
PhasorParameters withBuffer(float* hz)
{
    PhasorParameters p;
    p.frequencyBuffer = hz;
    p.useFrequencyBuffer = true;
    return p;
}

// Distance on the unit circle, so 0.99999 and 0 count as neighbours.
float cyclicDistance(float a, float b)
{
    float d = std::fabs(a - b);
    // Dropping whole cycles makes a signed phase equal to its positive counterpart: -0.01 and 0.99
    // differ by 1, which becomes 0. For 0.99999 and 0 the shorter way round is 0.00001.
    d -= std::floor(d);
    return std::min(d, 1.0f - d);
}
}

TEST(Phasor, ValueIncrementsAndCarriedPhase)
{
    struct Case
    {
        double fs;
        float hz;
        // Cycles per sample, hz / fs: 1200 / 48000 = 0.025, and -960 / 96000 = -0.01 for a phase
        // running backwards.
        float increment;
    } cases[] = { { 44100.0, 441.0f, 0.01f }, { 48000.0, 1200.0f, 0.025f }, { 44100.0, 0.0f, 0.0f },
                  { 96000.0, -960.0f, -0.01f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.fs);
        Phasor phasor;
        phasor.init(1, c.fs);
        std::vector<float> phase(100);
        phasor.process(phase.data(), 100, 0, atFrequency(c.hz));
        for (int i = 0; i < 100; ++i)
        {
            float expected = float(i) * c.increment;
            // trunc rather than floor, so a negative phase stays negative, as in the phasor's own
            // wrap.
            expected -= std::trunc(expected);
            ASSERT_LT(cyclicDistance(phase[i], expected), 1e-5f) << i;
        }
        // The carried phase is the position of the sample that would come next: 100 steps of 0.025
        // make 2.5 cycles, which is 0.5.
        EXPECT_LT(cyclicDistance(phasor.getPhase(0), 100.0f * c.increment), 1e-5f);
    }
}

TEST(Phasor, FourFortyOneHertzReturnsToZeroAfterOneHundredSamples)
{
    Phasor phasor;
    std::vector<float> phase(100);
    phasor.process(phase.data(), 100, 0, atFrequency(441.0f));
    EXPECT_FLOAT_EQ(phase[0], 0.0f);
    EXPECT_NEAR(phase[1], 0.01f, 1e-7f);
    EXPECT_NEAR(phase[2], 0.02f, 1e-7f);
    EXPECT_NEAR(phase[50], 0.5f, 1e-6f);
    // Rounding may leave the phase just under 1 instead of at 0, hence the cyclic comparison.
    EXPECT_LT(cyclicDistance(phasor.getPhase(0), 0.0f), 1e-5f);
}

TEST(Phasor, ConstantBufferMatchesValueAndFormsMayAlternate)
{
    Phasor byValue;
    Phasor mixed;
    std::vector<float> hz(300, 523.25f);
    std::vector<float> a(300), b(300);
    // Six calls make 1800 samples in a row, so a phase lost or shifted when switching between
    // buffer and value would show in the next block.
    for (int call = 0; call < 6; ++call)
    {
        SCOPED_TRACE(call);
        byValue.process(a.data(), 300, 0, atFrequency(523.25f));
        if (call % 2 == 0)
            mixed.process(b.data(), 300, 0, withBuffer(hz.data()));
        else
            mixed.process(b.data(), 300, 0, atFrequency(523.25f));
        for (int i = 0; i < 300; ++i)
            ASSERT_LT(cyclicDistance(a[i], b[i]), 2e-5f) << i;
    }
}

TEST(Phasor, VaryingBufferIntegratesFrequency)
{
    const double fs = 48000.0;
    Phasor phasor;
    phasor.init(1, fs);
    std::vector<float> hz(1000), phase(1000);
    for (int i = 0; i < 1000; ++i)
        hz[i] = 100.0f + 5.0f * float(i);
    phasor.process(phase.data(), 1000, 0, withBuffer(hz.data()));
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        // The sum is compared before hz[i] is added, because a sample's own frequency moves only
        // the samples after it. Sample 2 is at (100 + 105) / 48000, about 0.00427. The sum passes
        // 54 cycles by the end, and cyclicDistance removes the whole ones.
        ASSERT_LT(cyclicDistance(phase[i], float(sum / fs)), 1e-4f) << i;
        sum += hz[i];
    }
    EXPECT_LT(cyclicDistance(phasor.getPhase(0), float(sum / fs)), 1e-4f);
}

TEST(Phasor, PhaseModulationIsAddedBeforeTheSignedWrap)
{
    struct Case
    {
        float start;
        float modulation;
        // 0.9 + 0.3 = 1.2 wraps to 0.2, and 0.5 - 1.75 = -1.25 wraps to -0.25, not 0.75. Wrapping
        // the carried phase alone, before the addition, would leave 1.2 and -1.25.
        float expected;
    } cases[] = { { 0.1f, -0.3f, -0.2f }, { 0.1f, 0.3f, 0.4f }, { 0.9f, 0.3f, 0.2f }, { 0.5f, -1.75f, -0.25f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.modulation);
        Phasor phasor;
        phasor.init(2, 44100.0);
        std::vector<float> warm(1);
        // One sample at start * fs Hz moves the carried phase of channel 1 to `start`.
        phasor.process(warm.data(), 1, 1, atFrequency(c.start * 44100.0f));
        std::vector<float> mod(8, c.modulation);
        // One pointer per channel, indexed by the channel number. The null entry belongs to
        // channel 0, which is not processed here.
        float* perChannel[2] = { nullptr, mod.data() };
        PhasorParameters p = atFrequency(0.0f);
        p.phaseModulation = perChannel;
        std::vector<float> phase(8);
        phasor.process(phase.data(), 8, 1, p);
        for (float v : phase)
            EXPECT_NEAR(v, c.expected, 1e-5f);
        // The carried phase is not modulated.
        EXPECT_NEAR(phasor.getPhase(1), c.start, 1e-5f);
    }
}

TEST(Phasor, PhaseModulationEntryOfOtherChannelIsIgnored)
{
    Phasor phasor;
    std::vector<float> mod(8, 0.25f);
    float* perChannel[2] = { nullptr, mod.data() };
    PhasorParameters p = atFrequency(0.0f);
    p.phaseModulation = perChannel;
    // The fill value 9 is no valid phase, so a sample left unwritten would be noticed.
    std::vector<float> phase(8, 9.0f);
    phasor.process(phase.data(), 8, 0, p);
    for (float v : phase)
        EXPECT_EQ(v, 0.0f);
}

TEST(Phasor, PhaseBufferAndOffsetAreAdded)
{
    Phasor phasor;
    phasor.phaseOffset = 0.25f;
    // With the offset of 0.25 and a carried phase of 0, 0.8 gives 1.05 and wraps to 0.05, while
    // -0.5 gives -0.25 and keeps its sign.
    std::vector<float> offset { 0.0f, 0.5f, 0.8f, -0.5f };
    PhasorParameters p = atFrequency(0.0f);
    p.phaseBuffer = offset.data();
    std::vector<float> phase(4);
    phasor.process(phase.data(), 4, 0, p);
    EXPECT_NEAR(phase[0], 0.25f, 1e-6f);
    EXPECT_NEAR(phase[1], 0.75f, 1e-6f);
    EXPECT_NEAR(phase[2], 0.05f, 1e-6f);
    EXPECT_NEAR(phase[3], -0.25f, 1e-6f);
}

TEST(Phasor, ShapeAmountBendsWrappedPhaseWithPositiveSigmoid)
{
    Phasor phasor;
    std::vector<float> phase(4), amount(4, 1.0f);
    std::vector<float> offset { 0.0f, 0.25f, 0.5f, 0.75f };
    // Zero frequency holds the carried phase at 0, so the offsets alone set the input of the
    // shaper and the second call below sees the same positions.
    PhasorParameters p = atFrequency(0.0f);
    p.phaseBuffer = offset.data();
    p.shapeAmount = amount.data();
    phasor.process(phase.data(), 4, 0, p);
    // x (1 - k) / (1 + k - 2k |x|) with k = 0.98
    const float k = 0.98f;
    for (int i = 0; i < 4; ++i)
    {
        const float x = offset[i];
        EXPECT_NEAR(phase[i], x * (1 - k) / (1 + k - 2 * k * x), 1e-6f);
    }

    // An amount of zero leaves the phase as it is.
    std::fill(amount.begin(), amount.end(), 0.0f);
    phasor.process(phase.data(), 4, 0, p);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(phase[i], offset[i], 1e-6f);
}

TEST(Phasor, TriggerRestartsPhaseAtTriggerSample)
{
    const double fs = 44100.0;
    Phasor phasor;
    phasor.init(1, fs);
    // Triggering is a setting of the phasor; the buffer in the parameters has no effect without
    // it.
    phasor.setTrigger(true);
    std::vector<float> warm(37);
    std::vector<float> hz(64, 441.0f), trigger(64, 0.0f), phase(64);
    phasor.process(warm.data(), 37, 0, atFrequency(441.0f)); // carried phase 0.37
    trigger[10] = 1.0f;
    PhasorParameters p = withBuffer(hz.data());
    p.trigger = trigger.data();
    phasor.process(phase.data(), 64, 0, p);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(phase[i], 0.37f + 0.01f * float(i), 1e-5f) << i;
    // The trigger sample itself already reads 0; the restart is not delayed by one sample.
    for (int i = 10; i < 64; ++i)
        EXPECT_NEAR(phase[i], 0.01f * float(i - 10), 1e-5f) << i;
    // 64 - 10 = 54 steps of 0.01 follow the restart, and the earlier 0.37 no longer counts.
    EXPECT_NEAR(phasor.getPhase(0), 0.54f, 1e-5f);
}

TEST(Phasor, TriggerAtFirstSampleOrVaryingFrequency)
{
    Phasor phasor;
    phasor.setTrigger(true);
    std::vector<float> warm(20);
    // Leaves a carried phase of 0.2, so a missed trigger at sample 0 would shift the first
    // samples.
    phasor.process(warm.data(), 20, 0, atFrequency(441.0f));
    std::vector<float> hz(16), trigger(16, 0.0f), phase(16);
    for (int i = 0; i < 16; ++i)
        hz[i] = 441.0f * float(1 + i % 3);
    trigger[0] = 1.0f;
    // A trigger need not reach 1: 0.5 restarts the phase as well.
    trigger[9] = 0.5f;
    PhasorParameters p = withBuffer(hz.data());
    p.trigger = trigger.data();
    phasor.process(phase.data(), 16, 0, p);
    double sum = 0.0;
    for (int i = 0; i < 16; ++i)
    {
        // The reset comes before the comparison because sample 9 must already read 0. The sum
        // starts at 0 for the same reason: sample 0 has a trigger too.
        if (i == 9)
            sum = 0.0;
        EXPECT_NEAR(phase[i], sum / 44100.0, 1e-5) << i;
        sum += hz[i];
    }
}

TEST(Phasor, TriggerIgnoredWhenTriggeringIsOffOrFrequencyIsAValue)
{
    std::vector<float> trigger(32, 0.0f), hz(32, 441.0f), phase(32), reference(32);
    trigger[5] = 1.0f;
    Phasor off;
    PhasorParameters p = withBuffer(hz.data());
    p.trigger = trigger.data();
    off.process(phase.data(), 32, 0, p);
    // Six steps of 0.01. A restart at sample 5 would have left 0.01 here.
    EXPECT_NEAR(phase[6], 0.06f, 1e-6f);

    // A second phasor, so this half also starts from phase 0. Triggering is on this time, but the
    // frequency is a single value, and that form does not read the triggers.
    Phasor valueForm;
    valueForm.setTrigger(true);
    PhasorParameters v = atFrequency(441.0f);
    v.trigger = trigger.data();
    valueForm.process(phase.data(), 32, 0, v);
    EXPECT_NEAR(phase[6], 0.06f, 1e-6f);
}

TEST(Phasor, ResyncResetsOneChannelOnly)
{
    Phasor phasor;
    phasor.init(2, 44100.0);
    std::vector<float> phase(30);
    phasor.process(phase.data(), 30, 0, atFrequency(441.0f));
    phasor.process(phase.data(), 30, 1, atFrequency(441.0f));
    phasor.resync(1);
    EXPECT_NEAR(phasor.getPhase(0), 0.3f, 1e-6f);
    EXPECT_EQ(phasor.getPhase(1), 0.0f);
    phasor.resync(7); // no such channel: nothing happens
    EXPECT_NEAR(phasor.getPhase(0), 0.3f, 1e-6f);
}

TEST(Phasor, InitKeepsExistingPhasesAndClearResetsThem)
{
    Phasor phasor;
    std::vector<float> phase(30);
    // Channel 1 is usable before init, and the later init to 14 channels must keep its 0.3 while
    // the added channels start at 0.
    phasor.process(phase.data(), 30, 1, atFrequency(441.0f));
    phasor.init(14, 44100.0);
    EXPECT_NEAR(phasor.getPhase(1), 0.3f, 1e-6f);
    EXPECT_EQ(phasor.getPhase(13), 0.0f);
    phasor.process(phase.data(), 30, 13, atFrequency(441.0f));
    EXPECT_NEAR(phase[29], 0.29f, 1e-6f);
    phasor.clear();
    EXPECT_EQ(phasor.getPhase(1), 0.0f);
    EXPECT_EQ(phasor.getPhase(13), 0.0f);
}

TEST(Phasor, UnknownChannelGivesSilentPhase)
{
    Phasor phasor;
    std::vector<float> phase(8, 5.0f);
    // A default phasor has channels 0 and 1, so channel 2 is one past the end. The output is
    // overwritten with zeros rather than left at 5.
    phasor.process(phase.data(), 8, 2, atFrequency(441.0f));
    for (float v : phase)
        EXPECT_EQ(v, 0.0f);
}

TEST(Phasor, NonFiniteFrequencyDoesNotStickToTheChannel)
{
    for (float bad : { NAN, INFINITY, -INFINITY })
    {
        SCOPED_TRACE(bad);
        Phasor phasor;
        std::vector<float> hz(16, 441.0f), phase(16);
        // The bad value sits in the last sample, whose frequency affects just the carried phase. A
        // NaN kept there would spoil each later block, so the phase has to fall back to 0.
        hz[15] = bad;
        phasor.process(phase.data(), 16, 0, withBuffer(hz.data()));
        EXPECT_EQ(phasor.getPhase(0), 0.0f);
        phasor.process(phase.data(), 16, 0, atFrequency(bad));
        EXPECT_EQ(phasor.getPhase(0), 0.0f);
        phasor.process(phase.data(), 16, 0, atFrequency(441.0f));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(phase[i], 0.01f * float(i), 1e-6f);
    }
}

TEST(Phasor, PropertyPhaseFiniteAndInsideOneCycle)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    const double rates[] = { 44100.0, 48000.0, 192000.0 };
    std::vector<float> hz(4096), mod(4096), offset(4096), amount(4096), trigger(4096), phase(4096);
    for (double fs : rates)
    {
        const float nyquist = static_cast<float>(fs / 2);
        // One phasor lives through the 100 rounds of a rate, so phases carried out of extreme
        // blocks feed later ones.
        Phasor phasor;
        phasor.init(4, fs);
        for (int round = 0; round < 100; ++round)
        {
            phasor.setTrigger(round % 5 == 4);
            const unsigned long n = round == 0 ? 4096 : (round == 1 ? 1 : length(rng));
            const bool ends = round % 3 == 0;
            for (unsigned long i = 0; i < n; ++i)
            {
                const float r = unit(rng);
                // Half the sample rate in either direction is an advance of half a cycle per
                // sample. The edge rounds jump between those limits and standstill.
                hz[i] = ends ? (r < 0.33f ? 0.0f : (r < 0.66f ? nyquist : -nyquist)) : (2.0f * r - 1.0f) * nyquist;
                mod[i] = ends ? (r < 0.5f ? -8.0f : 8.0f) : 16.0f * unit(rng) - 8.0f;
                offset[i] = unit(rng) * 2.0f - 1.0f;
                amount[i] = ends ? (r < 0.5f ? -1.0f : 1.0f) : 2.0f * unit(rng) - 1.0f;
                trigger[i] = unit(rng) < 0.01f ? 1.0f : 0.0f;
            }
            float* perChannel[4] = { mod.data(), nullptr, mod.data(), nullptr };
            PhasorParameters p;
            p.frequency = hz[0];
            p.frequencyBuffer = hz.data();
            p.useFrequencyBuffer = round % 2 == 1;
            // The channel also follows round % 4, so channel 0 gets no modulation array, channel 2
            // gets real modulation, and channels 1 and 3 get an array whose entry is null.
            p.phaseModulation = round % 4 == 0 ? nullptr : perChannel;
            p.phaseBuffer = round % 3 == 1 ? offset.data() : nullptr;
            p.shapeAmount = round % 7 == 3 ? amount.data() : nullptr;
            p.trigger = trigger.data();
            const unsigned long channel = static_cast<unsigned long>(round % 4);
            EXPECT_NO_ALLOC(phasor.process(phase.data(), n, channel, p));
            for (unsigned long i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(phase[i])) << round << " " << i;
                // Strictly below 1 in size, but of either sign, since the wrap keeps the sign.
                ASSERT_LT(std::fabs(phase[i]), 1.0f) << round << " " << i;
            }
            ASSERT_LT(std::fabs(phasor.getPhase(channel)), 1.0f);
        }
    }
}
