#pragma once

#include <atomic>
#include <string>

#include "UI/Controls/Compressor/DoubleCompressorWindow.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class ParameterUI;

// The above/below compressor control: a DoubleCompressorWindow below the title, its peak fed
// from the display-only parameter's first feedback value, its thresholds edited by dragging.
// The owner sets ratios, knee, the lower part's visibility and the on and mute state, which
// grey the control and hide the peak fill.
class DoubleCompressorViewContainer : public UIContainer
{
public:
    DoubleCompressorViewContainer(ParameterUI* display, Parameter* above, Parameter* below, std::string title);
    ~DoubleCompressorViewContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void update() override;
    // The two thresholds, above first.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    // A ratio r draws a slope of 1 / r; the owner passes non-zero ratios.
    void setAboveRatio(float ratio);
    void setBelowRatio(float ratio);
    void setKneeValue(float dB);
    void setPeakBuffer(const std::atomic<float>* peak);
    // Applied at once.
    void setBelowCompressorVisibility(bool visible);
    void setCompressorViewState(bool on);
    void setCompressorViewMute(bool mute);
    bool computePeakViewState();
    void computeGreyState();

    const std::atomic<float>* peakBuffer = nullptr;
    DoubleCompressorWindow* window = nullptr;
    bool compressorViewState = true;
    bool compressorViewMute = false;
    bool peakViewState = true;
    Parameter* aboveThresholdParameter = nullptr;
    Parameter* belowThresholdParameter = nullptr;
};
