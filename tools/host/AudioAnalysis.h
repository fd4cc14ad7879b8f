#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <optional>
#include <vector>

// Measurements on rendered audio that do not need bit-exact renders: levels over spans and
// windows, note onsets, the fundamental of a tone. Frames are indices into the buffer; a span
// [start, end) is clipped to the buffer.
namespace AudioAnalysis
{
// The frame nearest to a time in seconds.
inline int toFrame(double seconds, double sampleRate)
{
    return (int)std::llround(seconds * sampleRate);
}

// RMS over [start, end) and over every channel (the mean of the channels' squares).
double getRms(const juce::AudioBuffer<float>& audio, int start, int end);

// Largest |sample| over [start, end) and every channel.
float getPeak(const juce::AudioBuffer<float>& audio, int start, int end);

// Running sums of squares of one channel, for the RMS of any span in constant time.
class EnergyProfile
{
public:
    EnergyProfile(const juce::AudioBuffer<float>& audio, int channel);

    // RMS over [start, end), clipped to the audio; 0 for an empty span.
    double getRms(int start, int end) const;

private:
    std::vector<double> sums;  // sums[i]: squares of frames 0 .. i-1
};

// An onset is the first frame whose |sample| (largest over the channels) rises above
// `threshold` after at least `gap` frames of silence, 20 dB below the threshold; the start of
// the span counts as silence. The margin keeps a decay that lingers around the threshold from
// counting as new notes. Made for percussive patches whose notes are separated by silence.
struct OnsetSettings
{
    float threshold = 1.0e-4f;  // -80 dBFS
    int gap = 64;
};

std::vector<int> findOnsets(const juce::AudioBuffer<float>& audio, int start, int end, const OnsetSettings& settings);

// Fundamental frequency of channel 0 over [start, end) by normalised autocorrelation: the
// shortest lag whose correlation peak comes within 10 % of the best one, refined by a parabola
// through its neighbours. Empty when the span is silent, too short for two periods of
// `minHz`, or has no clear period.
std::optional<double> estimatePitch(const juce::AudioBuffer<float>& audio, int start, int end, double sampleRate,
                                    double minHz = 40.0, double maxHz = 4000.0);

double toCents(double frequency, double reference);
} // namespace AudioAnalysis
