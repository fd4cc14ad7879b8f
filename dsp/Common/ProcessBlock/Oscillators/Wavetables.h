#pragma once

#include <cstddef>

namespace VarnikDSP
{
// The two band-limited wavetables shared by every band-limited oscillator.
// Each holds 735 sub-tables of 1024 samples, one after the other: sub-table k
// is the waveform built from harmonics 1 ... k, scaled so that its largest
// absolute sample is exactly 1 (sub-table 0 is silence).
//
// The tables are constant data of the program, built at build time by additive synthesis
// (WavetableBuilder); nothing is computed at run time and any thread may read them.
namespace Wavetables
{
constexpr std::size_t subTableCount = 735;
constexpr std::size_t subTableLength = 1024;
constexpr std::size_t tableLength = subTableCount * subTableLength; // 752,640

// Highest sub-table index, i.e. the most harmonics a table holds.
constexpr std::size_t maxHarmonics = subTableCount - 1;
} // namespace Wavetables

// Triangle: odd harmonics with alternating signs and 1/n^2 amplitudes.
// Starts at 0, +1 at sample 256, -1 at sample 768.
const float* tritable();

// Saw: all harmonics with 1/n amplitudes. Starts at 0, jumps to its maximum
// right after the start and falls to -1 just before the end.
const float* sawtable();
} // namespace VarnikDSP
