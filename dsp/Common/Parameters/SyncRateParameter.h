#pragma once

#include <string>
#include <vector>

#include "Parameters/Parameter.h"
#include "Parameters/ParameterTemplate.h"
#include "Parameters/SyncRate.h"

// A parameter shape whose value is a position in a list of sync rates.
class SyncRateParameterTemplate : public ParameterTemplate
{
public:
    enum StoreMode : int
    {
        StoreIndex = 0,  // stepped: the engine gets the rate of the rounded position at once
        StoreValue = 1   // ramped through the value table of numerator / denominator
    };

    SyncRateParameterTemplate() = default;
    // A reversed list is stored reversed; the value table follows the stored order.
    SyncRateParameterTemplate(std::vector<VarnikDSP::SyncRate> rates, StoreMode storeMode, bool reverse,
                              std::vector<ParameterFlags> flags);

    std::vector<VarnikDSP::SyncRate> rates;
    StoreMode storeMode = StoreValue;
};

// A parameter choosing a sync rate by position; shows it as "3/16", "1bar", "2bars" or "Off".
class SyncRateParameter : public Parameter
{
public:
    // The default is the position of the first rate equal to defaultRate (one past the last
    // position when the list lacks it).
    SyncRateParameter(int index, std::string name, const SyncRateParameterTemplate& t,
                      VarnikDSP::SyncRate defaultRate, unsigned long feedbackCount);

    std::string stringFromValue(float value) const override;

    // The rate at a position, rounded and clamped into the list.
    VarnikDSP::SyncRate rateAt(float position) const;

    std::vector<VarnikDSP::SyncRate> rates;
};
