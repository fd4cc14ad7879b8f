/*
 * Describes and shows parameters whose value is a position in a list of sync rates. The template
 * fixes the list order and derives the range and value table from it; the parameter copies the
 * list, finds its default position and chooses between ramped and stepped storage. rateAt turns a
 * position back into a rate, which stringFromValue formats.
 */
#include "Parameters/SyncRateParameter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

SyncRateParameterTemplate::SyncRateParameterTemplate(std::vector<VarnikDSP::SyncRate> list, StoreMode mode,
                                                     bool reverse, std::vector<ParameterFlags> flagList)
    : storeMode(mode)
{
    minimum = 0.0f;
    maximum = static_cast<float>(list.size()) - 1.0f;
    unit = UnitInteger;
    flags = 0;
    for (ParameterFlags f : flagList)
        flags |= f;
    ratio = 1.0f;
    // Reversal must come before the table is built so both share one order: 1/4, 1/8 reversed
    // gives 0.125, 0.25.
    if (reverse)
        std::reverse(list.begin(), list.end());
    rates = std::move(list);
    valueTable.reserve(rates.size());
    for (const VarnikDSP::SyncRate& rate : rates)
        valueTable.push_back(rate.getValue());
}

SyncRateParameter::SyncRateParameter(int index, std::string name, const SyncRateParameterTemplate& t,
                                     VarnikDSP::SyncRate defaultRate, unsigned long feedbackCount)
    : Parameter(index, std::move(name), feedbackCount), rates(t.rates)
{
    // Rates match by both fields, so 2/8 does not find 1/4.
    const auto found = std::find(rates.begin(), rates.end(), defaultRate);
    const float defaultPosition = static_cast<float>(found - rates.begin());

    bool rounds = false;
    int modeFlags = 0;
    if (t.storeMode == SyncRateParameterTemplate::StoreValue)
    {
        valueTable = t.valueTable;
    }
    else if (t.storeMode == SyncRateParameterTemplate::StoreIndex)
    {
        // The table is not copied in this mode; rateAt yields the rate from the position.
        modeFlags = FlagStepped;
        rounds = true;
    }

    minimum = t.minimum;
    maximum = t.maximum;
    defaultValue = defaultPosition;
    unit = UnitInteger;
    flags = modeFlags | t.flags;
    ratio = 1.0f;
    value = new ParameterValue(!isStepped(), rounds);
}

VarnikDSP::SyncRate SyncRateParameter::rateAt(float position) const
{
    // An empty list has no element to index, so the off rate is returned.
    if (rates.empty())
        return VarnikDSP::SyncRate{0, 1};
    return rates[static_cast<std::size_t>(positionOf(position, rates.size()))];
}

std::string SyncRateParameter::stringFromValue(float v) const
{
    if (rates.empty())
        return "Off";
    const VarnikDSP::SyncRate r = rateAt(v);
    // Tested before the denominator, or 0/1 would show as "0bars".
    if (r.numerator == 0)
        return "Off";
    if (r.denominator == 1)
        return r.numerator == 1 ? std::string("1bar") : std::to_string(r.numerator) + "bars";
    return std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
}
