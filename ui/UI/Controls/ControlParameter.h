#pragma once

#include <juce_core/juce_core.h>

class Parameter;

// One value the right-click value entry lets the user type: a display name, the parameter and,
// for a value shown on a scale of its own, a custom range, default, unit text and conversions.
struct ControlParameter
{
    using Conversion = void (*)(float minimum, float maximum, float* values, unsigned long count);

    ControlParameter() = default;
    ControlParameter(juce::String name, Parameter* parameter) : name(std::move(name)), parameter(parameter) {}
    ControlParameter(juce::String name, Parameter* parameter, float defaultValue, juce::String unit, float minimum,
                     float maximum, Conversion fromDisplay, Conversion toDisplay)
        : name(std::move(name)), parameter(parameter), hasCustomRange(true), defaultValue(defaultValue),
          unit(std::move(unit)), minimum(minimum), maximum(maximum), fromDisplay(fromDisplay), toDisplay(toDisplay)
    {
    }

    juce::String name;
    Parameter* parameter = nullptr;
    bool hasCustomRange = false;
    float defaultValue = 0.0f;
    juce::String unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    Conversion fromDisplay = nullptr;
    Conversion toDisplay = nullptr;
};
