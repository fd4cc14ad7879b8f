/*
 * Passes the sample's settings and positions on to the window it owns, and lets new files in by
 * drop or loadFile. Loading does not change the display: openReader checks the file, the delegate
 * receives the reader, and the samples to show arrive separately through updateSampleBuf. That
 * call only marks the view for a reset, which the next update carries out. Without a delegate,
 * files and crop requests are refused.
 */
#include "UI/Controls/Sample/SampleView.h"

#include <cmath>

SampleView::SampleView(SampleControlViewDelegate* controlDelegate)
    : window(std::make_unique<SampleWindow>(controlDelegate))
{
    initContentView(window.get());
    // The manager starts without formats; until some are registered it can create no reader and
    // getAudioFormats returns an empty list.
    formatManager.registerBasicFormats();
}

SampleView::~SampleView()
{
    removeChildComponent(window.get());
}

juce::String SampleView::getAudioFormats() const
{
    // Gives one pattern per extension, such as "*.wav,*.aiff", in the form JUCE file choosers take
    // as a filter.
    juce::StringArray patterns;
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        for (const auto& extension : formatManager.getKnownFormat(i)->getFileExtensions())
            patterns.add("*" + extension);
    return patterns.joinIntoString(",");
}

void SampleView::updateSampleBuf(float** channels, unsigned int channelCount, unsigned long count)
{
    window->updateSampleBuf(channels, channelCount, count);
    sampleCount = count;
    // At this zoom exactly minVisibleSamples samples span the view, since count / maxZoom gives
    // that number back.
    maxZoom = static_cast<float>(count) / static_cast<float>(minVisibleSamples);
    // Left to the next update, so several buffers arriving before it cost one reset.
    resetPending = true;
}

void SampleView::updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                                 std::vector<GranularSampler::GrainPosition> grainPositions)
{
    window->updateReadHeads(std::move(readPositions), std::move(grainPositions));
}

void SampleView::setAmplitudeFactor(float factor)
{
    window->setAmplitudeFactor(factor);
}

void SampleView::setReverse(bool reverse)
{
    window->setReverse(reverse);
}

void SampleView::setStart(float position)
{
    window->setStart(position);
}

void SampleView::setEnd(float position)
{
    window->setEnd(position);
}

void SampleView::setLoopStart(float position)
{
    window->setLoopStart(position);
}

void SampleView::setIsLooping(bool looping)
{
    window->setIsLooping(looping);
}

void SampleView::setCrossfade(float amount)
{
    window->setCrossfade(amount);
}

void SampleView::update()
{
    if (resetPending)
    {
        // Comes before the window's own update, so that one already runs with the new bounds.
        resetBounds();
        resetPending = false;
    }
    window->update();
}

std::unique_ptr<juce::AudioFormatReader> SampleView::openReader(const juce::File& file, juce::String& reason)
{
    // createReaderFor hands over ownership; the unique_ptr deletes the reader on each early return
    // below.
    std::unique_ptr<juce::AudioFormatReader> reader(formatManager.createReaderFor(file));
    if (reader == nullptr)
    {
        reason = "No audio format can read this file.";
        return nullptr;
    }
    if (reader->numChannels == 0 || reader->lengthInSamples <= 0)
    {
        reason = "The file holds no audio.";
        return nullptr;
    }
    // The negated comparison also catches NaN, which an ordinary "<= 0" would let through;
    // isfinite then rules out infinity.
    if (!(reader->sampleRate > 0.0) || !std::isfinite(reader->sampleRate))
    {
        reason = "The file has no valid sample rate.";
        return nullptr;
    }
    // The limit counts samples per channel, whatever the channel count, and a file of exactly that
    // length still passes.
    if (reader->lengthInSamples > maxSampleLength)
    {
        reason = "The file is too long: at most " + juce::String(maxSampleLength) + " samples per channel.";
        return nullptr;
    }
    return reader;
}

juce::Result SampleView::loadFile(const juce::File& file)
{
    // Checked before the file is opened, because the delegate is needed for both outcomes: it
    // takes over the reader or hears the reason for the rejection.
    if (delegate == nullptr)
        return juce::Result::fail("No owner takes the sample.");
    juce::String reason;
    auto reader = openReader(file, reason);
    if (reader == nullptr)
    {
        delegate->onSampleRejected(file, reason);
        return juce::Result::fail(reason);
    }
    delegate->onSampleLoaded(std::move(reader));
    return juce::Result::ok();
}

bool SampleView::cropSample(float start, float end)
{
    if (delegate == nullptr)
        return false;
    // The crop itself is up to the delegate; true means only that the request was passed on.
    delegate->onCropRequested(start, end);
    return true;
}

void SampleView::onInteractionStarted()
{
    window->setIsInteracting(true);
}

void SampleView::onInteractionEnded()
{
    window->setIsInteracting(false);
}

void SampleView::onZoomAndPanChanged(float windowStart, float windowEnd, float anchor)
{
    window->updateWindow(windowStart, windowEnd, anchor);
}

bool SampleView::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (delegate == nullptr || files.isEmpty())
        return false;
    juce::String reason;
    // The first file is really opened, and closed again on return. A file that fails the checks
    // reaches the delegate as a null reader, so isSampleAccepted must handle null. The reason is
    // dropped here, as nothing has been loaded yet.
    const auto reader = openReader(juce::File(files[0]), reason);
    return delegate->isSampleAccepted(reader.get());
}

void SampleView::fileDragEnter(const juce::StringArray&, int, int)
{
    isFileDragOver = true;
    repaint();
}

void SampleView::fileDragExit(const juce::StringArray&)
{
    isFileDragOver = false;
    repaint();
}

void SampleView::filesDropped(const juce::StringArray& files, int, int)
{
    // Further files in the same drop are ignored. The result needs no handling because loadFile
    // has already told the delegate about a rejection.
    if (!files.isEmpty())
        loadFile(juce::File(files[0]));
    isFileDragOver = false;
    repaint();
}

void SampleView::paint(juce::Graphics& g)
{
    // Painted beneath the child components, as a faint tint while a file the delegate accepts
    // hovers over the view.
    if (isFileDragOver)
        g.fillAll(Varnik::white.withAlpha(0.05f));
}
