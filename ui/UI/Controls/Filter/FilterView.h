#pragma once

#include <atomic>
#include <cstdint>

#include "ProcessBlock/Filters/BiquadCoefficients.h"
#include "UI/Controls/XY/XYControlView.h"

// The magnitude response of the voice filter on a log-frequency axis (12 Hz over 11 octaves)
// and a ±24 dB axis, with the cutoff and resonance in a text line at the top. Dragging sets the
// cutoff (horizontally, on the note scale) and the resonance (vertically). A darker second curve
// follows the modulated values the engine publishes. Both curves are cached paths, rebuilt by
// the next paint after a change.
class FilterView : public XYControlView
{
public:
    // What the paint hands drawFilterPath: frequencies as fractions of 22 050 Hz, nothing
    // evaluated above it, and cutoffs kept below 44 100 / 2.01.
    static constexpr double frequencyScale = 1.0 / 22050.0;
    static constexpr double highestEvaluated = 22050.0;
    static constexpr double highestFrequency = 44100.0 / 2.01;

    FilterView();

    // Any thread: stored, then drawn at the next tick.
    void setType(BiquadFilterType type);
    void setOrder(int order);
    BiquadFilterType getType() const { return static_cast<BiquadFilterType>(type.load()); }
    int getOrder() const { return order.load(); }

    void update() override;
    // The cutoff moves on the note scale between its minimum and maximum; the resonance linearly.
    void updateValue(float position, juce::RangedAudioParameter* parameter, ParameterSettings* settings) override;

    float frequencyValueForLocation(float x) const;
    float valueAtGridIndex(float gridIndex) const;
    float locationForDBValue(float decibels) const;
    juce::Path drawFilterPath(float cutoff, float resonance, double scale, double evaluatedUpTo,
                              double highest) const;
    void setDescriptionLabelText(float cutoff, float resonance);

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::atomic<int> type{static_cast<int>(BiquadFilterType::lowPass)};
    std::atomic<int> order{1};
    float lowestFrequency = 12.0f;
    std::uint64_t octaveCount = 11;
    float decibelRange = 24.0f;
    juce::Label descriptionLabel;
    juce::Path responsePath;
    juce::Path modulatedResponsePath;
};
