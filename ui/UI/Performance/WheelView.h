#pragma once

#include <atomic>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/WheelLookAndFeel.h"
#include "UI/Performance/WheelViewDelegate.h"

// One wheel of the keyboard strip: a vertical slider 0..1. The user's moves go to the delegate;
// the host's moves (setValue, any thread) are only shown, on the next tick, and never reported
// back, so the engine does not get the host's bend a second time.
class WheelView : public juce::Component, private juce::Slider::Listener
{
public:
    using WheelType = WheelViewDelegate::WheelType;

    WheelView(WheelViewDelegate* delegate, WheelType type);
    ~WheelView() override;

    // Any thread: the host's position, shown at the next update().
    void setValue(float value);
    // Editor tick. A host position that arrives while the user drags the wheel is dropped.
    void update();
    // The editor is closing: a pitch wheel the user left off the centre springs back and
    // reports the centre. True when it did.
    bool releaseHeldInput();

    juce::Slider& getSlider() { return *slider; }
    float getValue() const { return static_cast<float>(slider->getValue()); }

    void paint(juce::Graphics&) override {}
    void resized() override;

    WheelViewDelegate* delegate = nullptr;
    WheelLookAndFeel look;
    const WheelType type;

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider*) override;

    std::unique_ptr<juce::Slider> slider;
    std::atomic<float> pendingValue{0.0f};
    std::atomic<bool> hasPendingValue{false};
    // What the delegate was told last: the engine's wheel as far as the user moved it.
    float reportedValue;
};
