/*
 * Designs a second-order section from frequency, Q and gain, and evaluates the response of the
 * result. The design maps the frequency through a tangent to K, builds each type's numerator and
 * denominator from K, Q and the linear gain V, and divides by the leading denominator term, which
 * is therefore 1 and not stored. The sample rate has to be set before the design runs, since K
 * depends on it; the magnitude reads only the stored coefficients.
 */
#include "ProcessBlock/Filters/BiquadCoefficients.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
// Highest frequency the tangent is evaluated at, as a fraction of the sample rate: at half the rate
// the tangent passes infinity and the section turns unstable, so anything above is read as this.
constexpr double kHighestFrequencyRatio = 0.4999;
}

void BiquadCoefficients::calculateParams(float frequency, float q, float gain, BiquadFilterType type)
{
    // The enumeration has int beneath it, so a cast can carry any number in; checking first leaves
    // the old set whole.
    const int typeCode = static_cast<int>(type);
    if (typeCode < 0 || typeCode > 7)
        return;

    // fmax/fmin also turn a NaN frequency into 0.
    const double highest = kHighestFrequencyRatio * static_cast<double>(sampleRate);
    const double f = std::fmin(std::fmax(static_cast<double>(frequency), 0.0), highest);

    // K is 1 at a quarter of the sample rate, near 0 at low frequencies, and grows steeply towards
    // half the rate.
    const float K = std::tan(static_cast<float>(kPi * f / static_cast<double>(sampleRate)));
    const float Q = std::pow(10.0f, q * 0.05f);
    const float gainUsed = type == BiquadFilterType::peak ? gain : q;
    // The absolute value keeps V at 1 or above; the sign of the gain picks the boost or cut branch
    // below. Both +20 and -20 dB give V = 10.
    const float V = std::pow(10.0f, std::fabs(gainUsed) * 0.05f);
    const float KK = K * K;
    const float KQ = K / Q;
    // Normalizes by the leading denominator term. With K = 1 and Q = 1 (0 dB), N is 1/3, so a1 = 0
    // and a2 = 1/3; the low-pass b values 1/3, 2/3, 1/3 then pass a constant input at gain 4/3 /
    // 4/3 = 1.
    const float N = 1.0f / (1.0f + KQ + KK);
    const float sqrt2K = static_cast<float>(kSqrt2 * static_cast<double>(K));
    const float sqrt2VK = static_cast<float>(std::sqrt(2.0 * static_cast<double>(V)) * static_cast<double>(K));
    // The shelves' counterpart of N, with sqrt(2) K in place of K / Q: their slope is fixed.
    const float M = static_cast<float>(1.0 / (1.0 + kSqrt2 * static_cast<double>(K) + static_cast<double>(KK)));
    const float poleA1 = 2.0f * (KK - 1.0f) * N;
    const float poleA2 = (1.0f - KQ + KK) * N;

    switch (type)
    {
        case BiquadFilterType::lowPass:
            b0 = KK * N;
            b1 = 2.0f * KK * N;
            b2 = KK * N;
            a1 = poleA1;
            a2 = poleA2;
            break;
        case BiquadFilterType::highPass:
            b0 = N;
            b1 = -2.0f * N;
            b2 = N;
            a1 = poleA1;
            a2 = poleA2;
            break;
        case BiquadFilterType::bandPass:
            // Gain is 1 at the centre frequency whatever Q is; Q only sets the width.
            b0 = KQ * N;
            b1 = 0.0f;
            b2 = -KQ * N;
            a1 = poleA1;
            a2 = poleA2;
            break;
        case BiquadFilterType::notch:
            b0 = (1.0f + KK) * N;
            b1 = 2.0f * (KK - 1.0f) * N;
            b2 = (1.0f + KK) * N;
            a1 = poleA1;
            a2 = poleA2;
            break;
        case BiquadFilterType::peak:
            if (gainUsed >= 0.0f)
            {
                b0 = (1.0f + V * KQ + KK) * N;
                b1 = 2.0f * (KK - 1.0f) * N;
                b2 = (1.0f - V * KQ + KK) * N;
                a1 = poleA1;
                a2 = poleA2;
            }
            else
            {
                // A cut swaps the boost's numerator and denominator, so equal boost and cut cancel
                // apart from rounding. The poles now depend on V, hence D instead of N.
                const float D = 1.0f / (1.0f + V * KQ + KK);
                b0 = (1.0f + KQ + KK) * D;
                b1 = 2.0f * (KK - 1.0f) * D;
                b2 = (1.0f - KQ + KK) * D;
                a1 = 2.0f * (KK - 1.0f) * D;
                a2 = (1.0f - V * KQ + KK) * D;
            }
            break;
        case BiquadFilterType::lowShelf:
            if (gainUsed >= 0.0f)
            {
                // Gain is V at 0 Hz and falls to 1 at half the sample rate.
                b0 = (1.0f + sqrt2VK + V * KK) * M;
                b1 = 2.0f * (V * KK - 1.0f) * M;
                b2 = (1.0f - sqrt2VK + V * KK) * M;
                a1 = 2.0f * (KK - 1.0f) * M;
                a2 = (1.0f - sqrt2K + KK) * M;
            }
            else
            {
                const float E = 1.0f / (1.0f + sqrt2VK + V * KK);
                b0 = (1.0f + sqrt2K + KK) * E;
                b1 = 2.0f * (KK - 1.0f) * E;
                b2 = (1.0f - sqrt2K + KK) * E;
                a1 = 2.0f * (V * KK - 1.0f) * E;
                a2 = (1.0f - sqrt2VK + V * KK) * E;
            }
            break;
        case BiquadFilterType::highShelf:
            if (gainUsed >= 0.0f)
            {
                // Mirror of the low shelf: V sits on the constant terms, giving 1 at 0 Hz and V at
                // half the rate.
                b0 = (V + sqrt2VK + KK) * M;
                b1 = 2.0f * (KK - V) * M;
                b2 = (V - sqrt2VK + KK) * M;
                a1 = 2.0f * (KK - 1.0f) * M;
                a2 = (1.0f - sqrt2K + KK) * M;
            }
            else
            {
                const float F = 1.0f / (V + sqrt2VK + KK);
                b0 = (1.0f + sqrt2K + KK) * F;
                b1 = 2.0f * (KK - 1.0f) * F;
                b2 = (1.0f - sqrt2K + KK) * F;
                a1 = 2.0f * (KK - V) * F;
                a2 = (V - sqrt2VK + KK) * F;
            }
            break;
        case BiquadFilterType::allPass:
            // The denominator's coefficients in reverse order (b0 = a2, b1 = a1, b2 = 1), which
            // keeps the magnitude at 1 and changes only the phase.
            b0 = (1.0f - KQ + KK) * N;
            b1 = 2.0f * (KK - 1.0f) * N;
            b2 = (1.0f + KQ + KK) * N;
            a1 = poleA1;
            a2 = poleA2;
            break;
    }
}

double BiquadCoefficients::magnitudeForFrequency(double x) const
{
    const double w = kPi * x;
    const double c = std::cos(w);
    const double s = std::sin(w);
    // Cosine and sine of 2w by the double-angle formulas, saving two more trigonometric calls.
    const double c2 = c * c - s * s;
    const double s2 = 2.0 * c * s;
    // Numerator and denominator are both multiplied by z squared, whose magnitude is 1 on the unit
    // circle, so the ratio is unaffected.
    const double numeratorRe = b0 * c2 + b1 * c + b2;
    const double numeratorIm = b0 * s2 + b1 * s;
    const double denominatorRe = c2 + a1 * c + a2;
    const double denominatorIm = s2 + a1 * s;
    return std::sqrt(numeratorRe * numeratorRe + numeratorIm * numeratorIm)
           / std::sqrt(denominatorRe * denominatorRe + denominatorIm * denominatorIm);
}
