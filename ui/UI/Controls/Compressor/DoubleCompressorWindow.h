#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

// The curve of a compressor above an upper threshold and an expander below a lower one, one
// knee for both, on a 60 dB square, with the live peak as a fill under the curve. Thresholds
// come from their host parameters on the tick; slopes, knee and the lower part's visibility
// from the owner's setters. A vertical drag moves both thresholds together, keeping the lower
// one at or below the upper; a press-to-release is one undo step.
class DoubleCompressorWindow : public UIView
{
public:
    struct DraggedParameter
    {
        ParameterEdit* parameter = nullptr;
        float startValue = 0.0f;
    };

    explicit DoubleCompressorWindow(const bool* peakVisible) : peakVisible(peakVisible) {}

    // Takes the thresholds, the pending settings and the peak; repaints on a change (tick).
    void update();
    void paintCurve(juce::Graphics& g);
    // The curve in pixels, open at its right end.
    juce::Path makeCurve() const;
    // Share of the width under the curve that a peak in dB fills (0..1).
    static double peakFill(float peak);

    // dB -> 0..1 over the window's range, and back.
    float normalizeDbValue(float value) const;
    float ratioToDbValue(float position) const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    ParameterEdit aboveThresholdParameter;
    ParameterEdit belowThresholdParameter;
    const std::atomic<float>* peakSource = nullptr;
    float pendingAboveSlope = 0.5f;
    float pendingBelowSlope = 2.0f;
    float aboveThreshold = 0.0f;
    float aboveSlope = 0.5f;
    float belowThreshold = 0.0f;
    float belowSlope = 2.0f;
    bool changed = false;
    const bool* peakVisible = nullptr;
    float knee = 4.0f;
    float pendingKnee = 4.0f;
    bool belowVisible = true;
    bool pendingBelowVisible = true;
    float peak = 0.0f;
    const float dbRange = 60.0f;
    std::vector<DraggedParameter> draggedParameters;
    float mouseDownLevel = 0.0f;
};

// The larger and the smaller of two values.
inline float clipHigh(float a, float b)
{
    return a > b ? a : b;
}

inline float clipLow(float a, float b)
{
    return a < b ? a : b;
}
