/*
 * Formats a value through the attached parameter, or gives empty text without one.
 */
#include "LookAndFeel/CommonLookAndFeel.h"

#include "Parameters/Parameter.h"

juce::String CommonLookAndFeel::updateValueText(float value) const
{
    if (parameter == nullptr)
        return {};
    return juce::String(parameter->stringFromValue(value));
}
