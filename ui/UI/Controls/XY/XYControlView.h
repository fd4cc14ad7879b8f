#pragma once

#include <atomic>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"

class Parameter;

// The two-parameter pad: the cursor's horizontal position sets the first parameter, its vertical
// position the second. Keeps the cursor as two normalised values, turns drags into values (one
// undo step and one change gesture per parameter for each press-to-release), follows parameter
// changes stored by its container's listener, and returns to its home position on release
// unless it holds. Derived pads change the scales through the virtual conversions.
class XYControlView : public UIView
{
public:
    struct ParameterSettings
    {
        explicit ParameterSettings(const Parameter& parameter);

        float minimum = 0.0f;
        float maximum = 1.0f;
        std::string id;
    };

    XYControlView() = default;
    ~XYControlView() override = default;

    // Repaints when marked dirty (editor tick).
    virtual void update();
    // Writes a position (0..1) into the parameter as a plain value, linearly over the range.
    virtual void updateValue(float value, juce::RangedAudioParameter* parameter, ParameterSettings* settings);
    // Stores the position of a plain value, linearly over the range.
    virtual void updateLocation(float value, std::atomic<float>* location, ParameterSettings* settings);

    // Any thread: moves the matching axis' cursor; no repaint.
    void parameterChanged(const juce::String& id, float value);
    // The cursor at the host parameters' current normalised values.
    void initCurrentValues();
    // Binds the two edits to the host parameters (done by the container's attach).
    void bindEdits(juce::AudioProcessorValueTreeState& state);
    void processEvent(const juce::MouseEvent& event);
    void setHold(bool shouldHold);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    ParameterSettings* xSettings = nullptr;
    ParameterSettings* ySettings = nullptr;
    juce::RangedAudioParameter* xHostParameter = nullptr;
    juce::RangedAudioParameter* yHostParameter = nullptr;
    Parameter* xParameter = nullptr;
    Parameter* yParameter = nullptr;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    // The kernel's live values of the two parameters; read by derived pads.
    const std::atomic<float>* xSource = nullptr;
    const std::atomic<float>* ySource = nullptr;
    std::atomic<bool> isDirty{false};
    std::atomic<float> xValue{0.0f};
    std::atomic<float> yValue{0.0f};
    float homeX = 0.0f;
    float homeY = 0.0f;
    bool isDragging = false;
    bool showCursor = true;
    bool drawOnlyWhileDragging = true;
    bool isFilled = true;
    bool hold = false;
    float xShown = 0.0f;
    float yShown = 0.0f;
    bool isHovered = false;

protected:
    // Both parameters written from home in one edit.
    void returnHome();
    void writeValue(juce::RangedAudioParameter* parameter, float plainValue);

    ParameterEdit xEdit;
    ParameterEdit yEdit;
};
