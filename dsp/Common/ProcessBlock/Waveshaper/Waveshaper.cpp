/*
 * Shapes blocks of samples in place: process adds the offset, runs the curve that `algorithm`
 * selects, then the optional sine fold and last the optional DC filter. The curves overwrite their
 * input and share the `work` scratch buffers, so one instance can serve only one call at a time,
 * and n must not exceed kMaxBlockFrames. amountFor lets a curve read one amount per sample whether
 * the caller gave a number or a buffer. Only the DC filter carries state from one block to the
 * next, and prepare settles it ahead of rendering.
 */
#include "ProcessBlock/Waveshaper/Waveshaper.h"

#include <cmath>

#include "Math/SignalProcessing.h"

namespace
{
constexpr float kHalfPi = 1.57079632679f;
constexpr float kSixPi = 18.8495559215f;
constexpr float kAtanTwo = 1.10714876651f;
constexpr float kFivePi = 15.70796f;
constexpr float kDecibelsToNepers = 0.115129255f; // ln(10) / 20
constexpr unsigned long kPrepareFrames = 2048;

// Used by both process and prepare, so the filter settles under the same settings it later runs
// with.
BiquadFilterParameters dcFilterParameters()
{
    BiquadFilterParameters p;
    p.frequency = 20.0f;
    p.q = -3.0f;
    p.gain = 0.0f;
    return p;
}

void clipUnit(float* buffer, unsigned long n)
{
    SignalProcessing::clip(buffer, -1.0f, 1.0f, buffer, n);
}
}

Waveshaper::Waveshaper(bool useDcFilter) : dcFilter(useDcFilter)
{
    // Sized once here, so the curves need no allocation while rendering.
    for (auto& w : work)
        w.assign(kMaxBlockFrames, 0.0f);
}

void Waveshaper::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
    dcBlocker.init(newChannels, newSampleRate);
}

void Waveshaper::clear()
{
    // The work buffers hold nothing between calls, so the filter is the only state to reset.
    dcBlocker.clear();
}

// May return the caller's own buffer, so a curve must only read the result. The scratch passed in
// has to be one the curve does not write elsewhere, or the amounts would be overwritten before
// they are used. A set flag with a null buffer falls back to the plain value.
float* Waveshaper::amountFor(unsigned long n, const WaveshaperParameters& p, float* scratch)
{
    if (p.useAmountBuffer && p.amountBuffer != nullptr)
        return p.amountBuffer;
    SignalProcessing::fill(scratch, p.amount, n);
    return scratch;
}

void Waveshaper::process(float* buffer, unsigned long n, unsigned long channel, WaveshaperParameters p)
{
    if (n == 0)
        return;

    // The offset is a percentage: 50 adds 0.5 to each sample, which moves the signal along the
    // curve and makes the result asymmetric.
    if (p.useOffsetBuffer && p.offsetBuffer != nullptr)
        SignalProcessing::mul_s_add(p.offsetBuffer, 0.01f, buffer, buffer, n);
    else if (p.offset != 0.0f)
        SignalProcessing::add_s(buffer, 0.01f * p.offset, buffer, n);

    switch (algorithm)
    {
        case hardClip: clipUnit(buffer, n); break;
        case softClip: processSoftClip(buffer, n, p); break;
        case tanhCurve: processTanh(buffer, n, p); break;
        case expCurve: processExp(buffer, n, p); break;
        case sinCurve:
            SignalProcessing::mul_s(buffer, kHalfPi, buffer, n);
            SignalProcessing::sin(buffer, buffer, n);
            break;
        case polynomialOrder2: processPolynomialOrder2(buffer, n, p); break;
        case polynomialOrder3: processPolynomialOrder3(buffer, n, p); break;
        case polynomialOrder4: processPolynomialOrder4(buffer, n, p); break;
        case polynomialOrder5: processPolynomialOrder5(buffer, n, p); break;
        case sigmoid: processSigmoid(buffer, n, p); break;
        case power: processPow(buffer, n, p); break;
        case asym1: processAsym1(buffer, n, p); break;
        case kneedLimiter: processKneedLimiter(buffer, n, p); break;
        // `algorithm` is a plain int; a value outside the enum passes the offset input on
        // unshaped.
        default: break;
    }

    // The fold works on the shaped signal, and hard clip skips it even when addSin is set. The
    // curve is finished by now, so work[0] is free for reuse.
    if (addSin && algorithm != hardClip)
        processAddSin(buffer, n, p);

    if (dcFilter)
        dcBlocker.process(buffer, n, channel, dcFilterParameters());
}

void Waveshaper::prepare(WaveshaperParameters p)
{
    // The filter is switched off for the probe, because the raw curve output is wanted and the one
    // sample must not enter channel 0's filter state. Since the member itself is toggled, prepare
    // must not overlap with process. Buffers in p need at least one value here.
    const bool keepDcFilter = dcFilter;
    dcFilter = false;
    float silence = 0.0f;
    process(&silence, 1, 0, p);
    dcFilter = keepDcFilter;

    // Every channel settles on the same steady input; refilling keeps a later channel from settling
    // on what the previous channel's pass left behind.
    float* settle = work[5].data();
    for (int c = 0; c < channels; ++c)
    {
        SignalProcessing::fill(settle, silence, kPrepareFrames);
        dcBlocker.process(settle, kPrepareFrames, static_cast<unsigned long>(c), dcFilterParameters());
    }
}

// Not reached through process, which calls clipUnit directly for this curve.
void Waveshaper::processHardClip(float* buffer, unsigned long n, WaveshaperParameters)
{
    clipUnit(buffer, n);
}

void Waveshaper::processSoftClip(float* buffer, unsigned long n, WaveshaperParameters)
{
    // 1.5 (c - c^3 / 3) on the clipped input: reaches exactly 1 at the clip point with zero slope.
    clipUnit(buffer, n);
    for (unsigned long i = 0; i < n; ++i)
    {
        // An input of 0.5 gives 1.5 (0.5 - 0.0417) = 0.6875. Without the clip beforehand the cubic
        // would turn back down past 1.
        const float c = buffer[i];
        buffer[i] = 1.5f * (c - c * c * c / 3.0f);
    }
}

void Waveshaper::processTanh(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // tanh(k x) / tanh(k) with k = 10 a + 0.5, so +-1 stays +-1 for every amount.
    if (p.useAmountBuffer && p.amountBuffer != nullptr)
    {
        float* k = work[0].data();
        float* norm = work[1].data();
        // k and its tanh go to separate buffers, because k is still needed to scale the input
        // after the divisor is made. Amounts from 0 up keep k at 0.5 or more, so the divisor stays
        // above 0.46.
        SignalProcessing::mul_s_add_s(p.amountBuffer, 10.0f, 0.5f, k, n);
        SignalProcessing::tanh(k, norm, n);
        SignalProcessing::mul(buffer, k, buffer, n);
        SignalProcessing::tanh(buffer, buffer, n);
        SignalProcessing::div(buffer, norm, buffer, n);
        return;
    }
    const float k = 10.0f * p.amount + 0.5f;
    const float norm = std::tanh(k);
    SignalProcessing::mul_s(buffer, k, buffer, n);
    SignalProcessing::tanh(buffer, buffer, n);
    SignalProcessing::div_s(buffer, norm, buffer, n);
}

void Waveshaper::processExp(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // (1 - e^(-k max(x, 0))) + (e^(k min(x, 0)) - 1): each half saturates towards 1 - e^(-k).
    float* k = work[0].data();
    float* positive = work[1].data();
    float* negative = work[2].data();
    const float* amount = amountFor(n, p, work[3].data());
    SignalProcessing::mul_s_add_s(amount, 10.0f, 0.5f, k, n);
    // Splitting by sign lets one loop serve both halves: the half that does not apply is 0, its
    // exponential is 1, and its term cancels. The result is not normalised: with amount 0, k is
    // 0.5 and an input of 1 gives 1 - e^-0.5, about 0.39.
    SignalProcessing::clipLow(buffer, 0.0f, positive, n);
    SignalProcessing::clipHigh(buffer, 0.0f, negative, n);
    SignalProcessing::mul(positive, k, positive, n);
    SignalProcessing::mul_s(positive, -1.0f, positive, n);
    SignalProcessing::exp(positive, positive, n);
    SignalProcessing::mul(negative, k, negative, n);
    SignalProcessing::exp(negative, negative, n);
    for (unsigned long i = 0; i < n; ++i)
        buffer[i] = (1.0f - positive[i]) + (negative[i] - 1.0f);
}

// Maps +-1 to +-1 but does not clip: an input of 2 reaches sin(pi) and folds back to 0. process
// carries the same two steps inline, so a change here must be made there too.
void Waveshaper::processSin(float* buffer, unsigned long n, WaveshaperParameters)
{
    SignalProcessing::mul_s(buffer, kHalfPi, buffer, n);
    SignalProcessing::sin(buffer, buffer, n);
}

// Curves 5 to 8: Chebyshev polynomials T2 ... T5 of the unclipped input; only the result is clipped.
void Waveshaper::processPolynomialOrder2(float* buffer, unsigned long n, WaveshaperParameters)
{
    // For a cosine of amplitude 1, Tn yields its nth harmonic, here the second. Silence maps to
    // -1, a full-scale constant that the DC filter has to remove.
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x = buffer[i];
        buffer[i] = 2.0f * x * x - 1.0f;
    }
    clipUnit(buffer, n);
}

void Waveshaper::processPolynomialOrder3(float* buffer, unsigned long n, WaveshaperParameters)
{
    // Odd, so silence stays at 0; an input of 0.5 gives 0.5 - 1.5 = -1.
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x = buffer[i];
        buffer[i] = 4.0f * x * x * x - 3.0f * x;
    }
    clipUnit(buffer, n);
}

void Waveshaper::processPolynomialOrder4(float* buffer, unsigned long n, WaveshaperParameters)
{
    // Even like the second order, but silence maps to +1.
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x2 = buffer[i] * buffer[i];
        buffer[i] = 8.0f * x2 * x2 - 8.0f * x2 + 1.0f;
    }
    clipUnit(buffer, n);
}

void Waveshaper::processPolynomialOrder5(float* buffer, unsigned long n, WaveshaperParameters)
{
    // Odd again: an input of 0.5 gives 0.5 - 2.5 + 2.5 = 0.5.
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x = buffer[i];
        const float x2 = x * x;
        buffer[i] = 16.0f * x2 * x2 * x - 20.0f * x2 * x + 5.0f * x;
    }
    clipUnit(buffer, n);
}

void Waveshaper::processSigmoid(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // x (1 - k) / (1 + k - 2k |x|): fixes 0 and +-1, bends towards one end by the sign of k.
    const bool buffered = p.useAmountBuffer && p.amountBuffer != nullptr;
    // With k = 0 the formula reduces to x, so a zero amount can skip the work.
    if (!buffered && p.amount == 0.0f)
        return;
    // The first value is a cheap test before the whole buffer is scanned. If it is 0 and lowest
    // equals highest, all amounts are 0 and the block can stay as it is.
    if (buffered && p.amountBuffer[0] == 0.0f)
    {
        float lowest = 0.0f;
        float highest = 0.0f;
        SignalProcessing::minMax(p.amountBuffer, &lowest, &highest, n);
        if (lowest == highest)
            return;
    }

    // The 0.98 keeps the divisor off zero at full scale: at |x| = 1 it is 1 - k, at least 0.02 for
    // amounts within +-1. With amount 1 and an input of 0.5, k = -0.98 gives 0.99 and k = 0.98
    // gives 0.01.
    const float factor = positiveSigmoid ? 0.98f : -0.98f;
    float* k = work[0].data();
    float* denominator = work[1].data();
    const float* amount = amountFor(n, p, work[2].data());
    SignalProcessing::mul_s(amount, factor, k, n);
    // The magnitudes are taken before the loop scales buffer, since the divisor needs the original
    // input.
    SignalProcessing::abs(buffer, denominator, n);
    for (unsigned long i = 0; i < n; ++i)
    {
        denominator[i] = 1.0f + k[i] - 2.0f * k[i] * denominator[i];
        buffer[i] = buffer[i] * (1.0f - k[i]);
    }
    SignalProcessing::div(buffer, denominator, buffer, n);
}

void Waveshaper::processPow(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // sign(x) |x|^(1 - 0.75 a), with sign(0) = +1.
    float* exponent = work[0].data();
    float* magnitude = work[1].data();
    const float* amount = amountFor(n, p, work[2].data());
    // Amount 0 gives exponent 1 and leaves the input unchanged; amount 1 gives 0.25, so -0.0625
    // becomes -0.5. The magnitude has its own buffer because buffer must keep the sign until the
    // last loop.
    SignalProcessing::mul_s_add_s(amount, -0.75f, 1.0f, exponent, n);
    SignalProcessing::abs(buffer, magnitude, n);
    SignalProcessing::pow(magnitude, exponent, magnitude, n);
    for (unsigned long i = 0; i < n; ++i)
        buffer[i] = buffer[i] < 0.0f ? -magnitude[i] : magnitude[i];
}

void Waveshaper::processAsym1(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // A B + C: a normalised atan (A), tilted by a gain that falls with the input (B), plus a raised
    // cosine bump on 0 ... 1/3 (C).
    const float* a = amountFor(n, p, work[4].data());
    // A, B and C all read the input, so buffer is written only by the final line. With a = 1 and x
    // = 1, A is 0.909, B about 0.681 and C is 0, which gives about 0.62.
    float* w0 = work[0].data();
    float* w1 = work[1].data();
    float* w2 = work[2].data();
    float* w3 = work[3].data();

    // A = atan(g x) / (atan(g) (1 + 0.1 a)), g = 6 a + 1
    SignalProcessing::mul_s_add_s(a, 6.0f, 1.0f, w0, n); // g
    // g x has to be formed before w0 is replaced by atan(g).
    SignalProcessing::mul(w0, buffer, w1, n);            // g x
    SignalProcessing::atan(w1, w1, n);
    SignalProcessing::atan(w0, w0, n);
    SignalProcessing::mul_s_add_s(a, 0.1f, 1.0f, w2, n);
    SignalProcessing::mul(w0, w2, w0, n);
    SignalProcessing::div(w1, w0, w1, n); // A

    // B = 1 - 0.15 a (atan(2x + 1) / atan(2) + 1)
    SignalProcessing::mul_s_add_s(buffer, 2.0f, 1.0f, w2, n);
    SignalProcessing::atan(w2, w2, n);
    SignalProcessing::mul_s_add_s(w2, 1.0f / kAtanTwo, 1.0f, w2, n);
    SignalProcessing::mul(w2, a, w2, n);
    SignalProcessing::mul_s_add_s(w2, -0.15f, 1.0f, w2, n); // B

    // C = 0.26 a (1 - cos(6 pi clip(x, 0, 1/3)))
    SignalProcessing::clip(buffer, 0.0f, 1.0f / 3.0f, w3, n);
    SignalProcessing::mul_s(w3, kSixPi, w3, n);
    SignalProcessing::cos(w3, w3, n);
    SignalProcessing::mul_s_add_s(w3, -1.0f, 1.0f, w3, n);
    SignalProcessing::mul(w3, a, w3, n);
    SignalProcessing::mul_s(w3, 0.26f, w3, n); // C

    SignalProcessing::mul_add(w1, w2, w3, buffer, n);
}

void Waveshaper::processKneedLimiter(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // Soft-knee limiter with the knee half-width k in dB: unchanged below -k dB, full scale above
    // +k dB, a quadratic gain curve in between.
    const float* knee = amountFor(n, p, work[3].data());
    float* level = work[0].data();
    float* gain = work[1].data();

    SignalProcessing::abs(buffer, level, n);
    // The floor of 1e-6, or -120 dB, keeps silence from reaching log(0).
    SignalProcessing::clipLow(level, 1e-6f, level, n);
    SignalProcessing::log_ten(level, level, n);
    SignalProcessing::mul_s(level, 20.0f, level, n);

    for (unsigned long i = 0; i < n; ++i)
    {
        const float k = knee[i];
        const float d = level[i];
        float g = 0.0f;
        // g is the gain change in dB. Above the knee it cancels the level: an input of 2 is 6.02
        // dB, so the gain is 0.5. With k = 6 and d = 0 it is -36 / 24 = -1.5 dB. At d = k the
        // quadratic gives -k, so the pieces meet without a jump. Testing k > 0 avoids a division
        // by zero.
        if (k - d < 0.0f)
            g = -d;
        else if (d + k >= 0.0f && k > 0.0f)
            g = -(d + k) * (d + k) / (4.0f * k);
        // A knee of zero width and a sample at exactly 0 dB: no reduction (the limit from above).
        gain[i] = g * kDecibelsToNepers;
    }
    SignalProcessing::exp(gain, gain, n);
    // The gain multiplies the signed sample, so polarity survives although the level was measured
    // from the magnitude.
    SignalProcessing::mul(buffer, gain, buffer, n);
}

void Waveshaper::processAddSin(float* buffer, unsigned long n, WaveshaperParameters p)
{
    // x + 0.3 L sin(5 pi x (5 F + 0.1)); only the buffers are read.
    if (p.sineLevelBuffer == nullptr || p.sineFrequencyBuffer == nullptr)
        return;
    float* fold = work[0].data();
    // The 0.1 keeps a half sine wave over the input range when F is 0: x = 1 then gives sin(pi /
    // 2), and with L = 1 the output is 1.3. Nothing clips after this, so the fold can exceed full
    // scale.
    SignalProcessing::mul_s_add_s(p.sineFrequencyBuffer, 5.0f, 0.1f, fold, n);
    SignalProcessing::mul(fold, buffer, fold, n);
    SignalProcessing::mul_s(fold, kFivePi, fold, n);
    SignalProcessing::sin(fold, fold, n);
    SignalProcessing::mul(fold, p.sineLevelBuffer, fold, n);
    SignalProcessing::mul_s_add(fold, 0.3f, buffer, buffer, n);
}
