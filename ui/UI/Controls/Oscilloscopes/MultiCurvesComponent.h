#pragma once

#include <array>
#include <utility>

#include <juce_gui_extra/juce_gui_extra.h>

// An animated picture of a multi-tap modulated delay: per delay line (at most four) and per
// channel a moving sine trace, offset in phase by line and channel, with its amplitude from the
// depths, its thickness from the feedback and its speed from the rate. A click pauses or
// resumes it. Runs its own 60 Hz animation on the message thread.
class MultiCurvesComponent : public juce::AnimatedAppComponent
{
public:
    MultiCurvesComponent();

    void setWidth(float value);
    void setOffset(float value);
    void setFeedback(float value);
    void setLeftDepth(float value);
    void setRightDepth(float value);
    void setRate(float value);
    void setEqualDepth(bool value);
    void setDelayLinesCount(int value);
    void initCurves(int count, float offset, float width, float rightDepth, float leftDepth, bool equalDepth,
                    float feedback, float rate);

    // Animation time moves on by `ms` unless paused.
    void advance(float ms);
    // The trace of one channel (1 or 2) of one delay line (1 up to the count).
    juce::Path tracePath(int channel, int line) const;
    // Drift of the traces, in radians, at the current animation time.
    float drift() const;

    void update() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    float delayTime = 1.0f;
    bool paused = false;
    float pointCount = 70.0f;
    int channelCount = 2;
    int delayLinesCount = 4;
    float offset = 0.4f;
    float width = 0.6f;
    float rightDepth = 1.0f;
    float leftDepth = 0.4f;
    bool equalDepth = false;
    float feedback = 0.5f;
    float rate = 5.0f;
    std::array<std::pair<juce::Colour, juce::Colour>, 4> colours;
    float elapsedMs = 0.0f;
    float halfHeight = 0.0f;
    float xStep = 0.0f;
    float phaseStep = 0.0f;
};
