/*
 * Measures the level of a buffer in one pass per channel and prints the figures. measure fills one
 * ChannelStats per channel; the totals over all channels are worked out from those on demand. NaN
 * and infinite samples are counted apart and kept out of peak and RMS, so one bad sample does not
 * spoil the other figures.
 */
#include "SignalStats.h"

#include <cmath>
#include <iostream>

float SignalStats::getPeak() const
{
    float peak = 0.0f;
    for (const auto& c : channels)
        peak = std::max(peak, c.peak);
    return peak;
}

double SignalStats::getRms() const
{
    if (channels.empty())
        return 0.0;
    double sumOfSquares = 0.0;
    for (const auto& c : channels)
        sumOfSquares += c.rms * c.rms;
    // Averages the powers of the channels, not their RMS values: 0.3 and 0.4 give sqrt(0.125),
    // about 0.354. Each channel weighs the same.
    return std::sqrt(sumOfSquares / (double)channels.size());
}

bool SignalStats::isFinite() const
{
    for (const auto& c : channels)
        if (c.nonFinite > 0)
            return false;
    return true;
}

// numFrames must not exceed the length of the buffer, as the samples are read through a raw
// pointer.
SignalStats SignalStats::measure(const juce::AudioBuffer<float>& buffer, int numFrames)
{
    SignalStats stats;
    stats.frames = numFrames;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        ChannelStats c;
        const float* data = buffer.getReadPointer(ch);
        double sumOfSquares = 0.0;
        juce::int64 finiteCount = 0;
        for (int i = 0; i < numFrames; ++i)
        {
            const float v = data[i];
            if (!std::isfinite(v))
            {
                if (c.nonFinite++ == 0)
                    c.firstNonFinite = i;
                continue;
            }
            c.peak = std::max(c.peak, std::abs(v));
            sumOfSquares += (double)v * (double)v;
            ++finiteCount;
        }
        // Divides by the finite samples only; a channel without any gets 0, so isFinite is needed
        // to tell it from silence.
        c.rms = finiteCount > 0 ? std::sqrt(sumOfSquares / (double)finiteCount) : 0.0;
        stats.channels.push_back(c);
    }
    return stats;
}

double toDecibels(double gain)
{
    // The logarithm is taken only of positive gains, so 0 gives minus infinity, which the
    // formatting functions test for.
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

namespace
{
juce::String formatLevel(double gain)
{
    const double db = toDecibels(gain);
    return juce::String(gain, 6) + " (" + (std::isfinite(db) ? juce::String(db, 2) + " dBFS" : juce::String("-inf dBFS")) + ")";
}
} // namespace

void printStats(const SignalStats& stats, double sampleRate)
{
    std::cout << "frames: " << stats.frames << "\n";
    std::cout << "seconds: " << juce::String((double)stats.frames / sampleRate, 6) << "\n";
    std::cout << "channels: " << stats.channels.size() << "\n";
    std::cout << "peak: " << formatLevel(stats.getPeak()) << "\n";
    std::cout << "rms: " << formatLevel(stats.getRms()) << "\n";
    for (size_t ch = 0; ch < stats.channels.size(); ++ch)
    {
        const auto& c = stats.channels[ch];
        std::cout << "channel " << ch << ": peak " << formatLevel(c.peak) << ", rms " << formatLevel(c.rms);
        if (c.nonFinite > 0)
            std::cout << ", " << c.nonFinite << " non-finite samples from frame " << c.firstNonFinite;
        std::cout << "\n";
    }
    std::cout << "finite: " << (stats.isFinite() ? "yes" : "no") << "\n";
    std::cout << "silent: " << (stats.isSilent() ? "yes" : "no") << "\n";
}
