#include "ProcessBlock/Analysis/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Math/SignalProcessing.h"

PeakMeter::PeakMeter(bool offset) : offsetLevel(offset)
{
    for (auto& h : history)
        h.assign(kMaxBlockFrames, 0.0f);
}

void PeakMeter::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
}

void PeakMeter::process(float* buffer, unsigned long n, unsigned long channel, ProcessBlockParameters)
{
    // Only two channels have a history.
    if (channel >= static_cast<unsigned long>(kMaxChannels))
        return;

    float* h = history[channel].data();
    const unsigned long w = static_cast<unsigned long>(std::min<uint64_t>(std::max<uint64_t>(window, 1), kMaxBlockFrames));
    float level = levels[channel];

    for (unsigned long start = 0; start < n; start += w)
    {
        const unsigned long chunk = std::min(w, n - start);
        // Newest first: age the kept samples by `chunk` places, then put the chunk in front, newest
        // sample at index 0.
        std::memmove(h + chunk, h, (w - chunk) * sizeof(float));
        for (unsigned long i = 0; i < chunk; ++i)
            h[i] = buffer[start + chunk - 1 - i];

        float peak = 0.0f;
        SignalProcessing::peak(h, &peak, w);
        level = 20.0f * std::log10(std::max(peak, 1e-6f));
        if (offsetLevel)
            level = std::max(level + 100.0f, 0.0f);
    }
    levels[channel] = level;
}

float PeakMeter::getPeak() const
{
    const int count = std::min(channels, kMaxChannels);
    float peak = levels[0];
    for (int c = 1; c < count; ++c)
        peak = std::max(peak, levels[c]);
    return peak;
}

float PeakMeter::getLevel(unsigned long channel) const
{
    return channel < static_cast<unsigned long>(kMaxChannels) ? levels[channel] : levels[0];
}
