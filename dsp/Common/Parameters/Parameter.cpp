/*
 * Describes a parameter and converts between its interface value, engine value, table position and
 * display text. A user's input typically passes through convertValueForDSP and then setValue,
 * while convertValueForUI goes the other way. The ramp or plain value itself lives in the owned
 * ParameterValue, to which the set, prepare and checkout calls are forwarded. The protected
 * constructor leaves that pointer null, so a subclass has to create the value before such a call
 * is made.
 */
#include "Parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "Parameters/ModulationDestination.h"

namespace
{
constexpr float kNoteFactor = 17.31234f;      // 12 / ln 2
constexpr float kInverseNoteZero = 0.1223122f; // 1 / 8.175799
constexpr float kNoteZero = 8.175799f;         // Hz of note 0
constexpr float kSemitone = 0.05776227f;       // ln 2 / 12
constexpr float kLowestNote = -1500.0f;

int flagsFrom(const std::vector<ParameterFlags>& flags)
{
    int result = 0;
    for (ParameterFlags f : flags)
        result |= f;
    return result;
}

float clampValue(float v, float low, float high)
{
    // Limits may arrive in descending order, for instance after multiplication by a negative
    // ratio: 0..10 with ratio -1 becomes 0..-10 and is sorted to -10..0.
    if (low > high)
        std::swap(low, high);
    // std::max and std::min would let a NaN through here, so it is turned into the upper limit
    // first.
    if (std::isnan(v))
        return high;
    return std::min(std::max(v, low), high);
}
} // namespace

float noteFromFrequency(float frequency)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also takes
    // this branch.
    if (!(frequency > 0.0f))
        return kLowestNote;
    // 440 Hz gives ln(440 / 8.175799) x 17.31234, about note 69.
    return kNoteFactor * std::log(frequency * kInverseNoteZero);
}

float frequencyFromNote(float note)
{
    if (note <= kLowestNote)
        return 0.0f;
    // At note 1499 the formula yields about 3.28e38, just below the largest float; at 1500 it
    // would overflow to infinity.
    if (note > 1499.0f)
        return 3.282408e38f;
    return kNoteZero * std::exp(note * kSemitone);
}

ParameterBase::ParameterBase(int index, std::string name, int feedbackCount)
    : index(index), name(std::move(name)), feedbackCount(feedbackCount)
{
}

ParameterBase::~ParameterBase() = default;

ParameterUI::ParameterUI(int index, std::string name, int feedbackCount)
    : ParameterBase(index, std::move(name), feedbackCount)
{
}

Parameter::Parameter(int index, std::string name, float minimum, float maximum, float defaultValue,
                     ParameterUnit unit, std::vector<ParameterFlags> flags, float ratio)
    : ParameterBase(index, std::move(name), 0),
      minimum(minimum),
      maximum(maximum),
      defaultValue(defaultValue),
      unit(unit),
      flags(flagsFrom(flags)),
      ratio(ratio)
{
    value = new ParameterValue(!isStepped(), unit == UnitInteger);
}

Parameter::Parameter(int index, std::string name, ParameterTemplate t, float defaultValue,
                     unsigned long feedbackCount)
    : ParameterBase(index, std::move(name), static_cast<int>(feedbackCount)),
      minimum(t.minimum),
      maximum(t.maximum),
      defaultValue(defaultValue),
      unit(t.unit),
      flags(t.flags),
      ratio(t.ratio),
      valueTable(std::move(t.valueTable)),
      valueNames(std::move(t.valueNames)),
      destinations(t.destinations),
      fromNormalised(t.fromNormalised),
      toNormalised(t.toNormalised),
      textFunction(t.textFunction)
{
    // Tests the member valueTable because the template's own vector has already been moved from.
    // With a table the second argument is false even for an integer unit, since the engine values
    // are then table entries and may be fractions.
    value = new ParameterValue(!isStepped(), unit == UnitInteger && valueTable.empty());
}

Parameter::Parameter(int index, std::string name, unsigned long feedbackCount)
    : ParameterBase(index, std::move(name), static_cast<int>(feedbackCount))
{
}

Parameter::~Parameter()
{
    delete value;
}

long Parameter::positionOf(float v, std::size_t size) const
{
    if (size == 0)
        return 0;
    if (std::isnan(v))
        v = defaultValue;
    // The default itself may be NaN, and converting that to long would be undefined.
    if (std::isnan(v))
        return 0;
    const float p = roundHalfAway(v);
    if (p <= 0.0f)
        return 0;
    // The bounds are compared as floats before the cast, because a float too large for long has no
    // defined conversion. With 4 entries, 7.2 gives position 3 and -2 gives 0.
    if (p >= static_cast<float>(size - 1))
        return static_cast<long>(size - 1);
    return static_cast<long>(p);
}

std::string Parameter::stringWithDecimals(float v, int decimals) const
{
    // The parameter's range decides this, not v, so the caller's decimal count is overridden for
    // every text of such a parameter.
    const bool small = std::fabs(minimum) < 1.0f && std::fabs(maximum) < 1.0f;
    if (small)
        decimals = 2;
    char text[512];
    std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(v));
    std::string s(text);
    if (small)
    {
        // ".50" and "-.25": drop the zero before the point (only a zero: a rounded 1.00 stays).
        const std::size_t at = (!s.empty() && s[0] == '-') ? 1 : 0;
        if (s.size() > at + 1 && s[at] == '0' && s[at + 1] == '.')
            s.erase(at, 1);
    }
    return s;
}

std::string Parameter::stringFromValue(float v) const
{
    if (std::isnan(v))
        v = defaultValue;
    const float p = roundHalfAway(v);

    // The sources of text are tried in a fixed order: names, text function, value table, then
    // unit. A parameter with both names and a table therefore shows its names.
    if (!valueNames.empty())
        return valueNames[static_cast<std::size_t>(positionOf(v, valueNames.size()))];

    if (textFunction != nullptr)
    {
        // Bounded to a range that int can hold, since casting a larger float would be undefined.
        const float bounded = std::min(std::max(p, -1.0e9f), 1.0e9f);
        return textFunction(static_cast<int>(bounded));
    }

    if (!valueTable.empty())
    {
        const float x = valueTable[static_cast<std::size_t>(positionOf(v, valueTable.size()))];
        // As many decimals as the entry needs: 0.0625 -> 4, 2 -> 0.
        const std::string s = stringWithDecimals(x, 6);
        const std::size_t point = s.find('.');
        int decimals = 0;
        if (point != std::string::npos)
        {
            std::size_t end = s.size();
            // Trims trailing zeros to count the digits needed: "0.062500" has its point at 1 and
            // its end falls back to 6, so decimals is 6 - 1 - 1 = 4.
            while (end > point + 1 && s[end - 1] == '0')
                --end;
            decimals = static_cast<int>(end - point - 1);
        }
        return stringWithDecimals(x, decimals);
    }

    switch (unit)
    {
        case UnitInteger:
            return stringWithDecimals(v, 0);
        case UnitOnOff:
            return p == 1.0f ? "On" : "Off";
        case UnitPercent:
            return stringWithDecimals(v, 0) + "%";
        case UnitSeconds:
            return stringWithDecimals(v, 1) + "s";
        case UnitMilliseconds:
            if (v < 1000.0f)
                return stringWithDecimals(v, 0) + "ms";
            return stringWithDecimals(v / 1000.0f, 1) + "s";
        case UnitDegrees:
            return stringWithDecimals(v, 0) + "\xC2\xB0";
        case UnitRate:
        {
            if ((flags & FlagShowHertz) != 0)
                return stringWithDecimals(v, 2) + "Hz";
            // The value is a frequency shown as its period: 4 Hz becomes 250ms, and 0.5 Hz becomes
            // 2000 ms, shown as 2.0s.
            const float period = static_cast<float>((1.0 / static_cast<double>(v)) * 1000.0);
            if (period < 1000.0f)
                return stringWithDecimals(period, 0) + "ms";
            return stringWithDecimals(period / 1000.0f, 1) + "s";
        }
        case UnitHertz:
            return stringWithDecimals(v, (v >= 10.0f || v <= -10.0f) ? 0 : 1) + "Hz";
        case UnitDecibels:
            return stringWithDecimals(v, 0) + "dB";
        case UnitGeneric:
        case UnitPlain:
        default:
            return stringWithDecimals(v, 1);
    }
}

float Parameter::stringToIntValue(const char* text) const
{
    if (text == nullptr)
        return 0.0f;
    // Inverts stringFromValue by trying positions instead of parsing, so a subclass's own texts
    // are matched as well. The text must match exactly. A minimum of 1.5 starts the search at 1.
    const float first = std::trunc(minimum);
    // Rejects an empty range and a NaN limit alike.
    if (!(maximum >= first))
        return 0.0f;
    for (float m = first; m <= maximum; m += 1.0f)
    {
        if (stringFromValue(m) == text)
            return m;
    }
    return 0.0f;
}

float Parameter::getDSPValue() const
{
    return value->getDSPValue();
}

float Parameter::getEndValue() const
{
    return value->getEndValue();
}

float Parameter::getUIValue() const
{
    const float v = getDSPValue();
    return valueTable.empty() ? v : valueToIndex(v, 0.0f);
}

float Parameter::convertValueForUI(float engineValue) const
{
    if (!valueTable.empty())
        return valueToIndex(engineValue, 0.0f);
    return clampValue(engineValue / ratio, minimum, maximum);
}

float Parameter::convertValueForDSP(float uiValue) const
{
    if (std::isnan(uiValue))
        uiValue = defaultValue;
    if (!valueTable.empty())
    {
        // The parameter's maximum can close off the end of the table: with maximum 3 and 8
        // entries, positions above 3 are clamped to 3.
        const float last = std::min(std::trunc(maximum), static_cast<float>(valueTable.size() - 1));
        float k = roundHalfAway(uiValue);
        k = std::isnan(k) ? 0.0f : std::min(std::max(k, 0.0f), std::max(last, 0.0f));
        return valueTable[static_cast<std::size_t>(k)];
    }
    // Both limits are converted to notes too, so the clamp compares like with like; a minimum of 0
    // Hz becomes note -1500. The ratio plays no part in this branch.
    if (unit == UnitHertz && (flags & FlagLinearHertz) == 0)
        return clampValue(noteFromFrequency(uiValue), noteFromFrequency(minimum), noteFromFrequency(maximum));
    return clampValue(uiValue * ratio, minimum * ratio, maximum * ratio);
}

float Parameter::valueToIndex(float v, float startPosition) const
{
    const std::size_t size = valueTable.size();
    if (size == 0)
        return 0.0f;
    // Returns at once while the value still sits on the entry found last time, which spares the
    // scan for runs of equal values.
    if (startPosition >= 0.0f && startPosition < static_cast<float>(size))
    {
        if (valueTable[static_cast<std::size_t>(startPosition)] == v)
            return startPosition;
    }
    float best = std::numeric_limits<float>::infinity();
    std::size_t bestPosition = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        const float difference = v - valueTable[i];
        if (difference == 0.0f)
            return static_cast<float>(i);
        const float magnitude = std::fabs(difference);
        if (magnitude < best)
        {
            best = magnitude;
            bestPosition = i;
        }
        else
        {
            // In a sorted table the distance shrinks and then grows, so the first entry that is no
            // nearer ends the search. For 5 in {1, 2, 4, 8} the distances are 4, 3, 1, 3 and the
            // result is position 2. A tie goes to the earlier entry. An unsorted table, or one
            // with equal neighbours, could stop the scan too soon.
            return static_cast<float>(bestPosition);
        }
    }
    return static_cast<float>(size - 1);
}

void Parameter::valueToIndex(float* values, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
    {
        // The position is kept in a member, so it carries over from one buffer to the next; two
        // threads must not run this on the same parameter.
        lastTablePosition = valueToIndex(values[i], lastTablePosition);
        values[i] = lastTablePosition;
    }
}

void Parameter::indexToValue(float* positions, unsigned long n) const
{
    const std::size_t size = valueTable.size();
    if (size == 0)
        return;
    const float last = static_cast<float>(size - 1);
    for (unsigned long i = 0; i < n; ++i)
    {
        const float p = positions[i];
        const float clamped = p > 0.0f ? std::min(p, last) : 0.0f; // NaN lands on 0
        // Clamping comes before rounding, so the index cannot leave the table.
        positions[i] = valueTable[static_cast<std::size_t>(roundHalfAway(clamped))];
    }
}

void Parameter::setValue(float v, unsigned long n)
{
    if (std::isnan(v))
        v = convertValueForDSP(defaultValue);
    value->setValue(v, n);
}

bool Parameter::prepare(unsigned long n)
{
    return value->prepare(n);
}

float* Parameter::checkoutValue(unsigned long n, bool* changed)
{
    return value->checkoutValue(n, changed);
}

void Parameter::init()
{
    value->init();
}

void Parameter::reset()
{
    value->reset();
}
