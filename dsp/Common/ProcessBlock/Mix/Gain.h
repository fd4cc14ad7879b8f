#pragma once

#include <vector>

#include "ProcessBlock/ProcessBlock.h"

struct GainParameters
{
    float gain = 0.0f; // dB
    float* gainBuffer = nullptr;
    bool useGainBuffer = false;
};

// Multiplies a buffer by a gain in decibels, one value for the call or one per sample.
class Gain : public MonoProcessBlock<GainParameters>
{
public:
    Gain();

    void process(float* buffer, unsigned long n, GainParameters parameters) override;
    // Gain per sample from gainBuffer; a null buffer means 0 dB (signal unchanged).
    void process(float* buffer, unsigned long n, float* gainBuffer);

private:
    std::vector<float> work;
};
