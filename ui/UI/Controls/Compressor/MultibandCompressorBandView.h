#pragma once

#include <array>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

// One band of the multiband compressor display: a level scale from -60 dB (bottom) to 0 dB
// (top) with a shaded region above the upper threshold and below the lower one, optional
// ratio lines fading away from each threshold, and a level bar with a marker. Its container
// owns the display flags; the view reads them through pointers. Dragging moves the threshold
// nearest the press, or both between them, keeping the lower at or below the upper; a
// press-to-release is one undo step.
class MultibandCompressorBandView : public UIView
{
public:
    struct DraggedParameter
    {
        ParameterEdit* parameter = nullptr;
        float startValue = 0.0f;
    };

    // `visibility` points at two flags: upper, then lower threshold shown.
    MultibandCompressorBandView(const bool* levelGreyed, const bool* thresholdsGreyed, const bool* thresholdsShown,
                                const bool* visibility, const bool* ratioLines);

    // dB -> 0..1 over the scale, and a height (0..1) back to dB.
    float normalizeDbValue(float value) const;
    float ratioToDbValue(float position) const;
    // The level in dB at a height in pixels.
    float dbAt(float y) const;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // First drives the marker, second the bar (dB).
    std::array<float, 2> levels{0.0f, 0.0f};
    juce::AudioProcessorValueTreeState* treeState = nullptr;
    ParameterEdit lowerThreshold;
    ParameterEdit upperThreshold;
    ParameterEdit lowerRatio;
    ParameterEdit upperRatio;
    float regionAlpha = 0.4f;
    float greyedRegionAlpha = 0.1f;
    juce::Colour levelColour = Varnik::green;
    juce::Colour greyedLevelColour = Varnik::white.darker(0.4f);
    juce::Colour upperRegionColour;
    juce::Colour lowerRegionColour;
    const bool* levelGreyed = nullptr;
    const bool* thresholdsShown = nullptr;
    const bool* visibility = nullptr;
    const bool* thresholdsGreyed = nullptr;
    const bool* ratioLines = nullptr;
    float ratioLineCount = 8.0f;
    float levelRange = 60.0f;
    std::vector<DraggedParameter> draggedParameters;
    float mouseDownLevel = 0.0f;
    bool upperHover = false;
    bool lowerHover = false;

private:
    // Which thresholds a pointer at dB `d` takes: the upper, the lower, or both.
    void pick(float d, bool& upper, bool& lower) const;
    void paintRatioLines(juce::Graphics& g, float threshold, float span, float direction, float ratio,
                         float alphaScale) const;
};
