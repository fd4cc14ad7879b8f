/*
 * Checks the biquad coefficients against hand-worked values and magnitude responses, and then the
 * filter that runs them over blocks of samples. Most filter tests drive two filters, or a filter
 * and a plain reference, with the same input and demand exactly equal samples, so they pin down
 * when coefficients are refreshed and when history is kept, flushed or cleared. History belongs to
 * a channel and a section and carries over from call to call, which makes the order of process,
 * setOrder, setType, init and clear part of what each test states.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Filters/BiquadFilter.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The generator is seeded on every call, so equal arguments give equal samples. Tests use
// different seeds where two signals must not match.
std::vector<float> noise(unsigned long n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> out(n);
    for (auto& v : out)
        v = d(rng);
    return out;
}

// Sets only the steady values. The buffer pointers and their use flags keep their defaults, so a
// test that wants per-sample settings fills those in afterwards.
BiquadFilterParameters values(float frequency, float q, float gain)
{
    BiquadFilterParameters p;
    p.frequency = frequency;
    p.q = q;
    p.gain = gain;
    return p;
}

// Coefficients at a quarter of the sample rate (K = 1), worked out by hand from the formulas.
struct QuarterRateCase
{
    const char* name;
    BiquadFilterType type;
    // In decibels: 0 means Q = 1. The shelves read their gain from this field instead.
    float q;
    float gain;
    float b0, b1, b2, a1, a2;
};

// About 1.995, the linear factor for 6 dB.
const double V6 = std::pow(10.0, 6.0 / 20.0);
// About 0.172. With K = 1 the middle coefficients of a shelf vanish and this ratio remains as a2.
const double shelfA2 = (2.0 - std::sqrt(2.0)) / (2.0 + std::sqrt(2.0));
}

TEST(BiquadCoefficients, QuarterRateTable)
{
    const float third = 1.0f / 3.0f;
    // With K = 1 and Q = 1 the common divisor is 1 + 1 + 1 = 3, hence the thirds, and a1 is 0
    // because it is proportional to K * K - 1. The peak at +6 dB has b0 = (2 + 1.995) / 3, about
    // 1.332. At -6 dB the numerator and denominator trade places, so b0 is 3 / 3.995, about 0.751.
    // A shelf at 0 dB has equal numerator and denominator and so passes the signal unchanged.
    const QuarterRateCase cases[] = {
        { "low-pass", BiquadFilterType::lowPass, 0, 0, third, 2 * third, third, 0, third },
        { "high-pass", BiquadFilterType::highPass, 0, 0, third, -2 * third, third, 0, third },
        { "band-pass", BiquadFilterType::bandPass, 0, 0, third, 0, -third, 0, third },
        { "notch", BiquadFilterType::notch, 0, 0, 2 * third, 0, 2 * third, 0, third },
        { "peak +6", BiquadFilterType::peak, 0, 6, float((2 + V6) / 3), 0, float((2 - V6) / 3), 0, third },
        { "peak -6", BiquadFilterType::peak, 0, -6, float(3 / (2 + V6)), 0, float(1 / (2 + V6)), 0,
          float((2 - V6) / (2 + V6)) },
        { "low shelf 0", BiquadFilterType::lowShelf, 0, 0, 1, 0, float(shelfA2), 0, float(shelfA2) },
        { "high shelf 0", BiquadFilterType::highShelf, 0, 0, 1, 0, float(shelfA2), 0, float(shelfA2) },
        { "all-pass", BiquadFilterType::allPass, 0, 0, third, 0, 1, 0, third },
    };
    // The corner moves with the rate, so both rates must give the same coefficients: only the
    // ratio of the two matters.
    for (double fs : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << fs);
            BiquadCoefficients k;
            k.sampleRate = static_cast<float>(fs);
            k.calculateParams(static_cast<float>(fs / 4), c.q, c.gain, c.type);
            EXPECT_NEAR(k.b0, c.b0, 1e-6f);
            EXPECT_NEAR(k.b1, c.b1, 1e-6f);
            EXPECT_NEAR(k.b2, c.b2, 1e-6f);
            EXPECT_NEAR(k.a1, c.a1, 1e-6f);
            EXPECT_NEAR(k.a2, c.a2, 1e-6f);
        }
    }
}

TEST(BiquadCoefficients, LowPassQuarterRateMagnitudeAtZeroIsOne)
{
    BiquadCoefficients k;
    k.calculateParams(11025.0f, 0.0f, 0.0f, BiquadFilterType::lowPass);
    // At DC the response is (b0 + b1 + b2) / (1 + a1 + a2), here (4/3) / (4/3) = 1.
    EXPECT_NEAR(k.magnitudeForFrequency(0.0), 1.0, 1e-6);
}

TEST(BiquadCoefficients, TypeOutsideRangeLeavesCoefficientsUnchanged)
{
    BiquadCoefficients k;
    // Starts from a real high-pass design, so that a rejected type which reset the coefficients
    // would be noticed as well as one which recomputed them.
    k.calculateParams(1000.0f, 3.0f, 0.0f, BiquadFilterType::highPass);
    const BiquadCoefficients before = k;
    // The types run from 0 to 7, so 8 and -1 are the nearest values on either side.
    k.calculateParams(5000.0f, 0.0f, 0.0f, static_cast<BiquadFilterType>(8));
    k.calculateParams(5000.0f, 0.0f, 0.0f, static_cast<BiquadFilterType>(-1));
    EXPECT_EQ(k.b0, before.b0);
    EXPECT_EQ(k.b1, before.b1);
    EXPECT_EQ(k.b2, before.b2);
    EXPECT_EQ(k.a1, before.a1);
    EXPECT_EQ(k.a2, before.a2);
}

// Magnitudes at DC (x = 0), at the corner and at Nyquist (x = 1) that follow from each type's
// design: Q = 10^(q/20) at the corner for the low- and high-pass, unity for the band-pass peak,
// the gain for the peak, V = 10^(|q|/20) on the shelf side of a shelf (boost or cut by the sign of
// q) and sqrt((V^2 + 1) / 2) at its corner.
TEST(BiquadCoefficients, MagnitudeResponseTable)
{
    struct Case
    {
        const char* name;
        BiquadFilterType type;
        // For the shelves this is the gain in decibels, and the gain field has no effect: the row
        // with gain -24 expects the same figures as the row with gain 0.
        float q;
        float gain;
        double dc, corner, nyquist;
    };
    const double q6 = std::pow(10.0, 6.0 / 20.0);
    const double q12 = std::pow(10.0, 12.0 / 20.0);
    // About 1.578 for 6 dB: the square root of (3.981 + 1) / 2. A cut mirrors a boost, so its rows
    // use the reciprocals.
    const double shelfCorner = std::sqrt((q6 * q6 + 1.0) / 2.0);
    const Case cases[] = {
        { "low-pass q 0", BiquadFilterType::lowPass, 0, 0, 1, 1, 0 },
        { "low-pass q 12", BiquadFilterType::lowPass, 12, 0, 1, q12, 0 },
        { "low-pass q -3", BiquadFilterType::lowPass, -3, 0, 1, std::pow(10.0, -3.0 / 20.0), 0 },
        { "high-pass q 6", BiquadFilterType::highPass, 6, 0, 0, q6, 1 },
        { "band-pass q 6", BiquadFilterType::bandPass, 6, 0, 0, 1, 0 },
        { "notch q 0", BiquadFilterType::notch, 0, 0, 1, 0, 1 },
        { "peak +6", BiquadFilterType::peak, 3, 6, 1, q6, 1 },
        { "peak -12", BiquadFilterType::peak, 3, -12, 1, 1 / q12, 1 },
        { "low shelf q +6 boosts", BiquadFilterType::lowShelf, 6, 0, q6, shelfCorner, 1 },
        { "low shelf q -6 cuts", BiquadFilterType::lowShelf, -6, 0, 1 / q6, 1 / shelfCorner, 1 },
        { "low shelf ignores gain", BiquadFilterType::lowShelf, 6, -24, q6, shelfCorner, 1 },
        { "high shelf q +6", BiquadFilterType::highShelf, 6, 0, 1, shelfCorner, q6 },
        { "high shelf q -6", BiquadFilterType::highShelf, -6, 0, 1, 1 / shelfCorner, 1 / q6 },
        { "all-pass", BiquadFilterType::allPass, 9, 0, 1, 1, 1 },
    };
    const float fs = 48000.0f;
    // One corner far below Nyquist and one at a quarter of it, so that errors which only show as
    // frequencies warp near the top are caught too.
    for (float corner : { 1000.0f, 6000.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " corner " << corner);
            BiquadCoefficients k;
            k.sampleRate = fs;
            k.calculateParams(corner, c.q, c.gain, c.type);
            // magnitudeForFrequency takes a fraction of Nyquist, not hertz: 6000 Hz at 48000 Hz
            // becomes 6000 / 24000 = 0.25.
            const double x = corner / (fs / 2.0);
            // The tolerance is relative for magnitudes above 1 and absolute below, so expected
            // zeros can be compared too.
            EXPECT_NEAR(k.magnitudeForFrequency(0.0), c.dc, 1e-3 * std::max(1.0, c.dc));
            EXPECT_NEAR(k.magnitudeForFrequency(x), c.corner, 2e-3 * std::max(1.0, c.corner));
            EXPECT_NEAR(k.magnitudeForFrequency(1.0), c.nyquist, 1e-3 * std::max(1.0, c.nyquist));
        }
    }
}

TEST(BiquadCoefficients, FrequencyAtOrAboveNyquistStaysStable)
{
    for (auto type : { BiquadFilterType::lowPass, BiquadFilterType::highPass, BiquadFilterType::bandPass,
                       BiquadFilterType::notch })
    {
        // Nyquist itself for a rate of 44100 Hz, a little above it, and far beyond any audio rate.
        for (float f : { 22050.0f, 30000.0f, 1e9f })
        {
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " f " << f);
            BiquadCoefficients k;
            // A q of 24 dB is a Q of about 15.8, which leaves little damping and puts the poles
            // near the edge of stability.
            k.calculateParams(f, 24.0f, 0.0f, type);
            for (float c : { k.b0, k.b1, k.b2, k.a1, k.a2 })
                EXPECT_TRUE(std::isfinite(c));
            // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
            EXPECT_LT(std::fabs(k.a2), 1.0f);
            // Together with the bound on a2 this is the stability condition for the denominator 1
            // + a1 / z + a2 / z^2. The quarter-rate low-pass meets it with a1 = 0 and a2 = 1/3:
            // 1/3 < 1 and 0 < 4/3.
            EXPECT_LT(std::fabs(k.a1), 1.0f + k.a2);
        }
    }
}

TEST(BiquadCoefficients, NanFrequencyGivesFiniteCoefficients)
{
    BiquadCoefficients k;
    // Every ordered comparison with NaN is false, so a range limit built from comparisons can let
    // it through. The result must be finite all the same.
    k.calculateParams(NAN, 0.0f, 0.0f, BiquadFilterType::lowPass);
    for (float c : { k.b0, k.b1, k.b2, k.a1, k.a2 })
        EXPECT_TRUE(std::isfinite(c));
}

// Splitting a call must not be audible: the second half has to pick up the history the first half
// left on that channel. The extra flush at sample 32 changes nothing, because the history of
// full-scale noise is far above the levels it removes.
TEST(BiquadFilter, TwoCallsOf32EqualOneCallOf64)
{
    for (int order : { 1, 2 })
    {
        SCOPED_TRACE(order);
        BiquadFilter whole(BiquadFilterType::lowPass, order, 2);
        BiquadFilter split(BiquadFilterType::lowPass, order, 2);
        whole.init(2, 44100.0);
        split.init(2, 44100.0);
        auto a = noise(64, 1);
        auto b = a;
        const auto p = values(2000.0f, 6.0f, 0.0f);
        whole.process(a.data(), 64, 1, p);
        split.process(b.data(), 32, 1, p);
        split.process(b.data() + 32, 32, 1, p);
        EXPECT_EQ(a, b);
    }
}

// A constant input brings a section to rest, after which the filter stops recursing: the samples and
// the history it leaves are still exactly those of a sample-by-sample run, through a step of the
// input and for both orders. (Levels away from 0, so that no history value is small enough for the
// flush after every call to tell the two runs apart.)
TEST(BiquadFilter, ConstantInputGivesTheSamplesOfASampleBySampleRun)
{
    for (int order : {1, 2})
        for (float level : {0.25f, -3.0f, 1000.0f})
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", level " << level);
            BiquadFilter whole(BiquadFilterType::lowPass, order, 2);
            BiquadFilter single(BiquadFilterType::lowPass, order, 2);
            whole.init(1, 48000.0);
            single.init(1, 48000.0);
            const auto p = values(2000.0f, 3.0f, 0.0f);
            // A burst of noise, then the constant for long enough to come to rest, then a step.
            std::vector<float> input = noise(256, 5);
            // resize keeps the 256 noise samples and fills the rest, up to 12288 samples, with the
            // constant.
            input.resize(4096 * 3, level);
            // The step falls at sample 8292, inside the third call of 4096 rather than at its
            // start, so a filter at rest has to notice the change in the middle of a call.
            std::fill(input.begin() + 4096 * 2 + 100, input.end(), level + 0.5f);
            std::vector<float> a = input;
            std::vector<float> b = input;
            for (std::size_t start = 0; start < a.size(); start += 4096)
                whole.process(a.data() + start, 4096, 0, p);
            // Calls of one sample leave no run of equal samples to take a shortcut on, and so
            // serve as the reference.
            for (float& v : b)
                single.process(&v, 1, 0, p);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << i;
            // Level + 0.5 held after the step: settled on it within the last call.
            EXPECT_NEAR(a.back(), level + 0.5f, 1e-3f * std::abs(level + 0.5f));
        }
}

// Compares the level of a filtered sine with the response computed from the coefficients, which
// ties the recursion to the formulas for both orders.
TEST(BiquadFilter, MagnitudeOfFilteredSineMatchesResponse)
{
    struct Case
    {
        BiquadFilterType type;
        float corner;
        float q;
        float gain;
        // Frequency in hertz of the sine that is sent through the filter.
        float probe;
        int order;
    } cases[] = {
        { BiquadFilterType::lowPass, 1000.0f, 0.0f, 0.0f, 3000.0f, 1 },
        { BiquadFilterType::lowPass, 1000.0f, 0.0f, 0.0f, 3000.0f, 2 },
        { BiquadFilterType::highPass, 2000.0f, 6.0f, 0.0f, 1500.0f, 2 },
        { BiquadFilterType::bandPass, 1000.0f, 12.0f, 0.0f, 1100.0f, 1 },
        { BiquadFilterType::notch, 1000.0f, 0.0f, 0.0f, 700.0f, 2 },
        { BiquadFilterType::peak, 1000.0f, 0.0f, 9.0f, 1000.0f, 1 },
        { BiquadFilterType::lowShelf, 500.0f, -9.0f, 0.0f, 100.0f, 1 },
        { BiquadFilterType::highShelf, 500.0f, 9.0f, 0.0f, 8000.0f, 1 },
    };
    const double fs = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " order " << c.order);
        BiquadFilter filter(c.type, c.order, 2);
        filter.init(1, fs);
        std::vector<float> buffer(4096);
        // Amplitude from the RMS of the settled output: a sampled sine's peak can miss its crest.
        double squares = 0.0;
        // Five blocks let the start-up transient die away and only the sixth is measured. The
        // phase runs on over the blocks, since a restart at each one would set off a new
        // transient.
        for (int block = 0; block < 6; ++block)
        {
            for (unsigned long i = 0; i < buffer.size(); ++i)
                buffer[i] = static_cast<float>(std::sin(2.0 * kPi * c.probe * double(block * 4096 + i) / fs));
            filter.process(buffer.data(), buffer.size(), 0, values(c.corner, c.q, c.gain));
            if (block == 5)
                for (float v : buffer)
                    squares += double(v) * double(v);
        }
        // A sine of amplitude A has a mean square of A * A / 2, so A is the square root of twice
        // the mean.
        const double amplitude = std::sqrt(2.0 * squares / double(buffer.size()));
        // The sections share one set of coefficients and run in series, so their magnitudes
        // multiply. The low-pass rows expect about 0.114 for one section and 0.013 for two.
        const double expected = std::pow(filter.getCoefficients().magnitudeForFrequency(c.probe / (fs / 2)), c.order);
        // One per cent, with a floor of 0.0005 for very small outputs. A block need not hold whole
        // periods (100 Hz gives about 8.5), which shifts the RMS slightly.
        EXPECT_NEAR(amplitude, expected, 0.01 * std::max(expected, 0.05));
    }
}

// With both frequency and q buffered, each chunk of 64 samples takes its settings from the first
// sample of that chunk.
TEST(BiquadFilter, BufferedFrequencyAndQRefreshEveryBlockSize)
{
    // A ramp from 1000 to 2000 Hz over 256 samples: coefficients from samples 0, 64, 128 and 192.
    std::vector<float> frequency(256), q(256, 3.0f), gain(256, 0.0f);
    // The samples that count are 0, 64, 128 and 192, which hold 1000, 1250, 1500 and 1750 Hz.
    for (int i = 0; i < 256; ++i)
        frequency[i] = 1000.0f + 1000.0f * float(i) / 256.0f;

    BiquadFilter modulated(BiquadFilterType::lowPass, 2, 2);
    BiquadFilter stepped(BiquadFilterType::lowPass, 2, 2);
    modulated.init(1, 44100.0);
    stepped.init(1, 44100.0);
    auto a = noise(256, 2);
    auto b = a;

    BiquadFilterParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.qBuffer = q.data();
    p.useQBuffer = true;
    p.gainBuffer = gain.data();
    p.useGainBuffer = true;
    modulated.process(a.data(), 256, 0, p);

    // Calls as long as one chunk give the second filter the same settings, and the same flush
    // points, as the chunks inside the single call.
    for (int h = 0; h < 256; h += 64)
        stepped.process(b.data() + h, 64, 0, values(frequency[h], 3.0f, 0.0f));
    EXPECT_EQ(a, b);
    // Both end on the settings of sample 192, so the last refresh took place in the long call too.
    EXPECT_EQ(modulated.getCoefficients().b0, stepped.getCoefficients().b0);
}

// With only the frequency buffered there is no refresh within the call: the ramp's first value,
// 1000 Hz, holds for all 256 samples.
TEST(BiquadFilter, SingleBufferedInputIsReadAtItsFirstSampleOnly)
{
    std::vector<float> frequency(256);
    for (int i = 0; i < 256; ++i)
        frequency[i] = 1000.0f + 1000.0f * float(i) / 256.0f;

    BiquadFilter modulated(BiquadFilterType::lowPass, 1, 1);
    BiquadFilter steady(BiquadFilterType::lowPass, 1, 1);
    auto a = noise(256, 3);
    auto b = a;
    // The steady frequency is 0, so the outputs could not match if the buffer were ignored.
    BiquadFilterParameters p = values(0.0f, 3.0f, 0.0f);
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    modulated.process(a.data(), 256, 0, p);
    steady.process(b.data(), 256, 0, values(1000.0f, 3.0f, 0.0f));
    EXPECT_EQ(a, b);
}

// The overload taking pointers must act like a record of steady values when its buffers are
// constant, and it accepts a null gain buffer.
TEST(BiquadFilter, BufferOverloadMatchesRecord)
{
    std::vector<float> frequency(200, 3000.0f), q(200, -3.0f);
    BiquadFilter viaPointers(BiquadFilterType::highPass, 1, 1);
    BiquadFilter viaRecord(BiquadFilterType::highPass, 1, 1);
    // Chunks of 16 split the 200 samples into twelve full ones and a last one of 8, so the short
    // remainder is covered too.
    viaPointers.blockSize = 16;
    viaRecord.blockSize = 16;
    auto a = noise(200, 4);
    auto b = a;
    viaPointers.process(a.data(), 200, 0, frequency.data(), q.data(), nullptr);
    viaRecord.process(b.data(), 200, 0, values(3000.0f, -3.0f, 0.0f));
    EXPECT_EQ(a, b);
}

TEST(BiquadFilter, TinyCarriedStateIsFlushedAfterEachChunk)
{
    BiquadFilter filter(BiquadFilterType::lowPass, 1, 1);
    // 1e-20 is still an ordinary float, well above the denormal range. Without the flush, the
    // history it leaves would come out as tiny nonzero samples in the silent call.
    std::vector<float> tiny(64, 1e-20f);
    filter.process(tiny.data(), 64, 0, values(1000.0f, 0.0f, 0.0f));
    std::vector<float> silence(64, 0.0f);
    filter.process(silence.data(), 64, 0, values(1000.0f, 0.0f, 0.0f));
    for (float v : silence)
        EXPECT_EQ(v, 0.0f);
}

TEST(BiquadFilter, NanInputDoesNotPoisonLaterCalls)
{
    BiquadFilter filter(BiquadFilterType::lowPass, 2, 2);
    std::vector<float> bad(32, 0.0f);
    // The NaN is the last sample of the call, so it is still in the history when the call ends.
    // Unless it were removed there, the recursion would feed it into every later output.
    bad[31] = NAN;
    filter.process(bad.data(), 32, 0, values(1000.0f, 0.0f, 0.0f));
    auto next = noise(64, 5);
    filter.process(next.data(), 64, 0, values(1000.0f, 0.0f, 0.0f));
    for (float v : next)
        EXPECT_TRUE(std::isfinite(v));
}

// Sections dropped by a lower order must not keep old history, or raising the order again would
// replay a stale tail. Both channels are checked, since setOrder acts on the whole filter.
TEST(BiquadFilter, LoweringOrderClearsUnusedSectionsOfEveryChannel)
{
    const auto p = values(800.0f, 6.0f, 0.0f);
    BiquadFilter cascade(BiquadFilterType::lowPass, 2, 2);
    BiquadFilter firstSection(BiquadFilterType::lowPass, 1, 1);
    cascade.init(2, 44100.0);
    firstSection.init(2, 44100.0);
    for (unsigned long channel : { 0ul, 1ul })
    {
        // Each channel gets its own noise, so mixed-up histories would give a wrong tail.
        auto a = noise(128, 6 + unsigned(channel));
        auto b = a;
        cascade.process(a.data(), 128, channel, p);
        firstSection.process(b.data(), 128, channel, p);
    }
    // Going down to one section and back up is the step under test: the second section's history
    // is cleared, the first one's stays.
    cascade.setOrder(1);
    EXPECT_EQ(cascade.getOrder(), 1);
    cascade.setOrder(2);

    for (unsigned long channel : { 0ul, 1ul })
    {
        SCOPED_TRACE(channel);
        // Expected: the first section continues, the second starts from silence.
        std::vector<float> expected(128, 0.0f);
        // Silence in gives the ringing tail of the first section, which then feeds a section with
        // no past, just as in the cascade.
        firstSection.process(expected.data(), 128, channel, p);
        BiquadFilter fresh(BiquadFilterType::lowPass, 1, 1);
        fresh.process(expected.data(), 128, 0, p);

        std::vector<float> out(128, 0.0f);
        cascade.process(out.data(), 128, channel, p);
        EXPECT_EQ(out, expected);
    }
}

TEST(BiquadFilter, OrderCannotExceedSections)
{
    BiquadFilter filter(BiquadFilterType::lowPass, 1, 1);
    // Only one section was built, so a request for two is cut to one and there is never a running
    // section without history behind it.
    filter.setOrder(2);
    EXPECT_EQ(filter.getOrder(), 1);
    auto a = noise(64, 9);
    filter.process(a.data(), 64, 1, values(1000.0f, 0.0f, 0.0f));
    for (float v : a)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(BiquadFilter, HistoryResetsAndSurvivals)
{
    const auto p = values(500.0f, 6.0f, 0.0f);
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*action)(BiquadFilter&);
        bool historyKept;
    } cases[] = {
        { "clear", [](BiquadFilter& f) { f.clear(); }, false },
        { "init", [](BiquadFilter& f) { f.init(2, 44100.0); }, false },
        { "setType to another type", [](BiquadFilter& f) { f.setType(BiquadFilterType::highPass); f.setType(BiquadFilterType::lowPass); }, false },
        { "setType to the same type", [](BiquadFilter& f) { f.setType(BiquadFilterType::lowPass); }, true },
        { "setOrder upwards", [](BiquadFilter& f) { f.setOrder(2); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BiquadFilter filter(BiquadFilterType::lowPass, 1, 2);
        auto a = noise(64, 10);
        filter.process(a.data(), 64, 0, p);
        c.action(filter);
        // Undoes the row that raised the order, so every row is measured with one section. The
        // first section's history is not touched by this.
        filter.setOrder(1);
        // With zeros as input, any nonzero output can only come from history.
        std::vector<float> tail(16, 0.0f);
        filter.process(tail.data(), 16, 0, p);
        bool silent = true;
        for (float v : tail)
            silent = silent && v == 0.0f;
        EXPECT_EQ(silent, !c.historyKept);
    }
}

// Frequency, q and gain are the same in both calls, so the changed rate alone must cause new
// coefficients.
TEST(BiquadFilter, SampleRateChangeRecomputesCoefficients)
{
    BiquadFilter filter(BiquadFilterType::lowPass, 1, 1);
    std::vector<float> buffer(8, 0.0f);
    // Without init the rate is 44100 Hz, so 11025 Hz is the quarter-rate case with b0 = 1/3.
    filter.process(buffer.data(), 8, 0, values(11025.0f, 0.0f, 0.0f));
    EXPECT_NEAR(filter.getCoefficients().b0, 1.0f / 3.0f, 1e-6f);
    // At 22050 Hz the same 11025 Hz is Nyquist, no longer a quarter of the rate.
    filter.init(2, 22050.0);
    filter.process(buffer.data(), 8, 0, values(11025.0f, 0.0f, 0.0f));
    EXPECT_EQ(filter.getCoefficients().sampleRate, 22050.0f);
    EXPECT_NE(filter.getCoefficients().b0, 1.0f / 3.0f);
}

TEST(BiquadFilter, UsableBeforeInitWithTwoChannels)
{
    BiquadFilter filter(BiquadFilterType::lowPass, 2, 2);
    auto a = noise(64, 12);
    auto b = a;
    // Channel 1 is the second of the two channels that exist before any call to init.
    filter.process(a.data(), 64, 1, values(1000.0f, 0.0f, 0.0f));
    EXPECT_NE(a, b);
    // A channel the filter was not set up for is left alone.
    auto c = b;
    filter.process(c.data(), 64, 2, values(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(c, b);
}

// Random settings within the callers' ranges (20 Hz ... 0.485 fs, q and gain -24 ... 24 dB) and at
// their ends, random lengths. Steady settings and smooth sweeps (the filter stage smooths its cutoff)
// must stay within the filter's gain; abrupt jumps of the coefficients every chunk at high resonance
// can build up large transients, but the state reset after each chunk keeps them finite.
TEST(BiquadFilter, PropertyFiniteAndBoundedAtMaximumResonance)
{
    std::mt19937 rng(21);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    std::uniform_int_distribution<int> typeDist(0, 7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> buffer(4096), frequency(4096), q(4096), gain(4096);

    // The order matters: the two modes that use buffers come last, so a >= test selects them, and
    // modes is the count of those before it.
    enum Mode { steady, steadyAtEnds, smoothSweepAtMaximumResonance, randomJumps, modes };
    for (double fs : rates)
    {
        const float lowest = 20.0f;
        const float highest = static_cast<float>(0.485 * fs);
        BiquadFilter filter(BiquadFilterType::lowPass, 2, 2);
        filter.init(2, fs);
        float sweep = 1000.0f;
        for (int round = 0; round < 160; ++round)
        {
            const Mode mode = static_cast<Mode>(round % modes);
            // Each mode first gets one full-length round and then one of a single sample; lengths
            // are random from round 8 on.
            const unsigned long n = round < modes ? 4096 : (round < 2 * modes ? 1 : length(rng));
            filter.setType(static_cast<BiquadFilterType>(mode == smoothSweepAtMaximumResonance ? 0 : typeDist(rng)));
            filter.setOrder(round % 3 == 0 ? 1 : 2);
            // Every fifth round has a chunk as long as the longest call, so buffered settings are
            // read once per call instead of every 64 samples.
            filter.blockSize = round % 5 == 0 ? 4096 : 64;
            const float r0 = unit(rng);
            const float endFrequency = r0 < 0.5f ? lowest : highest;
            const float endQ = unit(rng) < 0.5f ? -24.0f : 24.0f;
            for (unsigned long i = 0; i < n; ++i)
            {
                buffer[i] = std::tanh(3.0f * (2.0f * unit(rng) - 1.0f));
                // At most 0.005 octave per sample, up or down. The value lives outside the round
                // loop, so the sweep goes on from round to round without a jump.
                sweep = std::clamp(sweep * std::pow(2.0f, (unit(rng) - 0.5f) * 0.01f), lowest, highest);
                // Random frequencies are spread evenly over octaves: the midpoint for 44100 Hz is
                // the square root of 20 * 21388.5, about 654 Hz.
                frequency[i] = mode == smoothSweepAtMaximumResonance ? sweep : lowest * std::pow(highest / lowest, unit(rng));
                q[i] = mode == smoothSweepAtMaximumResonance ? 24.0f : -24.0f + 48.0f * unit(rng);
                gain[i] = -24.0f + 48.0f * unit(rng);
            }
            BiquadFilterParameters p;
            p.frequency = mode == steadyAtEnds ? endFrequency : frequency[0];
            p.q = mode == steadyAtEnds ? endQ : q[0];
            // Tied to the same draw as the end frequency: the lowest frequency goes with +24 dB
            // and the highest with -24 dB.
            p.gain = mode == steadyAtEnds ? (r0 < 0.5f ? 24.0f : -24.0f) : gain[0];
            p.frequencyBuffer = frequency.data();
            p.useFrequencyBuffer = mode >= smoothSweepAtMaximumResonance;
            p.qBuffer = q.data();
            p.useQBuffer = mode >= smoothSweepAtMaximumResonance;
            p.gainBuffer = gain.data();
            p.useGainBuffer = mode == randomJumps;
            // With four modes, the steady and sweeping rounds land on channel 0 and the other two
            // on channel 1.
            const unsigned long channel = static_cast<unsigned long>(round % 2);
            EXPECT_NO_ALLOC(filter.process(buffer.data(), n, channel, p));
            for (unsigned long i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(buffer[i])) << "round " << round << " sample " << i;
                if (mode != randomJumps)
                {
                    // At 24 dB a section gains about 15.8 and two in series about 251. Inputs stay
                    // within 1, so the bound leaves ample room for transients.
                    ASSERT_LT(std::fabs(buffer[i]), 1e4f) << "round " << round << " sample " << i;
                }
            }
            if (mode == randomJumps)
                filter.clear(); // the next round starts from a sane state
        }
    }
}

namespace
{
// The chunk filter as stated: every running section through the vector routine, then the flush of its
// history, with coefficients worked out afresh for each chunk.
class ReferenceBiquad
{
public:
    // Creates a state for every channel and section, whatever the order, so that clear and the
    // destructor can visit them all without checks.
    ReferenceBiquad(int order, float sampleRate) : order(order), sampleRate(sampleRate)
    {
        for (auto& channel : states)
            for (auto& state : channel)
                state = SignalProcessing::biquad_createState();
    }
    ~ReferenceBiquad()
    {
        for (auto& channel : states)
            for (auto* state : channel)
                SignalProcessing::biquad_destroyState(state);
    }
    // The states are owned through raw pointers, so a copy would destroy them a second time.
    ReferenceBiquad(const ReferenceBiquad&) = delete;
    ReferenceBiquad& operator=(const ReferenceBiquad&) = delete;

    // Treats the whole call as one chunk, so callers must not pass more samples than the filter
    // under test takes per chunk. The gain is fixed at 0, which suits the types used here, whose
    // gain, if any, follows q.
    void process(float* x, unsigned long n, unsigned long channel, float frequency, float q, BiquadFilterType type)
    {
        BiquadCoefficients c;
        c.sampleRate = sampleRate;
        c.calculateParams(frequency, q, 0.0f, type);
        const float k[5] = { c.b0, c.b1, c.b2, c.a1, c.a2 };
        for (int s = 0; s < order; ++s)
        {
            // Input and output are the same buffer, so the second section works on what the first
            // one wrote. Each history is flushed once its section has finished the chunk.
            SignalProcessing::biquad(x, k, x, n, states[channel][s]);
            states[channel][s]->clearBadStateValue();
        }
    }
    void clear()
    {
        for (auto& channel : states)
            for (auto* state : channel)
                state->clear();
    }

private:
    int order;
    float sampleRate;
    BiquadState* states[2][2] = {};
};

// Stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN matches another with the
// same bits, where == would do the opposite in both cases. The size is compared first so that
// memcmp stays within both buffers.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

// A held input brings the sections to rest, and the filter then answers from that rest without
// recursing. Whatever may leave the rest behind (new coefficients for the same input, through this
// channel or another, a new type, a cleared history, a level the flush wipes out, a NaN) must give
// exactly the samples of the plain chunk filter. A low shelf, whose gain at DC follows q.
TEST(BiquadFilter, HeldInputsGiveTheSamplesOfThePlainChunkFilter)
{
    enum class Action { none, clear, highPass, lowShelf };
    struct Step
    {
        const char* name;
        Action action;
        unsigned long channel;
        // Calls are 8 samples long, so 40 of them give 320 samples for the sections to settle in.
        int calls;
        float level; // held through every call of the step, unless it is a burst of noise
        float frequency;
        float q;
        bool noise = false;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The steps build on each other: each one starts from the histories and coefficients that the
    // one before left, so moving a row changes what it tests.
    const Step steps[] = {
        { "rest at 0.25", Action::none, 0, 40, 0.25f, 2000.0f, 6.0f },
        { "new shelf gain, same input", Action::none, 0, 12, 0.25f, 2000.0f, -6.0f },
        { "new frequency, same input", Action::none, 0, 12, 0.25f, 3000.0f, -6.0f },
        { "the other channel moves the shared coefficients", Action::none, 1, 3, 0.0f, 500.0f, 6.0f, true },
        { "back on the first channel", Action::none, 0, 12, 0.25f, 3000.0f, -6.0f },
        { "the other channel at the same coefficients", Action::none, 1, 40, -1.5f, 3000.0f, -6.0f },
        { "first channel again", Action::none, 0, 12, 0.25f, 3000.0f, -6.0f },
        { "high-pass under the held input", Action::highPass, 0, 40, 0.25f, 3000.0f, -6.0f },
        { "low shelf again", Action::lowShelf, 0, 40, 0.25f, 3000.0f, -6.0f },
        { "cleared at rest", Action::clear, 0, 40, 0.25f, 3000.0f, -6.0f },
        { "a level the flush removes", Action::none, 0, 40, 1e-16f, 3000.0f, -6.0f },
        { "silence", Action::none, 0, 40, 0.0f, 3000.0f, -6.0f },
        { "negative zero", Action::none, 0, 40, -0.0f, 3000.0f, -6.0f },
        { "a held NaN", Action::none, 0, 6, nan, 3000.0f, -6.0f },
        { "recovering", Action::none, 0, 40, 0.5f, 3000.0f, -6.0f },
    };
    int heldCalls = 0;
    for (int order : { 1, 2 })
    {
        BiquadFilter filter(BiquadFilterType::lowShelf, order, 2);
        filter.init(2, 48000.0);
        ReferenceBiquad reference(order, 48000.0f);
        // The reference keeps no type of its own and is told the current one on each call, so this
        // must follow every setType.
        BiquadFilterType type = BiquadFilterType::lowShelf;
        unsigned seed = 30;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << ": " << step.name);
            if (step.action == Action::clear)
            {
                filter.clear();
                reference.clear();
            }
            else if (step.action != Action::none)
            {
                type = step.action == Action::highPass ? BiquadFilterType::highPass : BiquadFilterType::lowShelf;
                filter.setType(type);
                reference.clear(); // a new type clears the histories
            }
            for (int call = 0; call < step.calls; ++call)
            {
                // A noise step draws a new seed for each call, so its input never repeats.
                std::vector<float> a = step.noise ? noise(8, seed++) : std::vector<float>(8, step.level);
                std::vector<float> b = a;
                // What the filter says the call will give without running it, when it knows.
                float held = 0.0f;
                // Asked before process, which overwrites the buffer and moves the history on. The
                // answer is dropped for noise, where the first sample does not stand for the whole
                // call.
                const bool known = filter.heldOutput(step.channel, a[0], values(step.frequency, step.q, 0.0f), held)
                                   && !step.noise;
                filter.process(a.data(), 8, step.channel, values(step.frequency, step.q, 0.0f));
                reference.process(b.data(), 8, step.channel, step.frequency, step.q, type);
                ASSERT_TRUE(sameBits(a, b)) << "call " << call << ": " << a[0] << " against " << b[0];
                if (known)
                {
                    ++heldCalls;
                    // When the filter claims to know the output, all 8 samples must be that value
                    // bit for bit.
                    ASSERT_TRUE(sameBits(a, std::vector<float>(8, held))) << "call " << call << ": " << held;
                }
            }
        }
    }
    // The checks on the held output run only when heldOutput reports success, so a filter that
    // never did would pass them unnoticed. Up to 828 calls could count, 414 for each order.
    EXPECT_GT(heldCalls, 200);
}
