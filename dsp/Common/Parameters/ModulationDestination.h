#pragma once

#include <string>
#include <vector>

#include "Parameters/ParameterUnit.h"

class Parameter;
class ParameterBufferList;

// One entry of a modulation destination list: what a route adds its modulation to, and how.
struct ModulationDestination
{
    unsigned long voice = 0;  // voice whose per-voice parameter buffer is read when `buffer` is null
    std::string name;         // a parameter name, or "None" / "Pitch"
    float scale = 1.0f;       // factor on the modulation depth
    bool logarithmic = false; // Hz modulated in the note domain
    bool bipolar = false;     // a bipolar source is centred first
    ParameterBufferList* buffers = nullptr;
    float* buffer = nullptr;  // a buffer of the entry's own; null when `buffers` is used
    float lower = 0.0f;
    float upper = 1.0f;
    bool stepped = false;     // integer or table-entry destination
    ConversionFunction fromNormalised = nullptr;
    ConversionFunction toNormalised = nullptr;
    bool noteValues = false;  // the buffer holds note numbers
    Parameter* parameter = nullptr;

    // Factor by which a bound parameter's span becomes its scale.
    static float ratioFactor;

    // Binds the entry to parameter p for a voice: range, scale, stepping, note flag and
    // conversion pair come from p; the entry reads p's copy for `voice` from `parameterBuffers`.
    void bindToVoice(Parameter* p, ParameterBufferList* parameterBuffers, unsigned long voiceIndex);
};

// A destination list, entries in position order.
class ModulationDestinationGroup
{
public:
    ModulationDestinationGroup() = default;
    virtual ~ModulationDestinationGroup() = default;

    void add(std::string name, float scale, bool logarithmic, bool bipolar, float lower, float upper);

    // Position of the first entry called `name`; 0 when none is.
    int positionOf(const std::string& name) const;

    std::vector<ModulationDestination> entries;
};
