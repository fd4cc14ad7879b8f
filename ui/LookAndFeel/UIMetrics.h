#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sizes of one editor's interface, all derived from the editor height H at its first opening
// (unit a = H / 360) and scaled by the current height. Each editor owns one; controls find it
// through their parent hierarchy (UIMetrics::of), so two editors at two sizes never share
// metrics. Message thread only.
class UIMetrics
{
public:
    // Sets every base size from the initial height; the current height is left as it is.
    void initValues(float windowHeight, bool hasKeyboard, bool hasPageSelector);
    void setCurrentWindowHeight(float height) { currentWindowHeight = height; }

    float getCurrentRatio() const { return currentWindowHeight / initialWindowHeight; }
    float getLineWidth() const;
    // The stroke of frames.
    float getRectLineWidth() const { return 0.5f * getLineWidth(); }
    float getHorizontalMargin() const;
    float getVerticalMargin() const { return 2.0f * getHorizontalMargin(); }
    float getHeaderHeight() const { return getCurrentRatio() * initialHeaderHeight; }
    float getPageSelectorHeight() const { return getCurrentRatio() * initialPageSelectorHeight; }
    float getKeyboardHeight() const { return getCurrentRatio() * initialKeyboardHeight; }
    // Height of value texts; no minimum.
    float getValueFontHeight() const { return getCurrentRatio() * initialFontHeight * initialPluginRatio; }
    // Oswald Light at the value-text height, and at 1.5 times it.
    juce::Font getValueFont() const;
    juce::Font getTitleFont() const;

    // The metrics of the nearest component at or above `component` that provides some, else
    // the metrics of an editor that never initialised them (every base size 1).
    static const UIMetrics& of(const juce::Component* component);
    static const UIMetrics& unset();

    float initialWindowHeight = 1.0f;
    float currentWindowHeight = 1.0f;
    float initialPluginRatio = 1.0f;
    float initialLineWidth = 1.0f;
    float initialFontHeight = 1.0f;
    float initialMargin = 1.0f;
    float initialHeaderHeight = 1.0f;
    float initialPageSelectorHeight = 1.0f;
    float initialKeyboardHeight = 1.0f;
};

// Implemented by the component that owns an editor's metrics (the editor itself).
class UIMetricsProvider
{
public:
    virtual ~UIMetricsProvider() = default;
    virtual const UIMetrics& getUIMetrics() const = 0;
};
