#pragma once

#include <memory>

namespace VarnikDSP
{
// Builds the two stored wavetables by additive synthesis (layout and content as described in
// Wavetables.h). The build generates the program's constant copies with these, and the tests
// compare those copies with a fresh build bit for bit.
namespace WavetableBuilder
{
std::unique_ptr<float[]> buildTriangle();
std::unique_ptr<float[]> buildSaw();
} // namespace WavetableBuilder
} // namespace VarnikDSP
