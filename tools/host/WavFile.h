#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Rendered audio on disk: 32-bit float WAV, so a written file reads back bit for bit and
// renders can be compared exactly.
struct WavData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
};

namespace WavFile
{
bool write(const juce::File& file, const juce::AudioBuffer<float>& samples, int numFrames, double sampleRate,
           juce::String& error);
bool read(const juce::File& file, WavData& result, juce::String& error);
} // namespace WavFile
