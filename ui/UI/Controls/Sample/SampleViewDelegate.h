#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// The owner of a sample editor: decodes the files the user picks and cuts the sample.
class SampleViewDelegate
{
public:
    virtual ~SampleViewDelegate() = default;
    // During a file drag: whether the first dragged file may be dropped. The reader is null when
    // the file cannot be used; it stays the view's.
    virtual bool isSampleAccepted(const juce::AudioFormatReader* reader) = 0;
    // A chosen or dropped file's reader, handed over.
    virtual void onSampleLoaded(std::unique_ptr<juce::AudioFormatReader> reader) = 0;
    // Cut the sample to the stretch between the two fractions of its length.
    virtual void onCropRequested(float start, float end) = 0;
    // A chosen or dropped file was refused, and why; the shown sample stays.
    virtual void onSampleRejected(const juce::File& file, const juce::String& reason)
    {
        juce::ignoreUnused(file, reason);
    }
};
