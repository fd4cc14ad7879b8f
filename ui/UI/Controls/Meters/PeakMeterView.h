#pragma once

#include <array>
#include <atomic>

#include "UI/Controls/UIView.h"

// One or two level bars drawn from values the engine publishes. The tick polls the values and
// repaints only when one changed (or while waiting, when the background pulses).
class PeakMeterView : public UIView
{
public:
    PeakMeterView() = default;

    // Editor tick.
    void update();
    void setIsWaiting(bool waiting);
    void paint(juce::Graphics& g) override;
    void updatePeak(juce::Graphics& g, int index, int count);

    // The bar's level 0..1 (or -1..1 when symmetric) for a published value.
    float levelFor(float value) const;
    int getTickCount() const { return tickCount; }

    bool isStereo = false;
    bool forceAdapt = true;
    bool isSymmetric = false;
    bool isDecibel = true;
    bool isUp = false;
    bool isHorizontal = false;
    // The published value of each bar (the second only for a parameter with two slots); null
    // until the container attaches.
    std::array<const std::atomic<float>*, 2> values{nullptr, nullptr};
    std::array<float, 2> lastValues{-1.0f, -1.0f};
    bool lastStereo = false;
    bool isWaiting = false;
    int tickCount = 0;
};
