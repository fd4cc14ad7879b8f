/*
 * Checks a single oscillator against values worked out independently: closed formulas for the
 * plain waveforms, a hand-written table read for the band-limited ones and the bare recursion for
 * the noise. Many tests set phaseIsInput, where process takes phases from the buffer and replaces
 * them with the waveform in place, so phases needed later are copied first. The others call init
 * and let the oscillator run its own phase, which carries over from call to call until clear.
 * generateWave is also called directly to test the table read alone, with the table passed in. The
 * last tests cover random settings and moving frequencies.
 */
#include "ProcessBlock/Oscillators/Oscillator.h"
#include "ProcessBlock/Oscillators/Wavetables.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace VarnikDSP;

namespace
{
constexpr float twoPi = 6.2831855f;

// Linear interpolation in the whole table, as the band-limited read does it; the last entry from the
// last index on.
float tableAt(const float* table, double position)
{
    const double last = static_cast<double>(Wavetables::tableLength - 1);
    // From the last index on there is no entry i + 1 to interpolate towards.
    if (position >= last)
        return table[Wavetables::tableLength - 1];
    const double q = std::floor(position);
    const auto i = static_cast<std::size_t>(q);
    return static_cast<float>(table[i] + (position - q) * (table[i + 1] - table[i]));
}

// Sub-table k read at phase p: one sample into the sub-table.
float subTableRead(const float* table, std::size_t k, float p)
{
    return tableAt(table, 1024.0 * static_cast<double>(k) + 1.0 + 1024.0 * static_cast<double>(p));
}

// The caller's buffer supplies the phases, so tests using this without a phasor run don't need
// init first.
OscillatorParameters phaseInput()
{
    OscillatorParameters p;
    p.phaseIsInput = true;
    return p;
}

// Stores the pointer alone, so the frequencies must stay in place and cover as many samples as the
// call plays.
OscillatorParameters withFrequencyBuffer(float* frequency)
{
    OscillatorParameters p;
    p.frequencyBuffer = frequency;
    p.useFrequencyBuffer = true;
    return p;
}
} // namespace

// For positive frequencies the expected index is 22050 / f rounded down and held at 734. 440 Hz
// gives 50.1 and so 50, 30.05 Hz gives 733.8 and so 733, while 30 Hz gives 735 and is held at 734.
// Above 22050 Hz the quotient drops below 1 and selects sub-table 0. Zero goes to 734, and
// negative or infinite frequencies go to 0.
TEST(Oscillator, BandLimitedReadChoosesTheSubTableFromTheFrequency)
{
    struct Case
    {
        float frequency;
        std::size_t subTable;
    };
    const Case cases[] = {
        { 100.0f, 220 },  { 30.0f, 734 },     { 22051.0f, 0 }, { 22050.0f, 1 }, { 11025.0f, 2 },
        { 11024.0f, 2 },  { 7350.0f, 3 },     { 440.0f, 50 },  { 1.0f, 734 },   { 30.04f, 734 },
        { 30.05f, 733 },  { 0.0f, 734 },      { -10.0f, 0 },   { std::numeric_limits<float>::infinity(), 0 },
    };
    Oscillator saw(Oscillator::saw, Oscillator::none, true);
    // Phases whose table positions are exact in single precision (a sixteenth of a sample near the end).
    const float phases[] = { 0.0f, 0.125f, 0.25f, 0.5f, 700.5f / 1024.0f, 1023.5f / 1024.0f };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz");
        // Filled anew for each frequency because generateWave overwrites the phases with its
        // output.
        std::vector<float> buffer(std::begin(phases), std::end(phases));
        std::vector<float> frequency(buffer.size(), c.frequency);
        saw.generateWave(buffer.data(), buffer.size(), frequency.data(), sawtable());
        for (std::size_t i = 0; i < buffer.size(); ++i)
            EXPECT_NEAR(buffer[i], subTableRead(sawtable(), c.subTable, phases[i]), 1e-6) << "phase " << phases[i];
    }
}

TEST(Oscillator, AboveTheTablesNyquistTheReadIsSilent)
{
    // Sub-table 0 is silence. Only the last 1/1024 of the cycle, which reads one sample into the next
    // sub-table (so that the wrap interpolates into the start of the cycle), leaves it.
    Oscillator saw(Oscillator::saw, Oscillator::none, true);
    // With 4096 steps per cycle, four phases, 4092 to 4095, fall into the last 1/1024 and test the
    // part that isn't silent.
    const int n = 4096;
    std::vector<float> phase(n), frequency(n, 22051.0f);
    for (int i = 0; i < n; ++i)
        phase[static_cast<std::size_t>(i)] = static_cast<float>(i) / n;
    std::vector<float> out = phase;
    OscillatorParameters p = withFrequencyBuffer(frequency.data());
    p.phaseIsInput = true;
    saw.process(out.data(), n, 0, p);
    for (int i = 0; i < n; ++i)
    {
        // At phase 1023/1024 the read position is exactly 1024, the first entry of sub-table 1, so
        // exact zero is required only below that. The limit for the rest is a unit sine one sample
        // into a cycle of 1024, about 0.0061.
        if (phase[static_cast<std::size_t>(i)] < 1023.0f / 1024.0f)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
        else
            ASSERT_LE(std::abs(out[static_cast<std::size_t>(i)]), std::sin(twoPi / 1024.0f)) << i;
    }
}

TEST(Oscillator, NegativePhaseReadsTheSubTableBelow)
{
    Oscillator saw(Oscillator::saw, Oscillator::none, true);
    // The position is 220 x 1024 + 1 - 307, which equals 219 x 1024 + 1 + 717. A negative phase is
    // therefore not wrapped within its own sub-table but reads the end of the one before it.
    float phase = -307.0f / 1024.0f;
    float frequency = 100.0f; // sub-table 220
    saw.generateWave(&phase, 1, &frequency, sawtable());
    EXPECT_NEAR(phase, subTableRead(sawtable(), 219, 717.0f / 1024.0f), 1e-7);
}

TEST(Oscillator, NonFiniteFrequenciesAndPhasesStayInsideTheTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Paired with the phases by index. The first seven entries vary the frequency at an ordinary
    // phase of 0.5, and the last three add phases that are not finite, once together with a NaN
    // frequency.
    std::vector<float> frequency = { nan, inf, -inf, 0.0f, -1.0f, 1e-30f, 1e30f, 100.0f, nan, 100.0f };
    std::vector<float> phase = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, nan, inf, -inf };
    // These three types read the tables when band-limited. The square does so twice per sample, so
    // it has two positions that must stay in range.
    for (Oscillator::Type type : { Oscillator::triangle, Oscillator::saw, Oscillator::square })
    {
        SCOPED_TRACE(type);
        Oscillator oscillator(type, Oscillator::none, true);
        std::vector<float> buffer = phase;
        OscillatorParameters p = withFrequencyBuffer(frequency.data());
        p.phaseIsInput = true;
        oscillator.process(buffer.data(), buffer.size(), 0, p);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            EXPECT_TRUE(std::isfinite(buffer[i])) << i;
    }
}

TEST(Oscillator, PlainWaveformsFromThePhase)
{
    struct Case
    {
        Oscillator::Type type;
        float phase;
        float expected;
    };
    // The values follow from 4 x |p - 0.5| - 1 for the triangle, 2p - 1 for the saw and 1 - 2p for
    // the inverted saw. The triangle at 0.875 gives 4 x 0.375 - 1 = 0.5.
    const Case cases[] = {
        { Oscillator::cosine, 0.0f, 1.0f },        { Oscillator::cosine, 0.5f, -1.0f },
        { Oscillator::cosine, 0.25f, 0.0f },       { Oscillator::sine, 0.0f, 0.0f },
        { Oscillator::sine, 0.25f, 1.0f },         { Oscillator::sine, 0.75f, -1.0f },
        { Oscillator::triangle, 0.0f, 1.0f },      { Oscillator::triangle, 0.5f, -1.0f },
        { Oscillator::triangle, 0.25f, 0.0f },     { Oscillator::triangle, 0.875f, 0.5f },
        { Oscillator::saw, 0.0f, -1.0f },          { Oscillator::saw, 0.75f, 0.5f },
        { Oscillator::saw, 0.5f, 0.0f },           { Oscillator::invertedSaw, 0.0f, 1.0f },
        { Oscillator::invertedSaw, 0.25f, 0.5f },  { Oscillator::invertedSaw, 0.75f, -0.5f },
        // The square is moved by a quarter cycle: +1 from 0.25 to below 0.75.
        { Oscillator::square, 0.0f, -1.0f },       { Oscillator::square, 0.24f, -1.0f },
        { Oscillator::square, 0.25f, 1.0f },       { Oscillator::square, 0.5f, 1.0f },
        { Oscillator::square, 0.74f, 1.0f },       { Oscillator::square, 0.75f, -1.0f },
        { Oscillator::square, 0.9f, -1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " phase " << c.phase);
        Oscillator oscillator(c.type, Oscillator::none, false);
        float buffer = c.phase;
        oscillator.process(&buffer, 1, 0, phaseInput());
        EXPECT_NEAR(buffer, c.expected, 1e-6);
    }
}

TEST(Oscillator, BandLimitedFormsSitAQuarterCycleFromThePlainOnes)
{
    std::vector<float> frequency(1, 100.0f);
    OscillatorParameters p = phaseInput();
    p.frequencyBuffer = frequency.data();

    // Plain triangle +1 at phase 0; the table triangle 0 there and +1 a quarter cycle later.
    Oscillator plain(Oscillator::triangle, Oscillator::none, false);
    Oscillator table(Oscillator::triangle, Oscillator::none, true);
    // Table reads start one sample in, so phase 255/1024 lands on sample 256, exactly a quarter of
    // the 1024.
    float a = 0.0f, b = 0.0f, c = 255.0f / 1024.0f;
    plain.process(&a, 1, 0, p);
    table.process(&b, 1, 0, p);
    table.process(&c, 1, 0, p);
    EXPECT_EQ(a, 1.0f);
    EXPECT_NEAR(b, subTableRead(tritable(), 220, 0.0f), 1e-7);
    // Phase 0 reads sample 1 and not sample 0, so the result is near zero but not equal to it. A
    // triangle climbing to 1 over 256 samples is at about 0.004 there.
    EXPECT_NEAR(b, 0.0f, 0.01f);
    EXPECT_EQ(c, 1.0f); // sample 256 of the sub-table

    // The plain saw rises, the table saw falls.
    Oscillator plainSaw(Oscillator::saw, Oscillator::none, false);
    Oscillator tableSaw(Oscillator::saw, Oscillator::none, true);
    float early = 0.2f, late = 0.8f, tableEarly = 0.2f, tableLate = 0.8f;
    plainSaw.process(&early, 1, 0, p);
    plainSaw.process(&late, 1, 0, p);
    tableSaw.process(&tableEarly, 1, 0, p);
    tableSaw.process(&tableLate, 1, 0, p);
    EXPECT_LT(early, late);
    EXPECT_GT(tableEarly, tableLate);

    // The inverted saw stays plain even when band-limited.
    Oscillator inverted(Oscillator::invertedSaw, Oscillator::none, true);
    // The plain formula 1 - 2 x 0.25 gives 0.5, with no table offset.
    float x = 0.25f;
    inverted.process(&x, 1, 0, p);
    EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST(Oscillator, BandLimitedSquareHasTheEdgesOfThePlainOne)
{
    Oscillator square(Oscillator::square, Oscillator::none, true);
    const int n = 1024;
    std::vector<float> phase(n), frequency(n, 100.0f);
    for (int i = 0; i < n; ++i)
        phase[i] = static_cast<float>(i) / n;
    std::vector<float> out = phase;
    OscillatorParameters p = phaseInput();
    p.frequencyBuffer = frequency.data();
    square.process(out.data(), n, 0, p);
    for (int i = 0; i < n; ++i)
    {
        const float ph = phase[i];
        // Away from the edges (0.25 and 0.75) the level is within the ripple of +-1.
        if (std::abs(ph - 0.25f) < 0.02f || std::abs(ph - 0.75f) < 0.02f)
            continue;
        // Phases within 0.02 of an edge, about 20 samples on either side, were skipped above
        // because the limited bandwidth gives the edge a slope there.
        const float expected = (ph >= 0.25f && ph < 0.75f) ? 1.0f : -1.0f;
        ASSERT_NEAR(out[i], expected, 0.15f) << "phase " << ph;
    }
    // Difference of two saw reads half a cycle apart.
    float single = 0.625f;
    // The quarter-cycle offset moves 0.625 to 0.875, and half a cycle away lies 0.375. The table
    // saw falls, so it is near 0.25 at 0.375 and near -0.75 at 0.875. Their difference is close to
    // +1, the high half of the square.
    square.process(&single, 1, 0, p);
    const float t = 0.875f; // after the quarter-cycle offset
    const float expected = subTableRead(sawtable(), 220, 0.375f) - subTableRead(sawtable(), 220, t);
    EXPECT_NEAR(single, expected, 1e-6);
}

TEST(Oscillator, RunsItsPhasorFromTheFrequency)
{
    Oscillator sine(Oscillator::sine, Oscillator::none, false);
    sine.init(1, 44100.0);
    OscillatorParameters p;
    p.frequency = 441.0f;
    std::vector<float> out(300);
    sine.process(out.data(), 100, 0, p);
    sine.process(out.data() + 100, 200, 0, p); // the phase carries over between calls
    // 441 Hz at 44100 Hz is 0.01 cycle per sample, so the sine repeats every 100 samples and
    // sample 25 must be its peak.
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], std::sin(twoPi * 0.01f * static_cast<float>(i % 100)), 2e-4) << i;

    // Channels keep their own phase; clear restarts every channel.
    Oscillator cosine(Oscillator::cosine, Oscillator::none, false);
    cosine.init(2, 44100.0);
    std::vector<float> a(50), b(1);
    // Half a cycle on channel 0. Channel 1 must still be at phase 0, where the cosine is 1.
    cosine.process(a.data(), 50, 0, p);
    cosine.process(b.data(), 1, 1, p);
    EXPECT_FLOAT_EQ(b[0], 1.0f);
    // Without this, channel 0 would go on from half a cycle and give -1 instead of 1.
    cosine.clear();
    cosine.process(b.data(), 1, 0, p);
    EXPECT_FLOAT_EQ(b[0], 1.0f);
}

TEST(Oscillator, PhaseInputCosineAtHalfACycle)
{
    Oscillator cosine(Oscillator::cosine, Oscillator::none, true);
    // One phase for the whole buffer, so each sample must be cos(pi) = -1. No frequency is given
    // although the oscillator is band-limited, because the cosine comes from the phase alone.
    std::vector<float> buffer(64, 0.5f);
    cosine.process(buffer.data(), buffer.size(), 0, phaseInput());
    for (float v : buffer)
        ASSERT_FLOAT_EQ(v, -1.0f);
}

TEST(Oscillator, PhaseCurverSetsThePulseWidth)
{
    // The bend runs in two straight lines from (0, 0) through (w, 1 - w) to (1, 1), and the edge
    // is where it crosses 0.5. For w = 0.75 the corner is (0.75, 0.25), the crossing is at 0.75 +
    // 0.25 x 0.25 / 0.75 = 5/6, and 1/6 of the cycle stays high. Width 0 is held at 0.01, which is
    // where 0.01 / 0.99 comes from.
    struct Case
    {
        float width;
        float highFraction; // share of the cycle at +1
    };
    // The curver maps the width w to 1 - w, so the plain square is high where the bent phase >= 0.5.
    const Case cases[] = { { 0.5f, 0.5f }, { 0.75f, 1.0f / 6.0f }, { 0.25f, 5.0f / 6.0f }, { 0.0f, 1.0f - 0.5f * 0.01f / 0.99f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        Oscillator square(Oscillator::square, Oscillator::phaseCurver, false);
        const int n = 4096;
        std::vector<float> buffer(n);
        // Phases are taken at the middle of each step so that none falls exactly on 0.5 when the
        // bend is straight.
        for (int i = 0; i < n; ++i)
            buffer[static_cast<std::size_t>(i)] = (static_cast<float>(i) + 0.5f) / n;
        OscillatorParameters p = phaseInput();
        p.shape = c.width;
        square.process(buffer.data(), n, 0, p);
        int high = 0;
        for (float v : buffer)
            high += v > 0.0f ? 1 : 0;
        // Allows the counted share to be off by two of the 4096 samples.
        EXPECT_NEAR(static_cast<float>(high) / n, c.highFraction, 2.0f / n);
    }
}

TEST(Oscillator, WaveshaperBendOfZeroLeavesTheWaveform)
{
    Oscillator bent(Oscillator::saw, Oscillator::waveshaperBend, false);
    Oscillator straight(Oscillator::saw, Oscillator::none, false);
    bent.init(1, 48000.0);
    straight.init(1, 48000.0);
    OscillatorParameters p;
    p.frequency = 1000.0f;
    p.shape = 0.0f;
    std::vector<float> a(256), b(256);
    bent.process(a.data(), a.size(), 0, p);
    straight.process(b.data(), b.size(), 0, p);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_FLOAT_EQ(a[i], b[i]) << i;

    // A positive amount bends the phase, so the saw changes.
    p.shape = 0.5f;
    // Puts the phase back to the start, so a can be compared with b, which still holds the
    // straight saw from its first samples.
    bent.clear();
    bent.process(a.data(), a.size(), 0, p);
    float difference = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = std::max(difference, std::abs(a[i] - b[i]));
    EXPECT_GT(difference, 0.05f);
}

TEST(Oscillator, NoiseSequenceIsFixedPerChannel)
{
    // The generator from state 404933: s <- s x 435898247 + 382842987 mod 2^32.
    const float expected[] = { -0.9996228814125061f, 0.7175593972206116f, -0.5931421518325806f, -0.5715749859809875f,
                               0.3741595447063446f,  -0.47321659326553345f, 0.08886852860450745f, 0.9708388447761536f };
    // One band-limited and one plain, as that setting must not change the noise.
    Oscillator a(Oscillator::noise, Oscillator::none, true);
    Oscillator b(Oscillator::noise, Oscillator::none, false);
    a.init(2, 48000.0);
    b.init(2, 48000.0);
    std::vector<float> first(8), second(8), other(5);
    // Three samples here and five after the clear make up the eight expected ones. The switch from
    // phase input to the oscillator's own phase must not disturb the sequence either.
    a.process(first.data(), 3, 0, phaseInput());
    a.clear(); // the sequence is never restarted
    // Another channel draws a sequence of its own, which leaves channel 0's where it was.
    a.process(other.data(), 5, 1, OscillatorParameters {});
    a.process(first.data() + 3, 5, 0, OscillatorParameters {});
    b.process(second.data(), 8, 0, OscillatorParameters {});
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(first[static_cast<std::size_t>(i)], expected[i]) << i;
        EXPECT_EQ(second[static_cast<std::size_t>(i)], expected[i]) << i;
    }
    EXPECT_NE(other[0], expected[0]);

    // Skipping moves every channel on as drawing would, however far.
    for (unsigned long skipped : {1ul, 7ul, 1000ul, 123457ul})
    {
        Oscillator drawn(Oscillator::noise, Oscillator::none, false);
        Oscillator skipping(Oscillator::noise, Oscillator::none, false);
        drawn.init(2, 48000.0);
        skipping.init(2, 48000.0);
        std::vector<float> scratch(4096), x(4), y(4);
        // The scratch buffer holds 4096 samples, so long distances are drawn in pieces: 123457
        // takes 30 full calls and one of 577.
        for (unsigned long left = skipped; left > 0;)
        {
            const unsigned long n = std::min(left, 4096ul);
            drawn.process(scratch.data(), n, 1, OscillatorParameters {});
            left -= n;
        }
        // Takes no channel, unlike process, so one call has to bring channel 1 to where the other
        // oscillator drew it.
        skipping.skipNoise(skipped);
        drawn.process(x.data(), 4, 1, OscillatorParameters {});
        skipping.process(y.data(), 4, 1, OscillatorParameters {});
        EXPECT_EQ(x, y) << skipped;
    }

    // A long run covers -1 ... 1 evenly enough and never leaves it.
    std::vector<float> run(4096);
    b.process(run.data(), run.size(), 0, OscillatorParameters {});
    double mean = 0.0;
    for (float v : run)
    {
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
        mean += v;
    }
    // The mean of 4096 even draws from -1 to 1 typically strays by about 0.577 / 64 = 0.009, so
    // 0.05 leaves ample room.
    EXPECT_NEAR(mean / run.size(), 0.0, 0.05);

    // Long calls continue the sequence exactly as the recursion does sample by sample.
    Oscillator c(Oscillator::noise, Oscillator::none, false);
    c.init(1, 48000.0);
    // The state a new channel 0 starts from. It runs on through all the calls below and isn't
    // reset between lengths.
    uint32_t state = 404933u;
    std::vector<float> call(4096);
    // Lengths just below, at and above 8, along with 1 and the nearly full 4095, show whether the
    // state left by one call is the right start for the next.
    for (unsigned long n : {4096ul, 1ul, 7ul, 8ul, 9ul, 1000ul, 4095ul})
    {
        c.process(call.data(), n, 0, OscillatorParameters {});
        for (unsigned long i = 0; i < n; ++i)
        {
            // The lower 31 bits, shifted down by 2^30 and divided by it, give the sample. The
            // first state, 404933, becomes (404933 - 1073741824) / 1073741824 = -0.99962, the
            // first expected value above.
            const float value = static_cast<float>(static_cast<int32_t>(state & 0x7FFFFFFFu) - (1 << 30)) / 1073741824.0f;
            ASSERT_EQ(call[i], value) << n << " " << i;
            // The step comes after the output, so the starting state itself is heard. Unsigned
            // arithmetic wraps at 2^32 by definition, which is the modulus of the recursion.
            state = state * 435898247u + 382842987u;
        }
    }
}

TEST(Oscillator, UnknownTypeLeavesThePhase)
{
    // The number 9 matches none of the waveforms, so process has nothing to apply. The negative
    // phase in the buffer must come back as it is too, without being wrapped into the cycle.
    Oscillator odd(static_cast<Oscillator::Type>(9), Oscillator::none, true);
    std::vector<float> buffer = { 0.1f, 0.7f, -0.2f };
    odd.process(buffer.data(), buffer.size(), 0, phaseInput());
    EXPECT_FLOAT_EQ(buffer[0], 0.1f);
    EXPECT_FLOAT_EQ(buffer[1], 0.7f);
    EXPECT_FLOAT_EQ(buffer[2], -0.2f);
}

TEST(Oscillator, PropertyRandomSettingsGiveFiniteBoundedOutputWithoutAllocating)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> out(4096), frequency(4096), shape(4096);
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    for (int round = 0; round < 300; ++round)
    {
        const auto type = static_cast<Oscillator::Type>(rng() % 7);
        const auto mode = static_cast<Oscillator::TimeShapeMode>(rng() % 3);
        const bool bandLimited = rng() % 2 == 0;
        Oscillator oscillator(type, mode, bandLimited);
        oscillator.init(1, rates[rng() % 4]);
        SCOPED_TRACE(::testing::Message() << "round " << round << " type " << type << " mode " << mode);

        // Several calls on one oscillator let its state meet new lengths and new settings, not
        // just a fresh start.
        for (int call = 0; call < 4; ++call)
        {
            const std::size_t n = 1 + rng() % 4096;
            const int ends = static_cast<int>(rng() % 4);
            for (std::size_t i = 0; i < n; ++i)
            {
                // Frequencies across 0 ... 24 kHz, sometimes pinned to the ends of the range.
                frequency[i] = ends == 0 ? 0.0f : ends == 1 ? 24000.0f : 24000.0f * unit(rng) * unit(rng);
                // When ends is 2 the shape jumps between 0 and 1 on every sample, the largest step
                // its range allows.
                shape[i] = ends == 2 ? (i % 2 == 0 ? 0.0f : 1.0f) : unit(rng);
            }
            OscillatorParameters p;
            // The single values and the buffers are both filled in, so either state of the two
            // flags finds valid data.
            p.frequency = frequency[0];
            p.frequencyBuffer = frequency.data();
            p.useFrequencyBuffer = rng() % 2 == 0;
            p.shape = shape[0];
            p.shapeBuffer = shape.data();
            p.useShapeBuffer = rng() % 2 == 0;
            // All buffers were sized for 4096 samples before the loop, so an allocation seen here
            // comes from process itself.
            ASSERT_NO_ALLOC(oscillator.process(out.data(), n, 0, p));
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(out[i])) << i;
                ASSERT_LE(std::abs(out[i]), 2.0f) << i;
            }
        }
    }
}

// The band-limited read of a moving frequency chooses every sample's sub-table for itself: reading the
// whole buffer at once must give what reading each sample on its own gives, bit for bit, whether the
// frequencies share one sub-table or cross from one to the next.
TEST(Oscillator, MovingFrequencyReadsEverySampleAtItsOwnSubTable)
{
    struct Case
    {
        const char* name;
        float from, to; // frequencies of the first and last sample, linear in between
        std::size_t n;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 220.6 Hz gives 22050 / 220.6 = 99.95 and 220.9 Hz gives 99.8, both sub-table 99, while 219.9
    // Hz gives 100.3 and falls in 100. From 10 to 29 Hz the quotients lie above 734 and are all
    // held there, so the frequency moves while the sub-table stays.
    const Case cases[] = {
        {"within sub-table 99", 220.6f, 220.9f, 8},   {"falling within 99", 220.9f, 220.6f, 8},
        {"across 100 to 99", 219.9f, 220.6f, 8},      {"across, one call long", 219.0f, 221.0f, 64},
        {"within, one call long", 220.55f, 220.95f, 64}, {"within, beyond a short call", 220.55f, 220.95f, 65},
        {"within, long", 220.55f, 220.95f, 256},      {"clamped low notes", 10.0f, 29.0f, 8},
        {"through zero", -5.0f, 5.0f, 8},             {"from zero", 0.0f, 3.0f, 8},
        {"through zero past the tables", -100.0f, 30000.0f, 8},
        {"negative", -300.0f, -200.0f, 8},            {"above the tables", 22051.0f, 30000.0f, 8},
        {"to infinity", 20000.0f, inf, 8},            {"one sample", 220.7f, 220.7f, 1},
    };
    std::mt19937 rng(5);
    // Negative phases are included, so reads that reach into the sub-table below are compared as
    // well.
    std::uniform_real_distribution<float> phaseOf(-0.999f, 0.999f);
    Oscillator saw(Oscillator::saw, Oscillator::none, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> frequency(c.n), phase(c.n);
        for (std::size_t i = 0; i < c.n; ++i)
        {
            // A single sample would divide by zero here, so it takes t = 0.
            const float t = c.n > 1 ? static_cast<float>(i) / static_cast<float>(c.n - 1) : 0.0f;
            // The last sample takes the end value itself, so rounding in the interpolation can't
            // shift it to another sub-table.
            frequency[i] = i + 1 == c.n ? c.to : c.from + (c.to - c.from) * t;
            phase[i] = phaseOf(rng);
        }
        std::vector<float> whole = phase;
        saw.generateWave(whole.data(), c.n, frequency.data(), sawtable());
        for (std::size_t i = 0; i < c.n; ++i)
        {
            // Starts from the untouched phase, since the whole-buffer read worked on its own copy.
            float one = phase[i];
            saw.generateWave(&one, 1, &frequency[i], sawtable());
            ASSERT_EQ(whole[i], one) << i << " at " << frequency[i] << " Hz";
        }
    }
}
