#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

class Parameter;

// A horizontal band split by two thumbs into a low, a middle and a high part, for two
// frequency parameters on a musical (note number) scale between each one's minimum and
// maximum, with both values as "Hz" texts at the ends. A press moves the nearer thumb (it jumps
// to the press), or both when it lands between them away from either; a press-to-release is
// one undo step. Positions arrive from the container's listener on any thread and are painted
// on the next tick.
class DoubleSliderView : public UIView
{
public:
    struct ParameterSettings
    {
        explicit ParameterSettings(const Parameter& parameter);

        float minimum = 0.0f;
        float maximum = 1.0f;
        std::string name;
    };

    enum DragMode : int
    {
        DragLow = 0,
        DragHigh = 1,
        DragBoth = 2,
        DragNone = 3
    };

    DoubleSliderView();
    ~DoubleSliderView() override;

    // Repaints when marked (editor tick).
    void update();
    // Any thread: moves the matching thumb and marks the view.
    void parameterChanged(const juce::String& id, float value);
    // Position (0..1) of a value on the settings' note scale; 0 for a range of one note.
    static float updateLocation(float value, const ParameterSettings* settings);
    // Writes the frequency at a position into the parameter.
    void updateValue(float location, ParameterEdit& parameter, const ParameterSettings* settings);
    void processEvent(const juce::MouseEvent& event);

    // Note number of a frequency (-1500 for none), and back.
    static float noteOf(float frequency);
    static float frequencyOf(float note);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<ParameterSettings> lowSettings;
    std::unique_ptr<ParameterSettings> highSettings;
    ParameterEdit lowParameter;
    ParameterEdit highParameter;
    std::atomic<float> lowLocation{0.0f};
    std::atomic<float> highLocation{0.0f};
    float mouseDownLocation = 0.0f;
    std::array<float, 2> dragStartLocations{0.0f, 0.0f};
    juce::AudioProcessorValueTreeState* treeState = nullptr;
    Parameter* lowEntry = nullptr;
    Parameter* highEntry = nullptr;
    int dragMode = DragNone;
    std::atomic<bool> needsRepaint{false};
    std::vector<bool> greyedParts{false, false, false};
    std::vector<juce::Colour> colours{Varnik::green, Varnik::blue, Varnik::red};
    juce::Label lowLabel;
    juce::Label highLabel;
};
