/*
 * Builds the lists of parameters a modulator can target and shares them across the process. The
 * base constructor adds the common destinations, and the derived one appends the LFO parameters
 * for kinds other than the LFO. Both getInstance methods create their list on first request under
 * one common mutex and return the same pointer from then on.
 */
#include "ModulationDestinations.h"

#include <mutex>

namespace
{
// The shared lists are made while a plug-in instance is built; hosts may build two at once.
std::mutex& instanceMutex()
{
    // A function-local static is constructed on first use, and C++ makes that thread-safe, so the
    // lock is ready for whichever thread comes first.
    static std::mutex m;
    return m;
}
} // namespace

BaseDestinations* BaseDestinations::instance = nullptr;
std::vector<ModulationDestinationGroup*> ModulationDestinations::instances(3, nullptr);

// The order of the add calls sets the positions: counted from 0, "None" is 0 and "FilterCutoff" is
// 20. Inserting an entry in the middle shifts those after it.
BaseDestinations::BaseDestinations()
{
    add("None", 1.0f, false, false, 0.0f, 1.0f);
    add("Volume", 1.0f, false, false, 0.0f, 1.0f);
    add("Pitch", pitchScale, false, false, 0.0f, 1000.0f);
    add("VibratoAmount", 1.0f, false, false, 0.0f, 1.0f);
    add("UnisonDetune", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc1SquareGain", gainScale, false, false, 0.0f, 1.0f);
    add("Osc1TriangleGain", gainScale, false, false, 0.0f, 1.0f);
    add("Osc1SawtoothGain", gainScale, false, false, 0.0f, 1.0f);
    add("Osc1NoiseGain", gainScale, false, false, 0.0f, 1.0f);
    add("Osc1PulseWidth", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc1Octave", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc1Fine", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc2Waveform", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc2Gain", gainScale, false, false, 0.0f, 1.0f);
    add("Osc2Octave", 1.0f, false, false, 0.0f, 1.0f);
    add("Osc2Fine", 1.0f, false, false, 0.0f, 1.0f);
    add("FmWaveform", 1.0f, false, false, 0.0f, 1.0f);
    add("FmAmount", 1.0f, false, false, 0.0f, 1.0f);
    add("FmOctave", 1.0f, false, false, 0.0f, 1.0f);
    add("PreFilterDrive", 1.0f, false, false, 0.0f, 1.0f);
    add("FilterCutoff", 1.0f, false, false, 0.0f, 1.0f);
    add("FilterResonance", 1.0f, false, false, 0.0f, 1.0f);
}

BaseDestinations* BaseDestinations::getInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (instance == nullptr)
        instance = new BaseDestinations();
    return instance;
}

// The base constructor has already added its 22 entries, so the LFO parameters follow at 22 to 25
// and the common positions agree in all lists.
ModulationDestinations::ModulationDestinations(EModulator kind)
{
    if (kind > ModulatorLfo)
    {
        add("LfoSyncRate", 1.0f, false, false, 0.0f, 1.0f);
        add("LfoFreeRate", 1.0f, false, false, 0.0f, 1.0f);
        add("LfoAmount1", 1.0f, false, false, 0.0f, 1.0f);
        add("LfoAmount2", 1.0f, false, false, 0.0f, 1.0f);
    }
}

ModulationDestinationGroup* ModulationDestinations::getInstance(EModulator kind)
{
    // Clamps the kind to a valid slot: -1 gives 0 and 7 gives 2. The vector is indexed without a
    // further check.
    const int slot = kind < ModulatorLfo ? 0 : (kind > ModulatorController ? 2 : static_cast<int>(kind));
    std::lock_guard<std::mutex> lock(instanceMutex());
    // A reference into the vector, so the assignments below fill the shared slot itself. The mutex
    // is not recursive: a list constructor must not call getInstance.
    ModulationDestinationGroup*& list = instances[static_cast<std::size_t>(slot)];
    if (list == nullptr)
    {
        if (slot == 0)
            list = new BaseDestinations();
        else
            list = new ModulationDestinations(static_cast<EModulator>(slot));
    }
    return list;
}
