#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "UI/Controls/Sample/SampleViewDelegate.h"
#include "UI/Controls/Sample/SampleWindow.h"
#include "UI/Controls/ZoomAndPanView.h"

// The sample editor's display: the sample window inside a zoom-and-pan view, and a target for
// audio files dropped on it. Files are opened with the framework's basic formats and handed to
// the delegate; the view never decodes them itself.
class SampleView : public ZoomAndPanView, public juce::FileDragAndDropTarget
{
public:
    explicit SampleView(SampleControlViewDelegate* controlDelegate);
    ~SampleView() override;

    // "*.wav,*.bwf,..." for every registered format, in registration order.
    juce::String getAudioFormats() const;

    void updateSampleBuf(float** channels, unsigned int channelCount, unsigned long count);
    void updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                         std::vector<GranularSampler::GrainPosition> grainPositions);
    void setAmplitudeFactor(float factor);
    void setReverse(bool reverse);
    void setStart(float position);
    void setEnd(float position);
    void setLoopStart(float position);
    void setIsLooping(bool looping);
    void setCrossfade(float amount);
    // The tick: a new sample is shown whole again; then the window's update.
    void update();

    // Hands a reader of the file to the delegate. A file that cannot be read, holds no audio or
    // is longer than maxSampleLength leaves everything as it was; the result says why, and so
    // does the delegate's onSampleRejected. Nothing happens without a delegate.
    juce::Result loadFile(const juce::File& file);
    // Asks the delegate to cut the sample; false when there is none.
    bool cropSample(float start, float end);

    void setDelegate(SampleViewDelegate* newDelegate) { delegate = newDelegate; }
    SampleViewDelegate* getDelegate() const { return delegate; }

    void onInteractionStarted() override;
    void onInteractionEnded() override;
    void onZoomAndPanChanged(float windowStart, float windowEnd, float anchor) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void paint(juce::Graphics& g) override;

    SampleWindow& getWindow() { return *window; }
    bool getIsFileDragOver() const { return isFileDragOver; }
    std::uint64_t getSampleCount() const { return sampleCount; }
    const juce::AudioFormatManager& getFormatManager() const { return formatManager; }

    // Positions in the display are single precision; beyond this many samples per channel they
    // no longer reach every sample.
    static constexpr std::int64_t maxSampleLength = std::int64_t{1} << 24;
    // At the deepest zoom the view spans this many samples.
    static constexpr std::uint64_t minVisibleSamples = 100;

private:
    // A reader of the file, or null with the reason.
    std::unique_ptr<juce::AudioFormatReader> openReader(const juce::File& file, juce::String& reason);

    SampleViewDelegate* delegate = nullptr;
    std::unique_ptr<SampleWindow> window;
    juce::AudioFormatManager formatManager;
    bool isFileDragOver = false;
    std::uint64_t sampleCount = 0;
    bool resetPending = false;
};
