/*
 * Saves a buffer of rendered samples as a WAV file and loads one back into a WavData. Both
 * functions work through their steps in order and stop at the first that fails, returning false
 * with a message in `error`; on success `error` keeps whatever it held before. The format object
 * makes a writer or reader that takes over the file stream.
 */
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace WavFile
{
bool write(const juce::File& file, const juce::AudioBuffer<float>& samples, int numFrames, double sampleRate,
           juce::String& error)
{
    const auto parent = file.getParentDirectory();
    if (!parent.isDirectory() && !parent.createDirectory())
    {
        error = "cannot create folder " + parent.getFullPathName();
        return false;
    }
    // Replace, never append to, an earlier render.
    if (file.exists() && !file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return false;
    }

    juce::WavAudioFormat format;
    // Until a writer exists the stream still belongs to the unique_ptr, which closes it if the
    // format refuses the settings.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), sampleRate, (unsigned int)samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "the WAV writer refused " + juce::String(samples.getNumChannels()) + " channel(s) at "
                + juce::String(sampleRate) + " Hz";
        return false;
    }
    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer(samples, 0, numFrames) || !writer->flush())
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

bool read(const juce::File& file, WavData& result, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "WAV file not found: " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return false;
    }
    // The buffer counts frames in int, so 2147483647 is the limit, about 12.4 hours at 48 kHz;
    // testing the 64-bit length first keeps the cast below exact.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "WAV file too long: " + file.getFullPathName();
        return false;
    }
    const int frames = (int)reader->lengthInSamples;
    // Earlier failures leave `result` untouched; from here on a failure leaves it resized.
    result.samples.setSize((int)reader->numChannels, frames);
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    if (!reader->read(&result.samples, 0, frames, 0, true, true))
    {
        error = "reading " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}
} // namespace WavFile
