/*
 * Converts gains from decibels to linear factors and multiplies signals by them. A gain buffer
 * goes through factorsOf, which yields one factor if the buffer holds still and one per sample
 * otherwise, and apply then uses whichever form it gets. process keeps its last steady factor in
 * factorCache and writes varying ones to work, whose size limits n to kMaxBlockFrames.
 */
#include "ProcessBlock/Mix/Gain.h"

#include <cmath>

#include "Math/SignalProcessing.h"
#include "ProcessBlock/BufferChecks.h"

namespace
{
constexpr double kDecibelsToNepers = 0.115129254758358; // ln(10) / 20
}

Gain::Gain() : work(kMaxBlockFrames, 0.0f) {}

LinearGain Gain::factorsOf(const float* gainBuffer, unsigned long n, float* factors)
{
    LinearGain result;
    if (gainBuffer == nullptr || n == 0)
        return result;
    const auto nepers = static_cast<float>(kDecibelsToNepers);
    if (BufferChecks::holdsStill(gainBuffer, n))
    {
        // The per-sample arithmetic once: the vector exponential gives every lane the same result.
        float x = gainBuffer[0] * nepers;
        SignalProcessing::exp(&x, &x, 1);
        result.value = x;
        return result;
    }
    // For -20 dB the product is about -2.303, and its exponential is 0.1.
    SignalProcessing::mul_s(gainBuffer, nepers, factors, n);
    SignalProcessing::exp(factors, factors, n);
    // The result points into the caller's factors, which must stay unchanged until apply has used
    // them.
    result.buffer = factors;
    result.useBuffer = true;
    return result;
}

LinearGain Gain::factorsOf(const float* gainBuffer, unsigned long n, float* factors, FactorCache& cache)
{
    if (gainBuffer != nullptr && n != 0 && BufferChecks::holdsStill(gainBuffer, n))
    {
        const uint32_t bits = BufferChecks::bitsOf(gainBuffer[0]);
        // The valid flag tells an empty cache from one that holds 0 dB, whose bits are also 0.
        if (!cache.valid || cache.decibelBits != bits)
        {
            // One sample is enough for a steady gain, and factors is not written.
            cache.factor = factorsOf(gainBuffer, 1, factors).value;
            cache.decibelBits = bits;
            cache.valid = true;
        }
        LinearGain result;
        result.value = cache.factor;
        return result;
    }
    return factorsOf(gainBuffer, n, factors);
}

void Gain::apply(float* buffer, unsigned long n, const LinearGain& gain)
{
    if (gain.useBuffer && gain.buffer != nullptr)
        SignalProcessing::mul(buffer, gain.buffer, buffer, n);
    else
        SignalProcessing::mul_s(buffer, gain.value, buffer, n);
}

void Gain::process(float* buffer, unsigned long n, GainParameters p)
{
    if (p.useGainBuffer && p.gainBuffer != nullptr)
    {
        apply(buffer, n, factorsOf(p.gainBuffer, n, work.data(), factorCache));
        return;
    }
    // A gain given as a value is converted on every call; the cache serves only gain buffers.
    const float factor = static_cast<float>(std::exp(static_cast<double>(p.gain) * kDecibelsToNepers));
    SignalProcessing::mul_s(buffer, factor, buffer, n);
}

void Gain::process(float* buffer, unsigned long n, float* gainBuffer)
{
    GainParameters p;
    p.gainBuffer = gainBuffer;
    p.useGainBuffer = gainBuffer != nullptr;
    process(buffer, n, p);
}
