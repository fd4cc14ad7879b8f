#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// The phaser display: the notches of two rows (upper and lower half) on a logarithmic
// frequency axis inside a lens-shaped frame, in a rainbow whose opacity follows the depth.
// The owner feeds notch count, feedback, depth and the rows' live centre notes and spreads;
// each setter repaints. A horizontal drag moves the frequency parameter, 127 semitones over
// the full width, as one undo step. The display covers the whole control under its title.
class PhaserViewContainer : public UIContainer
{
public:
    PhaserViewContainer(Parameter* parameter, Parameter* frequency, std::string title);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    // A right click reports nothing.
    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent&) override { return {}; }

    // Repaints only when the count changes.
    void setNotchesCount(int count);
    // Notch width factor 3 (no feedback) to 5 (+-100).
    void setFeedback(float feedback);
    // A percentage.
    void setDepth(float depthPercent);
    // Two values each (row 0, row 1), read at every paint; they must outlive the control.
    void setValues(const std::atomic<float>* centres, const std::atomic<float>* spreads);

    // Note number of a frequency in Hz (-1500 for none), and back.
    static float noteOfFrequency(float frequency);
    static float frequencyOfNote(float note);
    // Share of the width (0..1, unclamped) of a note number.
    static float notePosition(float note);
    // Note of the notch i of n, for a row's centre and spread.
    static float notchNote(int i, int n, float centre, float spread);

    juce::AudioProcessorValueTreeState* treeState = nullptr;
    int notchesCount = 1;
    float notchWidth = 4.0f;
    float depth = 1.0f;
    const std::atomic<float>* centreNotes = nullptr;
    const std::atomic<float>* spreadValues = nullptr;
    juce::Path borderPath;
    juce::Point<int> mouseDownPosition;
    float mouseDownNote = -1500.0f;
    Parameter* frequencyParameter = nullptr;
    ParameterEdit frequencyHostParameter;
    const int lowestNote = 13;
    const int highestNote = 138;
    const std::vector<int> majorFrequencies{100, 1000, 10000};
    const std::vector<int> minorFrequencies{20,  30,  40,  50,  60,  80,  90,  200,  300,  400,  500,
                                            600, 800, 900, 2000, 3000, 4000, 5000, 6000, 8000, 9000, 20000};

private:
    void drawBorder(juce::Graphics& g);
    void drawGrid(juce::Graphics& g);
    void drawNotches(juce::Graphics& g);
};
