#pragma once

#include <atomic>
#include <string>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// One step of the step sequencer: a bar rising from the bottom to its parameter's value, set by
// a drag to the pointer's height or toggled between minimum and maximum by a click, and a white
// flash that fades over the following ticks.
class StepSequencerStep : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    StepSequencerStep(Parameter* parameter, std::string title);
    ~StepSequencerStep() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    // Flash fade, one step per tick.
    void update() override;
    // Any thread: only asks the tick for a repaint.
    void parameterChanged(const juce::String& id, float value) override;

    void setColor(juce::Colour c);
    // Starts a flash; a running one goes on.
    void blinkStep();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    juce::RangedAudioParameter* getHostParameter() const { return edit.getHostParameter(); }
    // The host parameter's value as a share of its range; 0 until attached.
    float getNormalisedValue() const;

    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::Colour colour = Varnik::blue;
    bool dragged = false;
    bool wasOn = true;
    bool blinking = false;
    int blinkTick = 0;
    float blinkAlpha = 0.0f;
    float blinkTicks = 10.0f;
    std::atomic<bool> needsRepaint{false};

private:
    void setProportion(float proportion);

    ParameterEdit edit;
};
