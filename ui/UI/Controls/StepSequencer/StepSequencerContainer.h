#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/StepSequencer/StepSequencerStep.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A row of value steps, one per step parameter, of which the first `sequencerLength` are shown
// side by side. Steps can be coloured in alternating groups to mark the beat, and flashed to
// mark the playing step. The container takes no clicks itself; its steps do.
class StepSequencerContainer : public UIContainer
{
public:
    StepSequencerContainer(Parameter* parameter, std::vector<Parameter*> stepParameters, std::string title);

    // Attaches every step and hands it this control's delegate.
    void attach(juce::AudioProcessorValueTreeState& state) override;
    // Repaints, then ticks every step.
    void update() override;

    // Steps beyond the step count are never shown.
    void setSequencerLength(int n);
    // Groups of floor(r), else floor(4r), else floor(16r), else 16 steps alternate between
    // white and the main colour.
    void setResolution(float r);
    // Index out of range: nothing.
    void blinkStep(int index);

    void mouseDown(const juce::MouseEvent&) override {}
    // The steps report their own right clicks.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent&) override { return {}; }
    void resized() override;

    // Size of a colour group for resolution r.
    static int groupSize(float r);

    std::vector<std::unique_ptr<StepSequencerStep>> steps;
    int sequencerLength = 16;
    float resolution = 1.0f;

private:
    void updateColors();
};
