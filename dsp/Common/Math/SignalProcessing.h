#pragma once

#include "Math/BiquadState.h"

// The engine's sample arithmetic. Every function works on n contiguous elements (n last unless
// stated), an output may be the same array as an input, nothing allocates except
// biquad_createState, and nothing checks for null pointers. Results follow IEEE float
// arithmetic (the fused forms may round once instead of twice); NaN passes through the
// arithmetic, clip and the transcendental functions as it does in the C library, and fails
// the comparisons of limit, booleanLimit and threshold.
namespace SignalProcessing
{
// Seeds the C library's generator with the current time and picks the vector kernels. Call
// once, off the audio thread.
void init();

// Picks the vector kernels for this CPU, or for the targets a test forces through Highway; init
// does it too. Until then every call asks Highway, with the same results.
void chooseVectorTarget();

// Element-wise arithmetic.
void add(const float* a, const float* b, float* out, unsigned long n);                          // a + b
void add_s(const float* a, float s, float* out, unsigned long n);                               // a + s
void add_s_D(const double* a, double s, double* out, unsigned long n);                          // a + s
void sub(const float* a, const float* b, float* out, unsigned long n);                          // a - b
void mul(const float* a, const float* b, float* out, unsigned long n);                          // a * b
void mul_s(const float* a, float s, float* out, unsigned long n);                               // a * s
void add_mul(const float* a, const float* b, const float* c, float* out, unsigned long n);      // (a + b) * c
void mul_add(const float* a, const float* b, const float* c, float* out, unsigned long n);      // a * b + c
void mul_add_s(const float* a, const float* b, float s, float* out, unsigned long n);           // a * b + s
void mul_s_add(const float* a, float s, const float* c, float* out, unsigned long n);           // a * s + c
void mul_s_add_s(const float* a, float s, float t, float* out, unsigned long n);                // a * s + t
void mul_mul_add(const float* a, const float* b, const float* c, const float* d, float* out,
                 unsigned long n);                                                              // a * b + c * d
void div(const float* a, const float* b, float* out, unsigned long n);                          // a / b
void s_div(float s, const float* b, float* out, unsigned long n);                               // s / b
void div_s(const float* a, float s, float* out, unsigned long n);                               // a / s

// Rounding (results stay floats).
void truncToInt(const float* a, float* out, unsigned long n);  // toward zero
void roundToInt(const float* a, float* out, unsigned long n);  // nearest, ties to even
void frac(float* a, unsigned long n);                          // a - trunc(a): -1.25 gives -0.25

// Powers and roots.
void squareRoot(const float* a, float* out, unsigned long n);
void powTwo(float* a, unsigned long n);                                             // a = a * a
void pow_s(float* out, float s, const float* bases, unsigned long n);               // bases ^ s
void pow(float* out, const float* exponents, const float* bases, unsigned long n);  // bases ^ exponents

// Bounds.
void clip(const float* a, float low, float high, float* out, unsigned long n);  // a < low ? low : a > high ? high : a
void clipLow(const float* a, float low, float* out, unsigned long n);    // upper bound: largest finite float
void clipHigh(const float* a, float high, float* out, unsigned long n);  // lower bound: most negative finite float
void abs(const float* a, float* out, unsigned long n);
void max_compare(const float* a, const float* b, float* out, unsigned long n);  // a > b ? a : b
void min_compare(const float* a, const float* b, float* out, unsigned long n);  // a < b ? a : b
void limit(const float* a, float t, float v, float* out, unsigned long n);         // a >= t ? v : -v
void booleanLimit(const float* a, float t, float v, float* out, unsigned long n);  // a >= t ? v : 0
void threshold(const float* a, float t, float* out, unsigned long n);              // a >= t ? a : 0
void mod(const float* a, const float* b, float* out, unsigned long n);             // fmod, sign of a
void mod(const double* a, const double* b, double* out, unsigned long n);

// Generators.
void ramp(float start, float step, float* out, unsigned long n);     // start + i * step
void ramp(double start, double step, double* out, unsigned long n);
void fill(float* out, float s, unsigned long n);
void fill(double* out, double s, unsigned long n);
void clear(float* out, unsigned long n);
void clear(double* out, unsigned long n);

// Linear-interpolating table read. Positions below 0 (and NaN) give table[0], positions at or
// beyond tableLength - 1 give table[tableLength - 1]; an empty table gives 0.
void tableRead(const float* positions, const float* table, unsigned long tableLength, float* out,
               unsigned long n);

// Transcendental functions (radians for the trigonometric ones). Within 1 ulp of the exact
// result, except sin and cos (3.5 ulp) and log (4 ulp).
void cos(const float* a, float* out, unsigned long n);
void sin(const float* a, float* out, unsigned long n);
void tanh(const float* a, float* out, unsigned long n);
void atan(const float* a, float* out, unsigned long n);
void exp(const float* a, float* out, unsigned long n);
void log(const float* a, float* out, unsigned long n);
void log_ten(const float* a, float* out, unsigned long n);

// Reductions. NaN elements are skipped (rms excepted: it turns NaN); with nothing to measure
// (n = 0, or only NaN) every result is 0 and every index 0.
void peak(const float* a, float* out, unsigned long n);  // largest |a|
void max(const float* a, float* out, unsigned long n);
void min(const float* a, float* out, unsigned long n);
void minMax(const float* a, float* outMin, float* outMax, unsigned long n);
void max_index(const float* a, float* outValue, unsigned long* outIndex, unsigned long n);  // first largest
void min_index(const float* a, float* outValue, unsigned long* outIndex, unsigned long n);  // first smallest
void rms(const float* a, float* out, unsigned long n);  // sqrt(sum a^2 / n)

// Counts sign changes between neighbours (zero counts as positive), stopping after maxCrossings;
// outLastIndex receives the index of the element where the last counted change happened.
void zero_crossings_index(const float* a, unsigned long maxCrossings, unsigned long* outLastIndex,
                          unsigned long* outCount, unsigned long n);

// Layout.
void interleaveStereo(const float* left, const float* right, float* out, unsigned long n);  // out holds 2n
void doubleToFloat(const double* a, float* out, unsigned long n);
void reverse(float* a, unsigned long n);

// One direct-form-I second-order section. coefficients: b0, b1, b2, a1, a2 (a0 = 1, a1 and a2
// subtracted). The state carries the last two inputs and outputs from call to call.
void biquad(const float* in, const float* coefficients, float* out, unsigned long n, BiquadState* state);
BiquadState* biquad_createState();  // zeroed history, owned by the caller
void biquad_destroyState(BiquadState* state);  // null is ignored

// ---- Filter section helpers ----
// The history a biquad state carries into its next call: the last two inputs, then the last two
// outputs, oldest first.
void biquad_history(const BiquadState* state, float* history);
// (c + t) * d + (a * b) * s, the last step fused as in mul_add: each element rounds exactly as
// mul, mul_s, add_s and mul_add in turn would round it.
void mul_mul_s_add_s_mul_add(const float* a, const float* b, float s, const float* c, float t, const float* d,
                             float* out, unsigned long n);
}  // namespace SignalProcessing

// Fused forms for the oscillators' short runs: one call and one pass where two or three of the
// functions above would do the same arithmetic, element for element, with the same results.
namespace SignalProcessing
{
void add_s_frac(const float* a, float s, float* out, unsigned long n);        // frac(a + s)
void add_frac(const float* a, const float* b, float* out, unsigned long n);  // frac(a + b)
// tableRead at the positions a * s + c (mul_s_add), or a * s + t (mul_s_add_s).
void tableRead_mul_s_add(const float* a, float s, const float* c, const float* table, unsigned long tableLength,
                         float* out, unsigned long n);
void tableRead_mul_s_add_s(const float* a, float s, float t, const float* table, unsigned long tableLength,
                           float* out, unsigned long n);
}  // namespace SignalProcessing

// ---- Fused control-signal kernels ----
namespace SignalProcessing
{
// exp((a + b) * s) * t, or exp(a * s) * t when b is null: each element rounds exactly as add,
// mul_s, exp and mul_s in turn would round it.
void add_mul_s_exp_mul_s(const float* a, const float* b, float s, float t, float* out, unsigned long n);
// (a * s + c) + e: each element rounds as mul_s_add, then add.
void mul_s_add_add(const float* a, float s, const float* c, const float* e, float* out, unsigned long n);
}  // namespace SignalProcessing
