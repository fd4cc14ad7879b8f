#pragma once

#include <cstdint>
#include <vector>

#include "ProcessBlock/ProcessBlock.h"

struct GainParameters
{
    float gain = 0.0f; // dB
    float* gainBuffer = nullptr;
    bool useGainBuffer = false;
};

// A gain already converted to a linear factor: one value for the call or one per sample.
struct LinearGain
{
    float value = 1.0f;
    const float* buffer = nullptr;
    bool useBuffer = false;
};

// Multiplies a buffer by a gain in decibels, one value for the call or one per sample.
class Gain : public MonoProcessBlock<GainParameters>
{
public:
    Gain();

    void process(float* buffer, unsigned long n, GainParameters parameters) override;
    // Gain per sample from gainBuffer; a null buffer means 0 dB (signal unchanged).
    void process(float* buffer, unsigned long n, float* gainBuffer);

    // The factors the buffer form of process multiplies by, for a caller that applies the same gain
    // to several signals. factors receives n values unless every gain of the call is the same; then
    // the result carries that one factor. A null gain buffer gives the factor 1.
    static LinearGain factorsOf(const float* gainBuffer, unsigned long n, float* factors);

    // The last steady gain and its factor, for a caller that converts the same gain call after call.
    struct FactorCache
    {
        uint32_t decibelBits = 0;
        float factor = 1.0f;
        bool valid = false;
    };
    // factorsOf, with the exponential of a steady gain taken from the cache when the gain is the one
    // it holds (compared bit for bit).
    static LinearGain factorsOf(const float* gainBuffer, unsigned long n, float* factors, FactorCache& cache);
    // buffer x the factors.
    static void apply(float* buffer, unsigned long n, const LinearGain& gain);

private:
    std::vector<float> work;
    // The factor of the last steady gain buffer.
    FactorCache factorCache;
};
