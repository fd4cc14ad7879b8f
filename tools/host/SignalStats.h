#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Level figures of rendered audio: per channel and over all channels.
struct ChannelStats
{
    float peak = 0.0f;           // largest |sample| among the finite samples
    double rms = 0.0;            // over the finite samples
    juce::int64 nonFinite = 0;   // NaN or infinite samples
    juce::int64 firstNonFinite = -1;
};

struct SignalStats
{
    std::vector<ChannelStats> channels;
    juce::int64 frames = 0;

    float getPeak() const;
    double getRms() const;
    bool isFinite() const;
    bool isSilent() const { return isFinite() && getPeak() == 0.0f; }

    static SignalStats measure(const juce::AudioBuffer<float>& buffer, int numFrames);
};

double toDecibels(double gain);

// Prints the figures as "key: value" lines (frames, peak, rms, per channel, finite).
void printStats(const SignalStats& stats, double sampleRate);
