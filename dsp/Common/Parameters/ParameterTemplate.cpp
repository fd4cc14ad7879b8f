/*
 * Builds parameter shapes either from explicit fields or from a destination group, whose entries
 * supply the range and the names. The names are copied, but the group itself stays a borrowed
 * pointer.
 */
#include "Parameters/ParameterTemplate.h"

#include "Parameters/ModulationDestination.h"

ParameterTemplate::ParameterTemplate(float minimum, float maximum, ParameterUnit unit, int flags, float ratio,
                                     ConversionFunction fromNormalised, ConversionFunction toNormalised,
                                     TextFunction textFunction)
    : minimum(minimum),
      maximum(maximum),
      unit(unit),
      flags(flags),
      ratio(ratio),
      fromNormalised(fromNormalised),
      toNormalised(toNormalised),
      textFunction(textFunction)
{
}

ParameterTemplate::ParameterTemplate(ModulationDestinationGroup* group)
    : minimum(0.0f),
      maximum(0.0f),
      unit(UnitInteger),
      flags(FlagStepped | FlagDestinationList),
      ratio(1.0f),
      destinations(group)
{
    // Without a group the range stays 0..0 and there are no names.
    if (group == nullptr)
        return;
    // Positions count from 0, so 12 entries give a maximum of 11.
    maximum = static_cast<float>(group->entries.size()) - 1.0f;
    valueNames.reserve(group->entries.size());
    for (const ModulationDestination& entry : group->entries)
        valueNames.push_back(entry.name);
}
