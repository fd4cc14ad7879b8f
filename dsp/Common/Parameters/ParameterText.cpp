/*
 * Turns typed text into a parameter value. The text is trimmed and, for a parameter whose
 * positions have their own text, compared with the display text of each position. Failing that, it
 * is split into a leading number and a unit, converted to the interface unit and clamped into the
 * range. A stage that cannot read the text returns an empty optional. The helpers keep no state
 * and pass views into the caller's text, which must stay alive during the call.
 */
#include "Parameters/ParameterText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "Parameters/Parameter.h"
#include "Parameters/ParameterValue.h"

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, whatever the locale; the bytes of multi-byte characters pass
// unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Positions are shown by their own text (names, destinations, sync rates, counts).
bool isPositional(const Parameter& p)
{
    return p.unit == UnitInteger || p.unit == UnitOnOff || !p.valueNames.empty() || p.textFunction != nullptr
           || p.destinations != nullptr || !p.valueTable.empty() || (p.flags & FlagTextList) != 0;
}

// Longest list the text search walks; every list of the product is far shorter.
constexpr float maximumPositions = 4096.0f;

std::optional<float> positionWithText(const Parameter& p, std::string_view text)
{
    const float first = std::trunc(p.minimum);
    // Written as a negated comparison so that a NaN bound also ends the search here.
    if (!(p.maximum >= first) || p.maximum - first > maximumPositions)
        return std::nullopt;
    // The first match wins, so of two positions with equal text the lower one is returned.
    for (float m = first; m <= p.maximum; m += 1.0f)
        if (sameIgnoringCase(p.stringFromValue(m), text))
            return m;
    return std::nullopt;
}

// The leading number and what follows it; empty when the text does not start with a finite
// number.
std::optional<float> leadingNumber(std::string_view text, std::string_view& rest)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a leading minus but no plus, so the plus is skipped by hand; the second
    // sign check keeps "+-5" from reading as -5.
    if (begin != end && *begin == '+')
    {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+'))
            return std::nullopt;
    }
    // from_chars reads "nan" and "inf" too; neither is a value.
    float value = 0.0f;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // An overflowing number such as "1e99" ends here too, because from_chars reports it as out of
    // range.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    rest = trim(std::string_view(result.ptr, static_cast<std::size_t>(end - result.ptr)));
    return value;
}

// The number in the parameter's interface unit, or empty for a unit it does not show.
std::optional<float> inInterfaceUnit(const Parameter& p, float number, std::string_view unit)
{
    const bool bare = unit.empty();
    const auto is = [unit](std::string_view name) { return sameIgnoringCase(unit, name); };
    switch (p.unit)
    {
        case UnitPercent:
            return (bare || is("%")) ? std::optional<float>(number) : std::nullopt;
        case UnitDecibels:
            return (bare || is("dB")) ? std::optional<float>(number) : std::nullopt;
        case UnitHertz:
            return (bare || is("Hz")) ? std::optional<float>(number) : std::nullopt;
        case UnitDegrees:
            return (bare || unit == "\xC2\xB0") ? std::optional<float>(number) : std::nullopt;
        case UnitMilliseconds:
            if (bare || is("ms"))
                return number;
            if (is("s"))
                return number * 1000.0f;
            return std::nullopt;
        case UnitSeconds:
            if (bare || is("s"))
                return number;
            if (is("ms"))
                return number / 1000.0f;
            return std::nullopt;
        case UnitRate:
        {
            // Shown as a period (or in Hz with FlagShowHertz); either form reads.
            const bool showsHertz = (p.flags & FlagShowHertz) != 0;
            if (is("Hz") || (bare && showsHertz))
                return number;
            float seconds = 0.0f;
            if (is("ms") || bare)
                seconds = number / 1000.0f;
            else if (is("s"))
                seconds = number;
            else
                return std::nullopt;
            // A zero or negative period has no frequency, and the division below needs a positive
            // divisor.
            if (!(seconds > 0.0f))
                return std::nullopt;
            // 125 ms becomes 0.125 s and so 8 Hz; a bare 250 becomes 4 Hz.
            return 1.0f / seconds;
        }
        case UnitInteger:
        case UnitOnOff:
        case UnitPlain:
        case UnitGeneric:
        default:
            return bare ? std::optional<float>(number) : std::nullopt;
    }
}
} // namespace

std::optional<float> valueFromDisplayText(const Parameter& parameter, std::string_view typed)
{
    const auto text = trim(typed);
    if (text.empty())
        return std::nullopt;

    const bool positional = isPositional(parameter);
    // Text goes first: "1/16" would otherwise split into 1 and the unit "/16" and be refused.
    if (positional)
        if (const auto position = positionWithText(parameter, text))
            return position;

    std::string_view unit;
    const auto number = leadingNumber(text, unit);
    if (!number)
        return std::nullopt;
    auto value = inInterfaceUnit(parameter, *number, unit);
    // Conversion can overflow a finite number, for example 1e38 seconds times 1000, so finiteness
    // is checked again.
    if (!value || !std::isfinite(*value))
        return std::nullopt;

    // Ordering the bounds keeps the clamp valid for a range given from high to low.
    const float low = std::min(parameter.minimum, parameter.maximum);
    const float high = std::max(parameter.minimum, parameter.maximum);
    float result = std::min(std::max(*value, low), high);
    // Rounding can leave a range with a fractional end: with a maximum of 2.5 the result rounds to
    // 3, so it is clamped again to 2.5.
    if (positional)
        result = std::min(std::max(roundHalfAway(result), low), high);
    return result;
}

std::optional<float> numberInUnit(std::string_view typed, std::string_view unit)
{
    std::string_view rest;
    const auto number = leadingNumber(trim(typed), rest);
    // Both units are trimmed, so "12 DB" matches " dB"; an empty unit accepts only a bare number.
    if (!number || !(rest.empty() || sameIgnoringCase(rest, trim(unit))))
        return std::nullopt;
    return number;
}
