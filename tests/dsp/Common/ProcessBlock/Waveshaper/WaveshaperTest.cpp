/*
 * Runs sample blocks in place through a waveshaper with thirteen selectable curves and compares
 * them with values worked out by hand. Each sample gets an offset, then the curve, then optionally
 * a subtracted sine fold and a DC filter that keeps state per channel. Amount and offset come from
 * one number or from a buffer with a value per sample, chosen by flags in the parameters. Most
 * tests build the shaper without the filter to see the bare curve; the filter tests depend on what
 * earlier calls left in it. The last test sweeps all curves with random input for finite, bounded
 * and allocation-free output.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Waveshaper/Waveshaper.h"

namespace
{
constexpr float kPiFloat = 3.14159265358979f;

// Leaves the other fields at their defaults, which add no offset and select the single amount
// instead of the buffer.
WaveshaperParameters withAmount(float amount)
{
    WaveshaperParameters p;
    p.amount = amount;
    return p;
}

// One point on a curve. A tolerance of 0 demands the exact float, used where the curve should pass
// or clip a value without rounding. For algorithm 12 the amount is in dB.
struct CurveCase
{
    int algorithm;
    float amount;
    float input;
    float expected;
    float tolerance;
};
}

// Each row runs twice, with the amount as one number and as a buffer of the same value, and both
// must give the expected result on all five samples.
TEST(Waveshaper, CurveTable)
{
    // The soft clip is 1.5 (x - x³ / 3), which reaches exactly 1 at x = 1. At 0.5 this is 1.5 (0.5
    // - 0.041667) = 0.6875.
    const float softHalf = 1.5f * (0.5f - 0.125f / 3.0f);
    // Some rows traced: tanh(0.25) / tanh(0.5) = 0.52999 for algorithm 2 at amount 0, and 0.0625
    // to the power 1/4 = 0.5 for the power curve at amount 1. In the limiter, an input of 1 is 0
    // dB; with half-width 6 it drops by 6² / (4 · 6) = 1.5 dB to 0.841395, with 24 by 6 dB to
    // 0.501187. With half-width 6 the knee begins at -6 dB, so 0.501187 passes unchanged.
    const CurveCase cases[] = {
        // hard clip
        { 0, 0, 0.5f, 0.5f, 0 }, { 0, 0, 1.5f, 1.0f, 0 }, { 0, 0, -3.0f, -1.0f, 0 },
        // soft clip
        { 1, 0, 0.5f, softHalf, 1e-6f }, { 1, 0, 2.0f, 1.0f, 1e-6f }, { 1, 0, -2.0f, -1.0f, 1e-6f }, { 1, 0, 0, 0, 0 },
        // tanh: k = 0.5 at amount 0
        { 2, 0, 1.0f, 1.0f, 1e-6f }, { 2, 0, -1.0f, -1.0f, 1e-6f }, { 2, 0, 0.5f, 0.52999f, 1e-4f },
        { 2, 1, 1.0f, 1.0f, 1e-6f }, { 2, 1, 0.1f, float(std::tanh(1.05) / std::tanh(10.5)), 1e-5f },
        // exponential, not normalised
        { 3, 0, 1.0f, 0.393469f, 1e-5f }, { 3, 0, -1.0f, -0.393469f, 1e-5f }, { 3, 0, 0, 0, 0 },
        { 3, 1, 1.0f, float(1 - std::exp(-10.5)), 1e-5f },
        // sine, input not clipped
        { 4, 0, 1.0f, 1.0f, 1e-6f }, { 4, 0, 0.5f, 0.707107f, 1e-5f }, { 4, 0, 2.0f, 0.0f, 1e-5f },
        // Chebyshev T2 ... T5, result clipped
        { 5, 0, 0.0f, -1.0f, 1e-6f }, { 5, 0, 0.5f, -0.5f, 1e-6f }, { 5, 0, 2.0f, 1.0f, 0 },
        { 6, 0, 0.5f, -1.0f, 1e-6f }, { 6, 0, 1.0f, 1.0f, 1e-6f }, { 6, 0, -2.0f, -1.0f, 0 },
        { 7, 0, 0.0f, 1.0f, 1e-6f }, { 7, 0, 0.5f, -0.5f, 1e-6f }, { 7, 0, 3.0f, 1.0f, 0 },
        { 8, 0, 0.5f, 0.5f, 1e-6f }, { 8, 0, 0.3f, 0.99888f, 1e-5f }, { 8, 0, 1.0f, 1.0f, 1e-6f },
        // sigmoid (positiveSigmoid set in the test)
        { 9, 0, 0.3f, 0.3f, 0 }, { 9, 0.5f, 0, 0, 0 }, { 9, 0.5f, 1.0f, 1.0f, 1e-6f }, { 9, 1.0f, 1.0f, 1.0f, 1e-5f },
        { 9, 0.5f, 0.5f, 0.5f * 0.51f / 1.0f, 1e-6f },
        // power
        { 10, 0, 0.3f, 0.3f, 1e-6f }, { 10, 0, -0.7f, -0.7f, 1e-6f }, { 10, 1, 0.0625f, 0.5f, 1e-6f },
        { 10, 1, -0.0625f, -0.5f, 1e-6f }, { 10, 1, 0.0f, 0.0f, 0 },
        // asymmetric
        { 11, 0, 1.0f, 1.0f, 1e-6f }, { 11, 0, 0.5f, float(std::atan(0.5) * 4 / kPiFloat), 1e-6f },
        { 11, 1, 1.0f, 0.6189f, 1e-4f }, { 11, 1, -1.0f, -0.8695f, 1e-4f }, { 11, 1, 0.0f, 0.0f, 1e-6f },
        // kneed limiter, knee half-width in dB
        { 12, 6, 1.0f, 0.841395f, 1e-5f }, { 12, 6, -1.0f, -0.841395f, 1e-5f }, { 12, 6, 0.1f, 0.1f, 1e-7f },
        { 12, 6, 0.501187f, 0.501187f, 1e-6f }, { 12, 6, 2.0f, 1.0f, 1e-6f }, { 12, 6, -4.0f, -1.0f, 1e-6f },
        { 12, 24, 1.0f, 0.501187f, 1e-5f }, { 12, 0, 1.0f, 1.0f, 1e-6f }, { 12, 0, 0.5f, 0.5f, 1e-6f },
        // outside the curve list: no curve
        { 13, 0, 3.0f, 3.0f, 0 }, { -1, 0, -3.0f, -3.0f, 0 },
    };
    // No DC filter here: it would pull a block of equal samples towards zero and hide the curve's
    // value.
    Waveshaper shaper(false);
    shaper.positiveSigmoid = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " amount " << c.amount << " x " << c.input);
        shaper.algorithm = c.algorithm;
        for (bool asBuffer : { false, true })
        {
            std::vector<float> buffer(5, c.input);
            std::vector<float> amount(5, c.amount);
            WaveshaperParameters p = withAmount(c.amount);
            // The buffer is attached in both passes; only the flag decides whether it is read.
            p.amountBuffer = amount.data();
            p.useAmountBuffer = asBuffer;
            shaper.process(buffer.data(), buffer.size(), 0, p);
            for (float v : buffer)
                EXPECT_NEAR(v, c.expected, c.tolerance);
        }
    }
}

// Every curve can also be called directly. Both routes must agree over inputs from -1.2 to 1.2,
// which reaches past the clipping points on either side.
TEST(Waveshaper, NamedCurveMembersMatchProcess)
{
    Waveshaper shaper(false);
    std::vector<float> input(64);
    for (int i = 0; i < 64; ++i)
        input[i] = -1.2f + 2.4f * float(i) / 63.0f;
    using Member = void (Waveshaper::*)(float*, unsigned long, WaveshaperParameters);
    // The position in this array is the algorithm number, so the order must match the numbering
    // that process uses.
    const Member members[] = { &Waveshaper::processHardClip, &Waveshaper::processSoftClip, &Waveshaper::processTanh,
                               &Waveshaper::processExp, &Waveshaper::processSin, &Waveshaper::processPolynomialOrder2,
                               &Waveshaper::processPolynomialOrder3, &Waveshaper::processPolynomialOrder4,
                               &Waveshaper::processPolynomialOrder5, &Waveshaper::processSigmoid,
                               &Waveshaper::processPow, &Waveshaper::processAsym1, &Waveshaper::processKneedLimiter };
    for (int algorithm = 0; algorithm <= 12; ++algorithm)
    {
        SCOPED_TRACE(algorithm);
        // The limiter reads its amount as a knee in dB, so it gets 3 where the others get a
        // fraction. The sigmoid is only defined for inputs up to 1 in size, so both copies of its
        // input are clamped below.
        const float amount = algorithm == 12 ? 3.0f : (algorithm == 9 ? 0.4f : 0.6f);
        auto viaProcess = input;
        auto viaMember = input;
        if (algorithm == 9)
            for (auto* b : { &viaProcess, &viaMember })
                for (auto& v : *b)
                    v = std::clamp(v, -1.0f, 1.0f);
        shaper.algorithm = algorithm;
        shaper.process(viaProcess.data(), 64, 0, withAmount(amount));
        (shaper.*members[algorithm])(viaMember.data(), 64, withAmount(amount));
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(viaProcess[i], viaMember[i], 1e-6f) << i;
    }
}

// The flag flips the sign of the amount, which is scaled by 0.98 to k = 0.49. At x = 0.5 the
// denominator is 1 for either sign, so the results are 0.5 · 0.51 = 0.255 and 0.5 · 1.49 = 0.745.
TEST(Waveshaper, NegativeSigmoidBendsTheOtherWay)
{
    Waveshaper positive(false);
    Waveshaper negative(false);
    positive.algorithm = negative.algorithm = Waveshaper::sigmoid;
    positive.positiveSigmoid = true;
    std::vector<float> a { 0.5f }, b { 0.5f };
    positive.process(a.data(), 1, 0, withAmount(0.5f));
    negative.process(b.data(), 1, 0, withAmount(0.5f));
    EXPECT_LT(a[0], 0.5f);
    EXPECT_GT(b[0], 0.5f);
    EXPECT_NEAR(b[0], 0.5f * 1.49f / (1.0f - 0.49f + 0.49f), 1e-6f);
}

// Three equal inputs with three amounts, so one amount applied to the whole block would fail. The
// last gives k = 0.98 and 0.5 · 0.02 = 0.01: scaling by 0.98 keeps full amount from flattening the
// curve to 0.
TEST(Waveshaper, SigmoidWithVaryingAmountBuffer)
{
    Waveshaper shaper(false);
    shaper.algorithm = Waveshaper::sigmoid;
    shaper.positiveSigmoid = true;
    std::vector<float> amount { 0.0f, 0.5f, 1.0f };
    std::vector<float> buffer { 0.5f, 0.5f, 0.5f };
    WaveshaperParameters p;
    p.amountBuffer = amount.data();
    p.useAmountBuffer = true;
    shaper.process(buffer.data(), 3, 0, p);
    EXPECT_NEAR(buffer[0], 0.5f, 1e-6f);
    EXPECT_NEAR(buffer[1], 0.5f * 0.51f, 1e-6f);
    EXPECT_NEAR(buffer[2], 0.5f * 0.02f / 1.0f, 1e-6f);
}

// Offsets are in percent of full scale, so 100 adds 1 to silence.
TEST(Waveshaper, OffsetIsAddedBeforeTheCurve)
{
    Waveshaper shaper(false);
    shaper.algorithm = Waveshaper::hardClip;
    std::vector<float> silence(4, 0.0f);
    WaveshaperParameters p;
    p.offset = 100.0f;
    shaper.process(silence.data(), 4, 0, p);
    for (float v : silence)
        EXPECT_FLOAT_EQ(v, 1.0f);

    // The last sample becomes 0.25 + 2 = 2.25 and is clipped to 1; an offset added after the curve
    // would leave it above 1. The second stays at 0.25 although p.offset is still 100, so the
    // buffer replaces the single offset and isn't added to it.
    std::vector<float> offsets { -50.0f, 0.0f, 50.0f, 200.0f };
    std::vector<float> buffer(4, 0.25f);
    p.offsetBuffer = offsets.data();
    p.useOffsetBuffer = true;
    shaper.process(buffer.data(), 4, 0, p);
    EXPECT_FLOAT_EQ(buffer[0], -0.25f);
    EXPECT_FLOAT_EQ(buffer[1], 0.25f);
    EXPECT_FLOAT_EQ(buffer[2], 0.75f);
    EXPECT_FLOAT_EQ(buffer[3], 1.0f);
}

// At input 0.5 and frequency 0.1 the fold takes away 0.3 times the level: 0.3 at level 1, 0.15 at
// level 0.5. At level 0 the frequency has no effect.
TEST(Waveshaper, SineFold)
{
    std::vector<float> level { 1.0f, 0.5f, 0.0f }, frequency { 0.1f, 0.1f, 0.7f };
    WaveshaperParameters p;
    p.sineLevelBuffer = level.data();
    p.sineFrequencyBuffer = frequency.data();

    Waveshaper shaper(false);
    shaper.addSin = true;
    shaper.algorithm = Waveshaper::power; // identity at amount 0
    std::vector<float> buffer(3, 0.5f);
    shaper.process(buffer.data(), 3, 0, p);
    EXPECT_NEAR(buffer[0], 0.5f - 0.3f, 1e-5f);
    EXPECT_NEAR(buffer[1], 0.5f - 0.15f, 1e-5f);
    EXPECT_NEAR(buffer[2], 0.5f, 1e-6f);

    // Not after the hard clip.
    shaper.algorithm = Waveshaper::hardClip;
    // Refilled because process overwrote the buffer with the folded samples.
    std::fill(buffer.begin(), buffer.end(), 0.5f);
    shaper.process(buffer.data(), 3, 0, p);
    for (float v : buffer)
        EXPECT_EQ(v, 0.5f);
}

// An offset of 100 turns silence into a constant 1. The first sample comes through almost whole,
// then the output decays to below 0.01 within 4096 samples, about 93 ms at 44.1 kHz.
TEST(Waveshaper, DcFilterRemovesOffsetOverTime)
{
    Waveshaper shaper(true);
    shaper.init(1, 44100.0);
    shaper.algorithm = Waveshaper::hardClip;
    WaveshaperParameters p;
    p.offset = 100.0f;
    std::vector<float> buffer(4096, 0.0f);
    shaper.process(buffer.data(), 4096, 0, p);
    EXPECT_NEAR(buffer[0], 1.0f, 0.01f);
    EXPECT_LT(std::fabs(buffer[4095]), 0.01f);
    EXPECT_LT(buffer[400], buffer[0]);
}

// An offset of 50 makes silence come out of the curve as 0.5. Unprepared, the filter passes that
// jump as a click on the first sample. One prepare call, given the same parameters as process,
// must settle both channels so that they start near 0. The algorithm is set before it, as the
// silent response depends on the curve.
TEST(Waveshaper, PrepareSettlesEveryChannelOnTheSilentResponse)
{
    WaveshaperParameters p;
    p.offset = 50.0f;
    for (bool prepared : { false, true })
    {
        SCOPED_TRACE(prepared);
        Waveshaper shaper(true);
        shaper.init(2, 44100.0);
        shaper.algorithm = Waveshaper::hardClip;
        if (prepared)
            shaper.prepare(p);
        EXPECT_TRUE(shaper.dcFilter);
        for (unsigned long channel : { 0ul, 1ul })
        {
            std::vector<float> silence(16, 0.0f);
            shaper.process(silence.data(), 16, channel, p);
            if (prepared)
                EXPECT_LT(std::fabs(silence[0]), 0.01f) << channel;
            else
                EXPECT_GT(silence[0], 0.4f) << channel;
        }
    }
}

TEST(Waveshaper, ClearResetsTheDcFilter)
{
    Waveshaper shaper(true);
    shaper.algorithm = Waveshaper::hardClip;
    WaveshaperParameters p;
    p.offset = 50.0f;
    std::vector<float> buffer(4096, 0.0f);
    shaper.process(buffer.data(), 4096, 0, p);
    shaper.clear();
    std::vector<float> again(4, 0.0f);
    shaper.process(again.data(), 4, 0, p);
    EXPECT_GT(again[0], 0.4f);
}

// 260 rounds give each of the 13 curves 20 turns. The switches below follow the round number with
// other periods, so a curve meets different settings from turn to turn.
TEST(Waveshaper, PropertyFiniteAndBounded)
{
    // A fixed seed, so a failing round can be run again.
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    std::vector<float> buffer(4096), amount(4096), level(4096), frequency(4096), offset(4096);
    Waveshaper withDc(true);
    Waveshaper plain(false);
    withDc.init(2, 48000.0);
    plain.init(2, 48000.0);
    for (int round = 0; round < 260; ++round)
    {
        const int algorithm = round % 13;
        // The ranges each curve is defined on: the sigmoid needs |0.98 a| < 1 and |x| <= 1, the power
        // curve a <= 4/3, the limiter takes a knee in dB.
        float lowest = 0.0f, highest = 1.0f;
        if (algorithm == Waveshaper::sigmoid)
            lowest = -1.0f;
        if (algorithm == Waveshaper::kneedLimiter)
            highest = 24.0f;
        // Each curve first gets the longest block, then a single sample, then random lengths. No
        // length exceeds 4096, the size of the buffers.
        const unsigned long n = round < 13 ? 4096 : (round < 26 ? 1 : length(rng));
        // Every third round uses only the ends of each range, where a curve is likeliest to divide
        // by zero or overflow.
        const bool ends = round % 3 == 0;
        for (unsigned long i = 0; i < n; ++i)
        {
            // One draw decides the end for input, amount, frequency and offset together, so an
            // input of -0.5 meets an offset of -50 and reaches -1 at the curve.
            const float r = unit(rng);
            buffer[i] = ends ? (r < 0.5f ? -0.5f : 0.5f) : unit(rng) - 0.5f;
            amount[i] = ends ? (r < 0.5f ? lowest : highest) : lowest + (highest - lowest) * unit(rng);
            level[i] = ends ? 1.0f : unit(rng);
            frequency[i] = ends ? (r < 0.5f ? 0.0f : 1.0f) : unit(rng);
            // Up to 50 percent either way, added to inputs within 0.5, keeps the sum within -1 to
            // 1, as the sigmoid requires.
            offset[i] = ends ? (r < 0.5f ? -50.0f : 50.0f) : 100.0f * unit(rng) - 50.0f;
        }
        WaveshaperParameters p;
        p.amount = amount[0];
        p.amountBuffer = amount.data();
        // With the offset flag below, four successive rounds cover neither buffer, amount only,
        // offset only and both.
        p.useAmountBuffer = round % 2 == 1;
        p.sineLevelBuffer = level.data();
        p.sineFrequencyBuffer = frequency.data();
        p.offset = offset[0];
        p.offsetBuffer = offset.data();
        p.useOffsetBuffer = round % 4 >= 2;
        // The filtered shaper is never cleared between rounds, so its state carries over from one
        // curve to another, as when the algorithm is switched during playback.
        Waveshaper& shaper = round % 5 == 0 ? plain : withDc;
        shaper.algorithm = algorithm;
        shaper.addSin = round % 3 == 1;
        shaper.positiveSigmoid = round % 2 == 0;
        const unsigned long channel = static_cast<unsigned long>(round % 2);
        EXPECT_NO_ALLOC(shaper.process(buffer.data(), n, channel, p));
        for (unsigned long i = 0; i < n; ++i)
        {
            ASSERT_TRUE(std::isfinite(buffer[i])) << "algorithm " << algorithm << " sample " << i;
            // The limit is above 1 because the filter can exceed the curve's range: once settled
            // on -1, a jump to 1 comes out near 2.
            ASSERT_LE(std::fabs(buffer[i]), 4.0f) << "algorithm " << algorithm << " sample " << i;
        }
    }
}
