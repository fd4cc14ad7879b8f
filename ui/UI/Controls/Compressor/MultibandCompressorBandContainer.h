#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "UI/Controls/Compressor/MultibandCompressorBandView.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// One band of the multiband compressor control: a MultibandCompressorBandView below the title,
// bound to the band's two thresholds (and, in style 1, its two ratios), fed two live levels by
// its owner, and greyed in parts by the band's on, mute and solo state.
class MultibandCompressorBandContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum UIStyle : int
    {
        StyleThresholds = 0,
        StyleRatios = 1
    };

    // Parameters 0 and 1 are the lower and upper threshold; with exactly four, 2 and 3 are the
    // lower and upper ratio.
    MultibandCompressorBandContainer(std::vector<Parameter*> parameters, std::string title);
    ~MultibandCompressorBandContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Repaints the view when its live levels changed, or after a parameter change or a new look.
    void update() override;
    // Any thread: only marks the view for the next tick.
    void parameterChanged(const juce::String& id, float value) override;
    // The two thresholds, lower first.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;

    void setUIStyle(UIStyle newStyle);
    void computeBandData();
    void computeBandPeakIsGrey();
    void computeThresholdsDisplay();
    void computeThresholdsAreGrey();
    bool getMutedValue() const;

    UIStyle style = StyleThresholds;
    // Two consecutive live levels in dB, set by the owner; null until then.
    const std::atomic<float>* feedbackValues = nullptr;
    bool compressorState = true;
    bool mute = false;
    bool otherBandSolo = false;
    bool solo = false;
    bool levelGreyed = false;
    bool thresholdsShown = true;
    // Upper, lower.
    bool thresholdVisibility[2] = {true, true};
    bool thresholdsGreyed = false;
    bool ratioLines = false;
    MultibandCompressorBandView* view = nullptr;
    Parameter* lowerThreshold = nullptr;
    Parameter* upperThreshold = nullptr;
    Parameter* lowerRatio = nullptr;
    Parameter* upperRatio = nullptr;
    std::atomic<bool> repaintPending{false};

private:
    // The parameters whose listener attach registered.
    std::vector<juce::String> listenedIds;
};
