#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

// The static curve of a compressor on a 60 dB square (input level left to right, output level
// bottom to top): unity below the knee, a line of `slope` above it, all lifted by the output
// gain, with a fill under the curve whose width follows the level. The five drawn values come
// from the engine's feedback on the tick. A drag along the unity diagonal moves the threshold,
// one across it the ratio; a press-to-release is one undo step and one gesture per parameter.
class CompressorWindow : public UIView
{
public:
    // Feedback slots in the order the engine publishes them.
    enum Source
    {
        ThresholdSource,
        SlopeSource,
        KneeSource,
        LevelSource,
        GainSource,
        sourceCount
    };

    // Reads the sources and repaints when a drawn value changed (editor tick).
    void update();
    void paintCurve(juce::Graphics& g);
    // The curve in pixels, open at its right end.
    juce::Path makeCurve() const;
    // Share of the width under the curve that the level fills (0..1).
    static double levelFill(float level);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    // All set or all null.
    std::array<const std::atomic<float>*, sourceCount> sources{};
    ParameterEdit thresholdParameter;
    ParameterEdit ratioParameter;
    float threshold = 0.0f;
    float slope = 0.0f;
    float knee = 0.0f;
    float level = 0.0f;
    float gain = 0.0f;
    juce::Point<int> mouseDownPosition;
    float thresholdStart = 0.0f;
    float ratioStart = 1.0f;
};

// The dashed unity diagonal both compressor windows draw under their curve.
void drawDashedDiagonal(juce::Graphics& g, float w, float h, juce::Colour colour, const UIMetrics& metrics);
