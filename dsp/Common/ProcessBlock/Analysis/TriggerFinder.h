#pragma once

#include <cstdint>
#include <vector>

// Finds the samples at which a trigger signal fires: the positions of its positive peaks, or its
// rising zero crossings (around 0.5 for a unipolar signal). One finder serves one signal stream.
class TriggerFinder
{
public:
    enum FinderMethod : int
    {
        maximumIndex = 0,
        zeroCrossings = 1
    };

    TriggerFinder(FinderMethod method, bool unipolar);

    // Lists the trigger samples of this call in ascending order (empty when signal is null). The list
    // is kept in the finder and reused on every call, so the audio thread never allocates; it stays
    // valid until the next call.
    const std::vector<uint64_t>& processTriggerIndices(float* signal, unsigned long n);

    // True when index is among the samples found by the last call.
    bool isIndexTriggered(unsigned long index) const;

    const std::vector<uint64_t>& getIndices() const { return indices; }

    bool unipolar;
    FinderMethod method;

private:
    std::vector<uint64_t> indices;
    std::vector<float> shifted;
    float lastValue = 0.0f;
};
