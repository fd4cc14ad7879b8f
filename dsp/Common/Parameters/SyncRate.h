#pragma once

namespace VarnikDSP
{

// A tempo-synchronised rate: numerator note lengths of 1/denominator of a whole note.
// A numerator of 0 means off; a denominator of 1 is a bar.
struct SyncRate
{
    int numerator = 0;
    int denominator = 1;

    // numerator / denominator, in whole notes (1/16 gives 0.0625, 2/1 gives 2).
    float getValue() const { return static_cast<float>(numerator) / static_cast<float>(denominator); }

    bool operator==(const SyncRate& other) const
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
    bool operator!=(const SyncRate& other) const { return !(*this == other); }
};

} // namespace VarnikDSP
