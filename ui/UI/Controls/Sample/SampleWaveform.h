#pragma once

#include <cstdint>
#include <vector>

#include "UI/Controls/UIView.h"

// One channel of a sample as a min/max envelope over 800 display columns, reduced only from
// the visible part of the sample, with the stretch between the start and end markers in a
// blue-white gradient. The component is as wide as the whole zoomed sample; the columns cover
// its visible part. Message thread only.
class SampleWaveform : public UIView
{
public:
    SampleWaveform();

    // Not owned: the buffer is read at every reduction and must stay valid and unchanged until
    // the next call.
    void updateSampleBuf(float* data, unsigned long count);
    // The visible part, as fractions of the whole sample.
    void updateWindow(float newWindowStart, float newWindowEnd);
    void setReverse(bool shouldReverse);
    void setAmplitudeFactor(float factor);
    // Move the highlighted stretch only; the envelope stays.
    void setStart(float position);
    void setEnd(float position);
    // Repaints when a setter asked for it (editor tick).
    void update();

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<float>& getMaxValues() const { return maxValues; }
    const std::vector<float>& getMinValues() const { return minValues; }
    const std::vector<float>& getColumnPositions() const { return columnPositions; }
    bool isInterpolated() const { return interpolated; }
    bool getReverse() const { return reverse; }
    float getAmplitudeFactor() const { return amplitudeFactor; }
    float getStart() const { return start; }
    float getEnd() const { return end; }
    float getWindowStart() const { return windowStart; }
    float getWindowEnd() const { return windowEnd; }
    bool needsRepaint = false;

    static constexpr std::uint64_t columnsCount = 800;

private:
    void computeColumns();

    float* sampleData = nullptr;
    std::uint64_t sampleCount = 0;
    float amplitudeFactor = 1.0f;
    bool reverse = false;
    std::vector<float> columnPositions;
    std::vector<float> maxValues;
    std::vector<float> minValues;
    bool interpolated = false;
    float windowStart = 0.0f;
    float windowEnd = 1.0f;
    float start = 0.0f;
    float end = 1.0f;
    juce::Path path;
    bool pathDirty = true;
};
