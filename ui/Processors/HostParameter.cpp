/*
 * Holds a parameter's plain value in one atomic and derives the host's normalised value from it on
 * demand. Host changes enter through setValue and are converted by plainFromNormalised; changes in
 * plain units enter through setPlainValueNotifyingHost and pass just legalValue, so they are not
 * forced onto a normalised step. The kind, fixed at construction, decides the limits, the rounding
 * and the mapping used in both directions. The range given to the framework calls the same
 * conversions, so its helpers and the host agree.
 */
#include "Processors/HostParameter.h"

#include <algorithm>
#include <cmath>

#include "Parameters/ParameterText.h"
#include "Parameters/ParameterValue.h"

namespace
{
// Rounds to the nearest thousandth: 0.1234 becomes 123.4 steps, then 123, then 0.123. Both
// conversion directions use this same expression, so equal steps compare equal as floats.
float quantiseNormalised(float x)
{
    return std::round(x / 0.001f) * 0.001f;
}

HostParameter::Kind kindOf(const Parameter& p)
{
    if (p.unit == UnitInteger)
        return HostParameter::Kind::Integer;
    if (p.unit == UnitOnOff)
        return HostParameter::Kind::OnOff;
    return HostParameter::Kind::Continuous;
}

// Integer limits drop their fraction towards zero, so -2.7 becomes -2. On/off ignores the declared
// limits, and a continuous parameter may declare its two limits in either order.
float lowestOf(const Parameter& p, HostParameter::Kind kind)
{
    return kind == HostParameter::Kind::Integer ? std::trunc(p.minimum)
           : kind == HostParameter::Kind::OnOff ? 0.0f
                                                : std::min(p.minimum, p.maximum);
}

float highestOf(const Parameter& p, HostParameter::Kind kind)
{
    return kind == HostParameter::Kind::Integer ? std::trunc(p.maximum)
           : kind == HostParameter::Kind::OnOff ? 1.0f
                                                : std::max(p.minimum, p.maximum);
}
} // namespace

// The parameter is kept by reference and must outlive this object. The kind is declared before the
// default value in the class and so is initialised first, which the default's expression needs.
HostParameter::HostParameter(const Parameter& p)
    : juce::RangedAudioParameter(juce::ParameterID(juce::String(p.name), 1), juce::String(p.name)),
      parameter(p),
      kind(kindOf(p)),
      defaultValue(kind == Kind::OnOff ? (p.defaultValue != 0.0f ? 1.0f : 0.0f)
                   : kind == Kind::Integer ? std::trunc(p.defaultValue)
                                           : p.defaultValue)
{
    if (kind == Kind::Continuous && parameter.fromNormalised != nullptr && parameter.toNormalised != nullptr)
    {
        // The conversion works in place on an array of one value. Without a conversion pair
        // defaultStep stays -1, which no normalised value in 0..1 can match.
        float step = defaultValue;
        parameter.toNormalised(parameter.minimum, parameter.maximum, &step, 1);
        defaultStep = quantiseNormalised(step);
    }

    // Conversions of the framework's helpers (convertTo0to1, convertFrom0to1, attachments)
    // go through the parameter's own mapping. The current normalised value stands for the
    // current plain value, so reading it back through the range is exact.
    range = juce::NormalisableRange<float>(
        lowestOf(p, kind), highestOf(p, kind),
        [this](float, float, float normalised) {
            const float current = get();
            return normalised == normalisedFromPlain(current) ? current : plainFromNormalised(normalised);
        },
        [this](float, float, float value) { return normalisedFromPlain(value); },
        [this](float, float, float value) { return legalValue(value); });
    if (kind != Kind::Continuous)
        range.interval = 1.0f;

    // A default outside the limits starts at the nearest one.
    plain.store(legalValue(defaultValue));
}

float HostParameter::legalValue(float value) const
{
    // NaN has to be replaced before the clamp, because its comparisons are all false and it would
    // pass through min and max unchanged.
    if (std::isnan(value))
        value = defaultValue;
    const float low = lowestOf(parameter, kind);
    const float high = highestOf(parameter, kind);
    value = std::min(std::max(value, low), high);
    // The first clamp turns an infinity into a limit before rounding; the second keeps the rounded
    // number inside the range.
    if (kind != Kind::Continuous)
        value = std::min(std::max(roundHalfAway(value), low), high);
    // No negative zero: it would show as "-0".
    return value + 0.0f;
}

float HostParameter::normalisedFromPlain(float value) const
{
    value = legalValue(value);
    const float low = lowestOf(parameter, kind);
    const float high = highestOf(parameter, kind);
    if (kind == Kind::Continuous && parameter.fromNormalised != nullptr && parameter.toNormalised != nullptr)
    {
        // The pair receives the declared minimum and maximum, not the sorted limits.
        float x = value;
        parameter.toNormalised(parameter.minimum, parameter.maximum, &x, 1);
        return std::min(std::max(quantiseNormalised(x), 0.0f), 1.0f);
    }
    // A range holding a single value would divide by zero below; it maps to 0.
    if (!(high > low))
        return 0.0f;
    // For an integer parameter from 1 to 5, the value 3 gives (3 - 1) / (5 - 1) = 0.5.
    return std::min(std::max((value - low) / (high - low), 0.0f), 1.0f);
}

float HostParameter::plainFromNormalised(float normalised) const
{
    if (std::isnan(normalised))
        return get();
    normalised = std::min(std::max(normalised, 0.0f), 1.0f);
    const float low = lowestOf(parameter, kind);
    const float high = highestOf(parameter, kind);
    if (kind == Kind::Continuous && parameter.fromNormalised != nullptr && parameter.toNormalised != nullptr)
    {
        // Quantising first makes nearby host values land on one plain value: 0.5004 and 0.5 both
        // convert from 0.5.
        float x = quantiseNormalised(normalised);
        // The default may lie between two steps, and converting its step back would miss it
        // slightly, so that step returns the default itself.
        if (x == defaultStep)
            return defaultValue;
        parameter.fromNormalised(parameter.minimum, parameter.maximum, &x, 1);
        return legalValue(x);
    }
    // For integers legalValue does the snapping: in 1 to 5, 0.6 gives 1 + 0.6 * 4 = 3.4, which is
    // stored as 3.
    return legalValue(low + normalised * (high - low));
}

void HostParameter::setPlainValueNotifyingHost(float value)
{
    if (std::isnan(value))
        return;
    // Stored before the message goes out, so a listener that calls get() or converts through the
    // range finds the exact new value, although the message carries just the normalised one.
    plain.store(legalValue(value));
    sendValueChangedMessageToListeners(getValue());
}

float HostParameter::getValue() const
{
    return normalisedFromPlain(get());
}

void HostParameter::setValue(float normalised)
{
    // Going on with a NaN would raise the snapped flag for a discrete parameter, since a NaN
    // differs from every number.
    if (std::isnan(normalised))
        return;
    const float value = plainFromNormalised(normalised);
    // The value goes in before the flag, so the timer that takes the flag reads the new value.
    // With limits 1 and 5, a host value of 0.6 stores 3, which reads back as 0.5 and raises the
    // flag.
    plain.store(value);
    // Any thread, the audio thread included: only a flag is raised.
    if (kind != Kind::Continuous && normalisedFromPlain(value) != normalised)
        snappedByHost.store(true);
}

float HostParameter::getDefaultValue() const
{
    return normalisedFromPlain(defaultValue);
}

int HostParameter::getNumSteps() const
{
    switch (kind)
    {
        case Kind::Integer:
            // Both ends count: 1 to 5 gives 4 + 1 = 5 steps.
            return static_cast<int>(highestOf(parameter, kind) - lowestOf(parameter, kind)) + 1;
        case Kind::OnOff:
            return 2;
        case Kind::Continuous:
        default:
            return juce::AudioProcessor::getDefaultNumParameterSteps();
    }
}

bool HostParameter::isDiscrete() const
{
    return kind != Kind::Continuous;
}

bool HostParameter::isBoolean() const
{
    return kind == Kind::OnOff;
}

juce::String HostParameter::textOf(float value) const
{
    switch (kind)
    {
        case Kind::OnOff:
            return value >= 0.5f ? "On" : "Off";
        case Kind::Integer:
            // A parameter's own text function takes precedence. getText passes whole numbers here,
            // so the cast loses nothing.
            if (parameter.textFunction != nullptr)
                return juce::String(parameter.textFunction(static_cast<int>(value)));
            return juce::String(parameter.stringFromValue(value));
        case Kind::Continuous:
        default:
            return juce::String(parameter.stringFromValue(value));
    }
}

juce::String HostParameter::getText(float normalised, int maximumLength) const
{
    const float current = get();
    const auto text = textOf(normalised == normalisedFromPlain(current) ? current : plainFromNormalised(normalised));
    // A length of zero or less means no limit.
    return maximumLength > 0 ? text.substring(0, maximumLength) : text;
}

std::optional<float> HostParameter::plainValueForText(const juce::String& text) const
{
    const auto typed = text.toStdString();
    if (const auto value = valueFromDisplayText(parameter, typed))
        return legalValue(*value);
    return std::nullopt;
}

float HostParameter::getValueForText(const juce::String& text) const
{
    // The result is normalised and may be rounded to a step; a caller that needs the typed number
    // itself uses plainValueForText.
    if (const auto value = plainValueForText(text))
        return normalisedFromPlain(*value);
    return getValue();
}
