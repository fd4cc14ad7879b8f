#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

// A curve-shape parameter drawn as a bent line from the bottom-left to the top-right corner
// (unipolar 0..1, or bipolar -1..1 in negative-curve mode), with a faint second line at the
// parameter's modulated value and dots where live values sit on the curve. A drag bends the
// curve (right or down raises the amount), a double click resets it; each is one undo step.
class SimpleCurveView : public UIView
{
public:
    static constexpr std::size_t maximumDots = 16;

    SimpleCurveView() = default;

    static float sigmoid(float x, float k);
    static float invertSigmoid(float y, float k);

    // Binds the curve's host parameter (its id) and the live sources; `dotCount` is how many
    // values `dots` holds.
    void bind(juce::AudioProcessorValueTreeState& state, const juce::String& id,
              const std::atomic<float>* modulated, const std::atomic<float>* dotValues, std::size_t dotCount);

    // Editor tick: takes changed live values, repaints when anything changed.
    void update();
    // Any thread: mark for the next tick.
    void setValue(float);
    void setUseNegativeCurve(bool negative);
    void setFeedbackValuesCount(std::size_t n);

    void paintCurve(juce::Graphics& g, juce::Rectangle<float> area, float k, float alpha, bool main) const;
    // Where dot value v is drawn (centre) in a w x h view for amount k; false when it is not.
    bool dotCentre(float v, float k, float w, float h, juce::Point<float>& centre) const;
    float currentAmount() const;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    float defaultValue = 0.0f;
    const std::atomic<float>* modulatedSource = nullptr;
    const std::atomic<float>* dotSource = nullptr;
    // Values the dot source holds; the view reads no more than these.
    std::size_t dotSourceCount = 0;
    std::size_t feedbackValuesCount = 1;
    std::atomic<bool> needsRepaint{true};
    std::atomic<bool> useNegativeCurve{false};
    float modulatedNormalised = 0.0f;
    float modulatedValue = 0.0f;
    std::array<float, maximumDots> dots{};
    juce::Point<int> mouseDownPosition;
    float mouseDownValue = 0.0f;
    bool isMouseOver = false;

private:
    ParameterEdit edit;
};
