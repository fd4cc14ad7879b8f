// The sample editor's FLAC and Ogg Vorbis files go through the system codecs linked into the
// plug-in: a round trip through the formats its format manager registers.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// About 91 ms at 44.1 kHz, or some 19 periods of the first channel's sine.
constexpr int frames = 4000;
constexpr double rate = 44100.0;

// Channel c gets a sine of 0.03 * (c + 1) radians per sample, so the second channel runs at twice
// the frequency of the first and swapped or duplicated channels fail the comparison. The peak is
// 0.5.
juce::AudioBuffer<float> tone(int channels)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(c, i, 0.5f * std::sin(0.03f * static_cast<float>(i * (c + 1))));
    return buffer;
}

// Returns an empty block when the format refuses the settings. The bytes are complete only once
// the writer is gone, so it is reset before the return.
juce::MemoryBlock encode(juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer, int quality)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream(bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream, rate, static_cast<unsigned int>(buffer.getNumChannels()), 16, {}, quality));
    // createWriterFor takes over the stream only when it succeeds; after a refusal it still
    // belongs to this function.
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    EXPECT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
    writer.reset(); // flushes and deletes the stream
    return bytes;
}

// The extension has to match a list entry exactly, dot included. The manager owns the format
// returned.
juce::AudioFormat* registeredFormat(juce::AudioFormatManager& manager, const char* extension)
{
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
        if (manager.getKnownFormat(i)->getFileExtensions().contains(extension))
            return manager.getKnownFormat(i);
    return nullptr;
}
} // namespace

TEST(SampleCodecs, FlacAndOggVorbisRoundTrip)
{
    struct Case
    {
        const char* extension;
        int channels;
        // FLAC is lossless at 16 bits: every sample within one step. Vorbis is not: the RMS of
        // the difference stays small.
        bool lossless;
        // Held against the worst sample when lossless, else against the RMS; 0.02 is 4 % of the
        // tone's peak.
        double tolerance;
    };
    const Case cases[] = {{".flac", 1, true, 1.0 / 32768.0}, {".flac", 2, true, 1.0 / 32768.0}, {".ogg", 2, false, 0.02}};

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.extension) + " " + juce::String(c.channels));
        auto* format = registeredFormat(manager, c.extension);
        ASSERT_NE(format, nullptr);

        const auto input = tone(c.channels);
        const auto bytes = encode(*format, input, 5);
        ASSERT_GT(bytes.getSize(), 0u);

        // The stream reads the block without copying it, so bytes has to outlive the reader. The
        // flag true deletes the stream if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader(
            format->createReaderFor(new juce::MemoryInputStream(bytes, false), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->numChannels, static_cast<unsigned int>(c.channels));
        EXPECT_EQ(reader->lengthInSamples, frames);
        EXPECT_EQ(reader->sampleRate, rate);

        juce::AudioBuffer<float> output(c.channels, frames);
        ASSERT_TRUE(reader->read(&output, 0, frames, 0, true, true));
        double worst = 0.0, squares = 0.0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; ++i)
            {
                const double difference = std::abs(output.getSample(ch, i) - input.getSample(ch, i));
                worst = std::max(worst, difference);
                squares += difference * difference;
            }
        const double rms = std::sqrt(squares / (c.channels * frames));
        EXPECT_LE(c.lossless ? worst : rms, c.tolerance) << "worst " << worst << ", rms " << rms;
        // Looks at the loudest sample of all channels; 0.45 leaves the codec a little room below
        // the 0.5 peak.
        EXPECT_GT(output.getMagnitude(0, frames), 0.45f);
    }
}
