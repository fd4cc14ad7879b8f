#pragma once

#include <vector>

#include "Parameters/ModulationDestination.h"

// The modulators that choose destinations; each kind has its own list.
enum EModulator : int
{
    ModulatorLfo = 0,        // the base list: the LFO cannot target itself
    ModulatorEnvelope = 1,   // the modulation envelope
    ModulatorController = 2  // mod wheel, pressure and slide
};

// The 22 destinations every modulator can reach.
class BaseDestinations : public ModulationDestinationGroup
{
public:
    BaseDestinations();

    float pitchScale = 0.12f;
    float gainScale = 1.0f;

    // A shared base list for looking default positions up by name; made on first use, never
    // deleted.
    static BaseDestinations* instance;
    static BaseDestinations* getInstance();
};

// The base list plus, for the envelope and the controllers, the four LFO parameters.
class ModulationDestinations : public BaseDestinations
{
public:
    explicit ModulationDestinations(EModulator kind);

    // Shared lists by kind (slot 0 a BaseDestinations); made on first use, never deleted.
    static std::vector<ModulationDestinationGroup*> instances;
    static ModulationDestinationGroup* getInstance(EModulator kind);
};
