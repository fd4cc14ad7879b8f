#pragma once

#include <cstddef>
#include <vector>

// How loud and how bright a render is, and how alike two renders sound: the measures the
// library report makes on every factory preset. Plain C++ on sample arrays.
namespace SoundMeasures
{
// Integrated loudness after ITU-R BS.1770-4 in LUFS: K-weighting (its two filters designed
// for the sample rate), mean square per 400 ms block with 75 % overlap summed over the
// channels (weight 1 each, as for left and right), an absolute gate at -70 LUFS and a
// relative gate 10 LU below the mean of the blocks above it. -inf when no block passes the
// absolute gate or the span is shorter than one block.
double integratedLoudness(const std::vector<const float*>& channels, std::size_t numFrames, double sampleRate);

// Largest |sample| over every channel.
float peak(const std::vector<const float*>& channels, std::size_t numFrames);

// Level in dB of a gain; -inf for 0.
double decibels(double gain);

// Band levels in dB over time: Hann windows of 4096 frames every 2048 frames, the power of
// each window's spectrum summed into third-octave bands centred on 50 Hz .. 16 kHz. Levels
// more than `range` dB below the loudest band of the whole span are raised to that floor,
// so quiet tails and silence read alike in any render and the level of a render as a whole
// does not count.
struct Spectrogram
{
    static constexpr int numBands = 26;
    static constexpr int windowSize = 4096;
    static constexpr int hopSize = 2048;

    std::size_t numFrames = 0;
    std::vector<float> levels;  // numFrames x numBands, frame by frame

    // Band centre frequency in Hz.
    static double bandCentre(int band);
};

Spectrogram logBandSpectrogram(const float* samples, std::size_t numSamples, double sampleRate, double range = 80.0);

// How far two spectrograms of the same phrase lie apart: the mean |difference| in dB over the
// cells where either comes within `range` dB of the loudest cell of both. 0 for identical ones.
double meanLevelDifference(const Spectrogram& a, const Spectrogram& b, double range = 60.0);

// Pearson correlation of two series of the same length; 0 when either does not vary.
double correlation(const std::vector<float>& a, const std::vector<float>& b);

// Brightness: the mean frequency in Hz over 40 Hz .. 16 kHz weighted by the magnitude of the
// spectrum (weighted by power, a strong fundamental would hide what happens above it), over
// the whole span (every window of the spectrogram's size, summed); 0 for silence.
double spectralCentroid(const float* samples, std::size_t numSamples, double sampleRate);
} // namespace SoundMeasures
