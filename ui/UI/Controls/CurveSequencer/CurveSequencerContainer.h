#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/CurveSequencer/CurveSequencerGrid.h"
#include "UI/Controls/CurveSequencer/CurveSequencerStep.h"
#include "UI/Controls/CurveSequencer/CurveSequencerStepDelegate.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A 16-step modulation sequence: each step a value drawn as a curve segment and, with 32
// parameters, a curve mode per step chosen in a footer strip. The grid on top draws the
// reference lines and takes every edit; the steps chain so each segment ends where the next
// starts, the last wrapping to the first.
class CurveSequencerContainer : public UIContainer, public CurveSequencerStepDelegate
{
public:
    static constexpr int stepCount = 16;

    // The parameter and then `others`: 32 give each step a value and a curve-mode parameter
    // (i and i + 16), any other count values only; missing ones leave their steps unbound.
    CurveSequencerContainer(Parameter* parameter, std::vector<Parameter*> others, std::string title);
    ~CurveSequencerContainer() override;

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    // Playhead, then every step's tick.
    void update() override;

    void setSequencerLength(int n);
    void setResolution(float r);
    void setAmount(float a);
    void setRandomness(float r);
    void setSnap(bool on);
    void setLines(std::vector<CurveSequencerGrid::Line> lines);
    void setStepsRange(float minimum, float maximum);
    void setReferecenceValues(float reset, float floor);
    void blinkStep(int index);
    // Every step to the reset value, as one undo step.
    void reset();

    void onValueSet(int index, float value) override;

    // The parameter under the pointer, by its name.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override {}
    void resized() override;

    CurveSequencerGrid& getGrid() { return *grid; }
    CurveSequencerStep& getStep(int i) { return *steps[static_cast<std::size_t>(i)]; }
    // Steps shown, within the steps there are.
    int shownLength() const;

    // Two words: the playhead's position in steps and its value 0..1; null while none.
    const std::atomic<float>* playheadSource = nullptr;
    float stepHeightRatio = 1.0f;
    int sequencerLength = stepCount;
    float resolution = 1.0f;
    float randomness = 1.0f;
    float resetValue = 1.0f;

private:
    void updateColors();
    void chainInto(int i);

    std::unique_ptr<CurveSequencerGrid> grid;
    std::vector<std::unique_ptr<CurveSequencerStep>> steps;
    CurveSequencerStep* lastPlayheadStep = nullptr;
};
