#include "ProcessBlock/Mix/Gain.h"

#include <cmath>

#include "Math/SignalProcessing.h"

namespace
{
constexpr double kDecibelsToNepers = 0.115129254758358; // ln(10) / 20
}

Gain::Gain() : work(kMaxBlockFrames, 0.0f) {}

void Gain::process(float* buffer, unsigned long n, GainParameters p)
{
    if (p.useGainBuffer && p.gainBuffer != nullptr)
    {
        SignalProcessing::mul_s(p.gainBuffer, static_cast<float>(kDecibelsToNepers), work.data(), n);
        SignalProcessing::exp(work.data(), work.data(), n);
        SignalProcessing::mul(buffer, work.data(), buffer, n);
        return;
    }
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
