#pragma once

// A running sum in float arithmetic: out[0] = start and out[i + 1] = out[i] + increments[i] for
// i < n - 1, every sum rounded to float as the plain loop rounds it, so the results are that
// loop's bit for bit. Reads n - 1 increments; out must not overlap them. Does not allocate.
namespace RunningSum
{
void accumulate(float start, const float* increments, float* out, unsigned long n);
}  // namespace RunningSum
