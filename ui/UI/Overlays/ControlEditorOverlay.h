#pragma once

#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/PresetButtonLookAndFeel.h"
#include "UI/Controls/ControlParameter.h"
#include "UI/Overlays/Overlay.h"

class Parameter;

// A value the user may type, with the host parameter it is written to.
struct EditableParameter
{
    EditableParameter(juce::AudioProcessorParameter* hostParameter, ControlParameter control)
        : hostParameter(hostParameter), control(std::move(control))
    {
    }

    juce::AudioProcessorParameter* hostParameter = nullptr;
    ControlParameter control;
};

class ControlEditorParameterDelegate
{
public:
    virtual ~ControlEditorParameterDelegate() = default;
    // A row has written its value.
    virtual void onConfirm() = 0;
};

// One row of the value entry: the name, the value in display units with its unit, "OK" and
// "Set to default value".
class ControlEditorParameter : public juce::Component
{
public:
    ControlEditorParameter();
    ~ControlEditorParameter() override;

    void setControl(EditableParameter entry);
    static std::string getUnitString(Parameter* parameter);
    // Writes the typed value; text the parameter cannot read leaves its value as it was.
    void onConfirm();
    void onSetToDefault();

    void resized() override;

    ControlEditorParameterDelegate* delegate = nullptr;
    juce::AudioProcessorParameter* hostParameter = nullptr;
    Parameter* parameter = nullptr;
    bool hasCustomRange = false;
    float defaultValue = 0.0f;
    juce::String unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    ControlParameter::Conversion fromDisplay = nullptr;
    ControlParameter::Conversion toDisplay = nullptr;
    juce::Label nameLabel;
    juce::TextEditor valueEditor;
    juce::Label unitLabel;
    juce::TextButton okButton{"OK"};
    juce::TextButton defaultButton{"Set to default value"};
    PresetButtonLookAndFeel presetButtonLookAndFeel;

private:
    float currentValue() const;
    void write(float value);
    bool showsPeriod() const;
    // The unit text beside the value.
    juce::String shownUnit() const;
};

// The right-click value entry: one row per value the control offers (at most two) in a panel
// over the pages.
class ControlEditorOverlay : public Overlay, public ControlEditorParameterDelegate
{
public:
    ControlEditorOverlay();
    ~ControlEditorOverlay() override;

    void setControls(std::vector<EditableParameter> controls);
    void onConfirm() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::vector<ControlEditorParameter*> rows;
    std::vector<EditableParameter> controls;
};
