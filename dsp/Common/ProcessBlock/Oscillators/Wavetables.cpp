#include "Wavetables.h"

// Both tables are generated at build time (WavetableBuilder) and placed in read-only data.
extern "C" const float varnik_stored_tritable[];
extern "C" const float varnik_stored_sawtable[];

namespace VarnikDSP
{
const float* tritable()
{
    return varnik_stored_tritable;
}

const float* sawtable()
{
    return varnik_stored_sawtable;
}
} // namespace VarnikDSP
