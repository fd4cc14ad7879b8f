#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters/Parameter.h"

// One engine parameter as the host sees it. Its plain value (the parameter's own units) is
// kept exactly as it was set, so presets and restored states land on the values they hold;
// a host speaks in normalised 0..1 values, which map to plain values the way the parameter
// family asks:
//  - integer parameters: linear over the whole numbers from minimum to maximum, reported to
//    the host as discrete with one step per number;
//  - on/off parameters: 0 or 1, two steps;
//  - every other one: linear, or through the parameter's conversion pair with normalised
//    values in steps of 0.001 (the default's step stands for the default itself).
// A value set by the host is snapped to what the parameter can hold, so the host reads back
// only such values; a NaN leaves the value as it was.
class HostParameter : public juce::RangedAudioParameter
{
public:
    enum class Kind
    {
        Continuous,
        Integer,
        OnOff
    };

    explicit HostParameter(const Parameter& parameter);

    Kind getKind() const { return kind; }
    const Parameter& getEngineParameter() const { return parameter; }

    // The plain value.
    float get() const noexcept { return plain.load(); }
    // Sets the plain value exactly (made legal first; a NaN changes nothing) and tells the
    // listeners and the host, as setValueNotifyingHost does.
    void setPlainValueNotifyingHost(float value);
    // The value clamped into the range and rounded for integer and on/off parameters; a NaN
    // gives the default.
    float legalValue(float value) const;

    // Host normalised value <-> plain value.
    float normalisedFromPlain(float value) const;
    float plainFromNormalised(float normalised) const;

    // True once after a host set a value between the steps of an integer or on/off
    // parameter; the owner then tells the host the value it holds (message thread).
    bool takeSnappedByHost() { return snappedByHost.exchange(false); }

    // The plain value a typed text stands for; empty when it stands for none.
    std::optional<float> plainValueForText(const juce::String& text) const;

    float getValue() const override;
    void setValue(float normalised) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalised, int maximumLength) const override;
    // A text that stands for no value gives the current value.
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    juce::String textOf(float plainValue) const;

    const Parameter& parameter;
    const Kind kind;
    const float defaultValue;
    float defaultStep = -1.0f;
    juce::NormalisableRange<float> range;
    std::atomic<float> plain;
    std::atomic<bool> snappedByHost{false};
};
