#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

class Parameter;

// The transfer curve of a waveshaper, output against input over ±1.6, over a grid at 0 and ±1,
// with a line at the output offset. With both offset parameters, a drag moves them: vertically
// the output offset (100 per output unit, upward positive), horizontally the input offset (the
// plot's range over the full width), as one undo step.
class WaveshaperWindow : public UIView
{
public:
    enum Algorithm : int
    {
        hardClip = 0,
        softClip,
        hyperbolicTangent,
        exponential,
        sinoidFold,
        polynomialOrder2,
        polynomialOrder3,
        polynomialOrder4,
        polynomialOrder5,
        sigmoid,
        power,
        asym1,
    };

    WaveshaperWindow() = default;

    // Binds the offsets' host parameters by the names of their list parameters.
    void bindParameters(juce::AudioProcessorValueTreeState& state);

    // Screen position of an input, and of an output.
    float screenX(float input) const;
    float screenY(float output) const;
    // The ripple added to the curves of codes 0 to 9.
    float addedSine(float y) const;
    // The curve of the current algorithm; empty for a code outside 0 to 11.
    juce::Path makeCurvePath() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    Parameter* outputOffsetSettings = nullptr;
    Parameter* inputOffsetSettings = nullptr;
    juce::RangedAudioParameter* outputOffsetParameter = nullptr;
    juce::RangedAudioParameter* inputOffsetParameter = nullptr;
    Algorithm algorithm = hardClip;
    float offset = 0.0f;
    float drive = 1.0f;
    float addedSineAmount = 0.0f;
    float addedSineFrequency = 0.0f;
    float range = 1.6f;
    juce::Point<float> centre;
    float unitLines[4] = {};
    juce::Path gridPath;
    juce::Path offsetPath;
    juce::Path curvePath;
    juce::Point<int> mouseDownPosition;
    float outputOffsetAtPress = 0.0f;
    float inputOffsetAtPress = 0.0f;

private:
    // Curves sampled at x = i * range / 100, i = -100..100, with f and the ripple.
    template <typename F>
    void addSampledCurve(juce::Path& path, F f, bool ripple) const;
    bool hasOffsets() const { return outputOffsetParameter != nullptr && inputOffsetParameter != nullptr; }

    ParameterEdit outputOffsetEdit;
    ParameterEdit inputOffsetEdit;
    bool pressed = false;
};
