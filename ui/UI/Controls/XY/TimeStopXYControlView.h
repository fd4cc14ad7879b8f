#pragma once

#include <atomic>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/XY/XYControlView.h"

// The time-stop pad's view: pressing switches the trigger parameter on and releasing switches
// it off, while the press position edits the two axis parameters. While triggered, a larger
// square and a curve indicator with the time in milliseconds; while the owner reports holding,
// a pulse and "HOLDING..."; and a spiral icon revealed like a clock hand by the owner's speed.
class TimeStopXYControlView : public XYControlView
{
public:
    TimeStopXYControlView();
    ~TimeStopXYControlView() override;

    // Fraction of a full turn of the spiral shown; a magnitude of 1 or more shows all of it.
    void setSpeed(float speed);
    void setIsTriggerHolding(bool holding);
    // Binds the trigger's edit (done by the container's attach).
    void bindTrigger(juce::AudioProcessorValueTreeState& state);

    void update() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The spiral in its 100 by 100 design box.
    static juce::Path spiralIcon();
    // The curve indicator's exponent for a horizontal position (0..1).
    static float curveExponent(float x);

    ParameterSettings* triggerSettings = nullptr;
    juce::RangedAudioParameter* triggerParameter = nullptr;
    Parameter* triggerEntry = nullptr;
    float speed = -1.0f;
    bool isTriggerHolding = false;
    int holdingTick = 0;
    juce::Label curveLabel;
    juce::Label holdingLabel;
    juce::Path speedShapeIcon;
    float indicatorHeight = 0.0f;
    float indicatorWidth = 0.0f;
    float indicatorMargin = 0.0f;

private:
    float triggerValue() const;

    ParameterEdit triggerEdit;
};
