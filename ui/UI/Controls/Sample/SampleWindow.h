#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "UI/Controls/Sample/SampleControlView.h"
#include "UI/Controls/Sample/SampleReadHeadsView.h"
#include "UI/Controls/Sample/SampleWaveform.h"

// The zoomed content of the sample editor: one waveform lane per channel (at most two),
// stacked in equal rows, the read-head overlay over them and the marker layer on top. Only
// composes and forwards; takes no clicks itself.
class SampleWindow : public UIView
{
public:
    explicit SampleWindow(SampleControlViewDelegate* delegate);

    // Shows the first channelCount channels, at most two; further channels are ignored.
    // The buffers are not owned and must stay valid until the next call.
    void updateSampleBuf(float** channels, std::uint64_t channelCount, std::uint64_t length);
    void updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                         std::vector<GranularSampler::GrainPosition> grainPositions);
    // The visible part of the sample (fractions of its length) and the point a zoom drag holds.
    void updateWindow(float windowStart, float windowEnd, float touchPosition);

    void setStart(float position);
    void setEnd(float position);
    void setLoopStart(float position);
    void setIsLooping(bool looping);
    void setCrossfade(float amount);
    void setIsInteracting(bool interacting);
    void setAmplitudeFactor(float factor);
    void setReverse(bool reverse);

    // The owning control's tick: lanes repaint what changed; a new channel count shows or hides
    // lanes and lays the window out again.
    void update();

    void paint(juce::Graphics&) override {}
    void resized() override;

    SampleWaveform& getWaveform(std::size_t i) { return *waveforms[i]; }
    SampleReadHeadsView& getReadHeadsView() { return *readHeadsView; }
    SampleControlView& getControlView() { return *controlView; }
    std::uint64_t getVisibleChannels() const { return visibleChannels; }

    static constexpr std::uint64_t waveformCount = 2;

private:
    std::uint64_t visibleChannels = 2;
    std::vector<std::unique_ptr<SampleWaveform>> waveforms;
    std::unique_ptr<SampleReadHeadsView> readHeadsView;
    std::unique_ptr<SampleControlView> controlView;
    bool channelsChanged = false;
};
