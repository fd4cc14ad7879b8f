/*
 * Stacks the waveform lanes, the read heads and the marker layer, and passes each setting to the
 * children that draw it. New buffers go to the lanes immediately, but showing, hiding and laying
 * out lanes waits for update, with channelsChanged carrying the request to that tick.
 */
#include "UI/Controls/Sample/SampleWindow.h"

#include <algorithm>

SampleWindow::SampleWindow(SampleControlViewDelegate* delegate)
    : readHeadsView(std::make_unique<SampleReadHeadsView>()),
      controlView(std::make_unique<SampleControlView>(delegate))
{
    // The window itself lets clicks through while its children may still take them.
    setInterceptsMouseClicks(false, true);
    for (std::uint64_t i = 0; i < waveformCount; ++i)
    {
        waveforms.push_back(std::make_unique<SampleWaveform>());
        addAndMakeVisible(*waveforms.back());
    }
    // Later children lie in front, so this order keeps the markers above the read heads and first
    // in line for the mouse.
    addAndMakeVisible(*readHeadsView);
    addAndMakeVisible(*controlView);
}

void SampleWindow::updateSampleBuf(float** channels, std::uint64_t channelCount, std::uint64_t length)
{
    // A null array counts as no channels, which hides both lanes at the next update.
    if (channels == nullptr)
        channelCount = 0;
    visibleChannels = std::min(channelCount, waveformCount);
    readHeadsView->lanesCount = visibleChannels;
    for (std::uint64_t i = 0; i < visibleChannels; ++i)
        waveforms[i]->updateSampleBuf(channels[i], static_cast<unsigned long>(length));
    channelsChanged = true;
}

void SampleWindow::updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                                   std::vector<GranularSampler::GrainPosition> grainPositions)
{
    readHeadsView->updateReadHeads(std::move(readPositions), std::move(grainPositions));
}

// A changed window makes the lanes reduce their samples again; the held point concerns the marker
// layer alone.
void SampleWindow::updateWindow(float windowStart, float windowEnd, float touchPosition)
{
    for (auto& waveform : waveforms)
        waveform->updateWindow(windowStart, windowEnd);
    controlView->setTouchPosition(touchPosition);
}

// The marker and the lanes' highlight each keep their own copy of the position, so both must be
// told or they drift apart.
void SampleWindow::setStart(float position)
{
    controlView->setStart(position);
    for (auto& waveform : waveforms)
        waveform->setStart(position);
}

void SampleWindow::setEnd(float position)
{
    controlView->setEnd(position);
    for (auto& waveform : waveforms)
        waveform->setEnd(position);
}

void SampleWindow::setLoopStart(float position)
{
    controlView->setLoopStart(position);
}

void SampleWindow::setIsLooping(bool looping)
{
    controlView->setIsLooping(looping);
}

void SampleWindow::setCrossfade(float amount)
{
    controlView->setCrossfade(amount);
}

void SampleWindow::setIsInteracting(bool interacting)
{
    controlView->setIsInteracting(interacting);
}

void SampleWindow::setAmplitudeFactor(float factor)
{
    for (auto& waveform : waveforms)
        waveform->setAmplitudeFactor(factor);
}

void SampleWindow::setReverse(bool reverse)
{
    for (auto& waveform : waveforms)
        waveform->setReverse(reverse);
}

void SampleWindow::update()
{
    for (auto& waveform : waveforms)
        waveform->update();
    if (channelsChanged)
    {
        for (std::uint64_t i = 0; i < waveformCount; ++i)
            waveforms[i]->setVisible(i < visibleChannels);
        // Called directly because the window's own size has not changed, so the framework would
        // not ask for a new layout.
        resized();
    }
    channelsChanged = false;
}

void SampleWindow::resized()
{
    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    // Guards the division when no channel is shown. Rows are cut to whole pixels: a height of 101
    // with two lanes gives rows of 50 at y 0 and 50.
    if (visibleChannels > 0)
    {
        const float n = static_cast<float>(visibleChannels);
        for (std::uint64_t i = 0; i < visibleChannels; ++i)
            waveforms[i]->setBounds(0, static_cast<int>(static_cast<float>(i) * h / n), w, static_cast<int>(h / n));
    }
    readHeadsView->setBounds(getLocalBounds());
    controlView->setBounds(getLocalBounds());
}
