#pragma once

#include <cstddef>

#include "Parameters/ModulationDestination.h"

// One modulation routing of a voice: the destination chosen by its selector and the amount buffer.
struct ModulationNode
{
    int destinationIndex = 0; // position in the destination list
    float* amount = nullptr;  // amount per sample, in percent
};

// Adds a modulation source times an amount to the buffer of the routing's destination, in the value
// domain that suits the destination (note numbers for frequencies, the bound parameter's normalised
// range, table positions for stepped parameters), and clamps the result to the destination's bounds.
class ModulationHelper
{
public:
    // Modulates n (<= 4096) samples of the destination buffer in place. scratch: at least n floats of
    // the caller's. bipolarSource: the source runs 0 ... 1 and is centred for bipolar destinations.
    // depth: overall factor.
    static void processDestinations(ModulationNode node, unsigned long n, float* source, float* scratch,
                                    ModulationDestinationGroup* group, bool bipolarSource, float depth);

    // False when the routing selects no buffer at all (no list, a position outside it, an entry
    // bound to nothing): processDestinations then changes nothing, whatever the amount and source.
    static bool hasDestination(const ModulationNode& node, const ModulationDestinationGroup* group)
    {
        if (group == nullptr || node.destinationIndex < 0
            || static_cast<std::size_t>(node.destinationIndex) >= group->entries.size())
            return false;
        const ModulationDestination& e = group->entries[static_cast<std::size_t>(node.destinationIndex)];
        return e.buffer != nullptr || (e.buffers != nullptr && e.parameter != nullptr);
    }

    // Note-number scale: note 0 = 8.1757994 Hz, 12 notes per octave.
    static constexpr float noteToHertzFactor = 0.0577622652f; // ln 2 / 12
    static constexpr float noteZeroHertz = 8.1757994f;
    static constexpr float hertzToNoteFactor = 17.31234f;     // 12 / ln 2
    static constexpr float inverseNoteZeroHertz = 0.1223122f; // 1 / 8.1757994

    // In place: note numbers to Hz, and Hz to note numbers.
    static void notesToHertz(float* values, unsigned long n);
    static void hertzToNotes(float* values, unsigned long n);
};
