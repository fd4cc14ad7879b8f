#pragma once

#include <atomic>
#include <vector>

#include "UI/Controls/UIView.h"

// A column of round lights in the main colour, the first at the top. Each light follows one
// feedback value of a display-only parameter; in trigger mode a positive value is taken (and
// replaced by 0), flashes the light and fades out over the next ticks.
class LEDView : public UIView
{
public:
    // Editor tick: takes the values and repaints when a level changed.
    void update();
    // Replaces the levels by `count` dark ones.
    void setLEDCount(int count);
    // The feedback values the lights read; `count` is how many the owner publishes.
    void setValues(std::atomic<float>* first, int count);

    // One tick of the trigger fade from `level`.
    static float decay(float level);

    void paint(juce::Graphics& g) override;

    std::atomic<float>* values = nullptr;
    bool trigMode = false;
    std::vector<float> levels = std::vector<float>(1, 0.0f);
    int ledCount = 1;

private:
    int valueCount = 0;
};
