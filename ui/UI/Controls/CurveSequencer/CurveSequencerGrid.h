#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class CurveSequencerStep;
class Parameter;

// The transparent layer over the curve sequencer's steps: reference lines with labels, step
// dividers and the frame; and every mouse edit of the sequencer. A press or drag in the curve
// area sets the step under the pointer to the pointer's height (or the nearest line when
// snapping); a click on a step's footer cycles its curve mode, a drag along the footers copies
// the pressed step's mode. One press to release is one undo step.
class CurveSequencerGrid : public juce::Component
{
public:
    struct Line
    {
        float value = 0.0f;
        juce::String text;
        // The label starts at the line instead of 1.5 font heights above it.
        bool labelBelow = false;
        float alpha = 0.4f;
    };

    CurveSequencerGrid();
    ~CurveSequencerGrid() override;

    void setLength(int n);
    void setAmount(float a);
    void setLines(std::vector<Line> newLines);
    void setSnap(bool on) { snap = on; }
    void setReferenceValue(float r);
    void setIsGrey(bool grey);
    void setCurveAreaRatio(float ratio);
    // Not owned; the container's steps in order.
    void setSteps(std::vector<CurveSequencerStep*> newSteps) { steps = std::move(newSteps); }

    bool isTouchingFooter(juce::Point<int> p) const;
    // The step under x, clamped to the steps; -1 while there is none to find.
    int getTouchIndex(juce::Point<int> p) const;
    // The value parameter of the step under the event, or its curve-mode parameter over the
    // footer strip (null when it has none).
    Parameter* getParameterForTouchEvent(const juce::MouseEvent& e) const;

    // Height (0 bottom, 1 top) at which a line of value v lies in the curve area.
    float linePosition(float v) const;
    // The value a press at height v sets, snapped when snapping is on.
    float snapped(float v) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<Line>& getLines() const { return lines; }
    const std::vector<std::unique_ptr<juce::Label>>& getLabels() const { return labels; }

    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    float curveAreaRatio = 0.88f;
    bool snap = false;
    float referenceValue = 1.0f;
    bool isGrey = false;
    int length = 16;
    float amount = 1.0f;
    bool touchingFooter = false;
    int touchIndex = -1;
    bool sameAlpha = false;

private:
    CurveSequencerStep* stepAt(int index) const;
    float curveHeight() const { return static_cast<float>(getHeight()) * curveAreaRatio; }
    void addLabel();
    // Shows and places each line's label, hides those below the curve area.
    void placeLabels();
    void editAt(juce::Point<int> p);
    void finishGesture();

    std::vector<CurveSequencerStep*> steps;
    std::vector<Line> lines;
    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::Font font;
    bool pressed = false;
    int lastFooterIndex = -1;
};
