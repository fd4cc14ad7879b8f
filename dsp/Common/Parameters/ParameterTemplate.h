#pragma once

#include <string>
#include <vector>

#include "Parameters/ParameterUnit.h"

class ModulationDestinationGroup;

// A reusable parameter shape without identity (no index, name or default). ParameterList turns
// it into a Parameter with addTemplate.
class ParameterTemplate
{
public:
    ParameterTemplate() = default;
    ParameterTemplate(float minimum, float maximum, ParameterUnit unit, int flags = 0, float ratio = 1.0f,
                      ConversionFunction fromNormalised = nullptr, ConversionFunction toNormalised = nullptr,
                      TextFunction textFunction = nullptr);

    // A destination selector over `group`: 0..entries-1, stepped, the entry names as value names.
    explicit ParameterTemplate(ModulationDestinationGroup* group);

    float minimum = 0.0f;
    float maximum = 1.0f;
    ParameterUnit unit = UnitPlain;
    int flags = 0;
    float ratio = 1.0f;
    std::vector<float> valueTable;
    std::vector<std::string> valueNames;
    ModulationDestinationGroup* destinations = nullptr;
    ConversionFunction fromNormalised = nullptr;
    ConversionFunction toNormalised = nullptr;
    TextFunction textFunction = nullptr;
};
