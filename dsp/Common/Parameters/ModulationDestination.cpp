/*
 * Sets up modulation destinations, either from a parameter's limits or value table or from
 * explicit figures appended to a group. Entries are only appended here, so a position from
 * positionOf keeps its meaning while the list grows.
 */
#include "Parameters/ModulationDestination.h"

#include <cmath>
#include <utility>

#include "Parameters/Parameter.h"

float ModulationDestination::ratioFactor = 0.008f;

void ModulationDestination::bindToVoice(Parameter* p, ParameterBufferList* parameterBuffers, unsigned long voiceIndex)
{
    parameter = p;
    buffers = parameterBuffers;
    voice = voiceIndex;
    if (p == nullptr)
        return;

    if (p->unit == UnitInteger)
    {
        stepped = true;
        float span = 0.0f;
        if (!p->valueTable.empty())
        {
            lower = p->valueTable.front();
            upper = p->valueTable.back();
            if (lower > upper)
                std::swap(lower, upper);
            // Five table entries span 4 positions, so at the initial factor the scale is 4 x 0.008
            // = 0.032. The limits hold entry values, not positions.
            span = static_cast<float>(p->valueTable.size() - 1);
        }
        else
        {
            lower = p->minimum;
            upper = p->maximum;
            span = std::fabs(upper - lower);
        }
        scale = span * ratioFactor;
        // Integer destinations skip the ratio and leave the note flag and conversion pair
        // untouched.
        return;
    }

    lower = p->minimum * p->ratio;
    upper = p->maximum * p->ratio;
    scale = std::fabs(upper - lower) * ratioFactor;
    noteValues = p->unit == UnitHertz && (p->flags & FlagLinearHertz) == 0;
    fromNormalised = p->fromNormalised;
    toNormalised = p->toNormalised;
}

void ModulationDestinationGroup::add(std::string name, float scale, bool logarithmic, bool bipolar, float lower,
                                     float upper)
{
    ModulationDestination entry;
    entry.name = std::move(name);
    entry.scale = scale;
    entry.logarithmic = logarithmic;
    entry.bipolar = bipolar;
    entry.lower = lower;
    entry.upper = upper;
    entries.push_back(std::move(entry));
}

int ModulationDestinationGroup::positionOf(const std::string& name) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == name)
            return static_cast<int>(i);
    }
    // Also the position of a real first entry, so the result alone cannot reveal a miss.
    return 0;
}
