// Portable vector maths. Highway compiles the kernels below once per x86 instruction set and
// picks the best one the CPU supports at run time. Transcendental functions come from SLEEF's
// build for the same instruction set, from Highway's math library or, for pow, from a single-
// precision kernel of our own; all keep the C library's results for NaN, infinities, zeros and
// denormals. CPUs without SSSE3 run plain loops over the C library.

#include "Math/SignalProcessing.h"

#include "Math/Accelerate/AccelerateBiquadState.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

// AVX-512 cannot be exercised on our build machines; such CPUs run the AVX2 kernels.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Math/SignalProcessing.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_AVX2
#include <immintrin.h>
#endif

HWY_BEFORE_NAMESPACE();
namespace SignalProcessing::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// Applies op to every element: full vectors first (four per step, which measured faster than
// one at the engine's short lengths), then the tail one lane at a time, so no element is read
// or written twice (in-place calls stay correct).
template <class Op, class... In>
HWY_INLINE void Map(float* out, size_t n, const Op& op, const In*... in)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    size_t i = 0;
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        const auto r0 = op(d, hn::LoadU(d, in + i)...);
        const auto r1 = op(d, hn::LoadU(d, in + i + lanes)...);
        const auto r2 = op(d, hn::LoadU(d, in + i + 2 * lanes)...);
        const auto r3 = op(d, hn::LoadU(d, in + i + 3 * lanes)...);
        hn::StoreU(r0, d, out + i);
        hn::StoreU(r1, d, out + i + lanes);
        hn::StoreU(r2, d, out + i + 2 * lanes);
        hn::StoreU(r3, d, out + i + 3 * lanes);
    }
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(op(d, hn::LoadU(d, in + i)...), d, out + i);
    const hn::CappedTag<float, 1> d1;
    for (; i < n; ++i)
        hn::StoreU(op(d1, hn::LoadU(d1, in + i)...), d1, out + i);
}

void AddKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::Add(x, y); }, a, b);
}

void AddScalarKernel(const float* a, float s, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x) { return hn::Add(x, hn::Set(d, s)); }, a);
}

void AddScalarDoubleKernel(const double* a, double s, double* out, size_t n)
{
    const hn::ScalableTag<double> d;
    const size_t lanes = hn::Lanes(d);
    const auto vs = hn::Set(d, s);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(hn::Add(hn::LoadU(d, a + i), vs), d, out + i);
    for (; i < n; ++i) out[i] = a[i] + s;
}

void SubKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::Sub(x, y); }, a, b);
}

void MulKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::Mul(x, y); }, a, b);
}

void MulScalarKernel(const float* a, float s, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x) { return hn::Mul(x, hn::Set(d, s)); }, a);
}

void AddMulKernel(const float* a, const float* b, const float* c, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y, auto z) { return hn::Mul(hn::Add(x, y), z); }, a, b, c);
}

void MulAddKernel(const float* a, const float* b, const float* c, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y, auto z) { return hn::MulAdd(x, y, z); }, a, b, c);
}

void MulAddScalarKernel(const float* a, const float* b, float s, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x, auto y) { return hn::MulAdd(x, y, hn::Set(d, s)); }, a, b);
}

void MulScalarAddKernel(const float* a, float s, const float* c, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x, auto z) { return hn::MulAdd(x, hn::Set(d, s), z); }, a, c);
}

void MulScalarAddScalarKernel(const float* a, float s, float t, float* out, size_t n)
{
    Map(out, n, [s, t](auto d, auto x) { return hn::MulAdd(x, hn::Set(d, s), hn::Set(d, t)); }, a);
}

void MulMulAddKernel(const float* a, const float* b, const float* c, const float* e, float* out, size_t n)
{
    Map(out, n, [](auto, auto w, auto x, auto y, auto z) { return hn::MulAdd(w, x, hn::Mul(y, z)); }, a, b, c, e);
}

void DivKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::Div(x, y); }, a, b);
}

void ScalarDivKernel(float s, const float* b, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto y) { return hn::Div(hn::Set(d, s), y); }, b);
}

void DivScalarKernel(const float* a, float s, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x) { return hn::Div(x, hn::Set(d, s)); }, a);
}

void TruncKernel(const float* a, float* out, size_t n)
{
    Map(out, n, [](auto, auto x) { return hn::Trunc(x); }, a);
}

void RoundKernel(const float* a, float* out, size_t n)
{
    // Some targets emulate Round and lose the sign of a zero result; the input's sign is the answer.
    Map(out, n, [](auto, auto x) { return hn::CopySign(hn::Round(x), x); }, a);
}

void FracKernel(float* a, size_t n)
{
    Map(a, n, [](auto, auto x) { return hn::Sub(x, hn::Trunc(x)); }, static_cast<const float*>(a));
}

void SqrtKernel(const float* a, float* out, size_t n)
{
    Map(out, n, [](auto, auto x) { return hn::Sqrt(x); }, a);
}

void SquareKernel(float* a, size_t n)
{
    Map(a, n, [](auto, auto x) { return hn::Mul(x, x); }, static_cast<const float*>(a));
}

// v < low ? low : (v > high ? high : v), so NaN passes through unchanged.
void ClipKernel(const float* a, float low, float high, float* out, size_t n)
{
    Map(out, n,
        [low, high](auto d, auto x) {
            const auto lo = hn::Set(d, low);
            const auto hi = hn::Set(d, high);
            return hn::IfThenElse(hn::Lt(x, lo), lo, hn::IfThenElse(hn::Gt(x, hi), hi, x));
        },
        a);
}

void AbsKernel(const float* a, float* out, size_t n)
{
    Map(out, n, [](auto, auto x) { return hn::Abs(x); }, a);
}

void MaxCompareKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::IfThenElse(hn::Gt(x, y), x, y); }, a, b);
}

void MinCompareKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n, [](auto, auto x, auto y) { return hn::IfThenElse(hn::Lt(x, y), x, y); }, a, b);
}

void LimitKernel(const float* a, float t, float v, float* out, size_t n)
{
    Map(out, n,
        [t, v](auto d, auto x) { return hn::IfThenElse(hn::Ge(x, hn::Set(d, t)), hn::Set(d, v), hn::Set(d, -v)); },
        a);
}

void ThresholdKernel(const float* a, float t, float* out, size_t n)
{
    Map(out, n, [t](auto d, auto x) { return hn::IfThenElseZero(hn::Ge(x, hn::Set(d, t)), x); }, a);
}

void RampKernel(float start, float step, float* out, size_t n)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    const auto vStart = hn::Set(d, start);
    const auto vStep = hn::Set(d, step);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(hn::MulAdd(hn::Iota(d, static_cast<float>(i)), vStep, vStart), d, out + i);
    // The tail with the same operation, so an element never depends on where the vectors end.
    const hn::CappedTag<float, 1> d1;
    for (; i < n; ++i)
        hn::StoreU(hn::MulAdd(hn::Set(d1, static_cast<float>(i)), hn::Set(d1, step), hn::Set(d1, start)), d1, out + i);
}

void FillKernel(float* out, float s, size_t n)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    const auto v = hn::Set(d, s);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) hn::StoreU(v, d, out + i);
    for (; i < n; ++i) out[i] = s;
}

void InterleaveKernel(const float* left, const float* right, float* out, size_t n)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreInterleaved2(hn::LoadU(d, left + i), hn::LoadU(d, right + i), d, out + 2 * i);
    for (; i < n; ++i)
    {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

// Truncation toward zero for values known to fit an int32. Highway's ConvertTo also fixes up
// out-of-range values on x86, four more instructions in a loop of about thirty.
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> TruncateInRange(VF v)
{
#if HWY_TARGET == HWY_AVX2
    return hn::Vec<hn::RebindToSigned<DF>>{_mm256_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
    return hn::Vec<hn::RebindToSigned<DF>>{_mm_cvttps_epi32(v.raw)};
#else
    return hn::ConvertTo(hn::RebindToSigned<DF>(), v);
#endif
}

// table[q] and table[q + 1] for every lane. On x86 each lane's pair comes from one 64-bit load
// and two shuffles sort the pairs into the two vectors: several times cheaper than two gathers.
HWY_INLINE void LoadPairs(const float* table, hn::Vec<hn::RebindToSigned<DF>> q, VF& lower, VF& upper)
{
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
    // Two indices per 64-bit word, fetched with half the extractions (q >= 0: no sign to extend).
    const hn::Repartition<uint64_t, DF> du64;
    HWY_ALIGN uint64_t index[HWY_MAX_BYTES / sizeof(uint64_t)];
    hn::Store(hn::BitCast(du64, q), du64, index);
    // Lanes j and j + 1 side by side: table[q_j], table[q_j + 1], table[q_j+1], table[q_j+1 + 1].
    auto twoPairs = [&](size_t j) {
        const uint64_t both = index[j / 2];
        const __m128 first = _mm_castsi128_ps(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + static_cast<uint32_t>(both))));
        return _mm_loadh_pi(first, reinterpret_cast<const __m64*>(table + (both >> 32)));
    };
#if HWY_TARGET == HWY_AVX2
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(twoPairs(0)), twoPairs(4), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(twoPairs(2)), twoPairs(6), 1);
    lower = VF{_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    upper = VF{_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
#else
    const __m128 a = twoPairs(0);
    const __m128 b = twoPairs(2);
    lower = VF{_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    upper = VF{_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
#endif
#else
    const DF d;
    lower = hn::GatherIndex(d, table, q);
    upper = hn::GatherIndex(d, table, hn::Add(q, hn::Set(hn::RebindToSigned<DF>(), 1)));
#endif
}

// Positions are clamped into the table before the index is formed, so NaN, infinities and
// huge values can never reach the loads. Needs 2 <= tableLength <= 2^24 (exact float indices).
void TableReadKernel(const float* positions, const float* table, size_t tableLength, float* out, size_t n)
{
    const DF d;
    const hn::RebindToSigned<DF> di;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d);
    const auto lastPosition = hn::Set(d, static_cast<float>(tableLength - 1));
    const auto lastValue = hn::Set(d, table[tableLength - 1]);
    const auto maxLower = hn::Set(di, static_cast<int32_t>(tableLength - 2));
    auto read = [&](VF p) {
#if HWY_TARGET == HWY_AVX2
        // minps and maxps return their second operand when one is NaN: NaN -> 0 in two steps.
        const VF inside{_mm256_max_ps(_mm256_min_ps(lastPosition.raw, p.raw), zero.raw)};
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
        const VF inside{_mm_max_ps(_mm_min_ps(lastPosition.raw, p.raw), zero.raw)};
#else
        const auto inside = hn::IfThenElse(hn::Gt(p, zero), hn::Min(p, lastPosition), zero);  // NaN -> 0
#endif
        const auto q = hn::Min(TruncateInRange(inside), maxLower);
        const auto t = hn::Sub(inside, hn::ConvertTo(d, q));
        VF y0, y1;
        LoadPairs(table, q, y0, y1);
        return hn::IfThenElse(hn::Ge(p, lastPosition), lastValue, hn::MulAdd(t, hn::Sub(y1, y0), y0));
    };
    size_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes)
    {
        const auto y0 = read(hn::LoadU(d, positions + i));
        const auto y1 = read(hn::LoadU(d, positions + i + lanes));
        hn::StoreU(y0, d, out + i);
        hn::StoreU(y1, d, out + i + lanes);
    }
    // One whole vector left (an 8-frame call): straight from memory, no padded copy.
    if (i + lanes <= n)
    {
        hn::StoreU(read(hn::LoadU(d, positions + i)), d, out + i);
        i += lanes;
    }
    for (; i < n; i += lanes)
    {
        const size_t count = std::min(lanes, n - i);
        HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)] = {};
        std::memcpy(tail, positions + i, count * sizeof(float));
        hn::Store(read(hn::Load(d, tail)), d, tail);
        std::memcpy(out + i, tail, count * sizeof(float));
    }
}

// Largest |a|, NaN elements ignored.
float PeakKernel(const float* a, size_t n)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    auto m = hn::Zero(d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto x = hn::Abs(hn::LoadU(d, a + i));
        m = hn::IfThenElse(hn::Gt(x, m), x, m);
    }
    HWY_ALIGN float lane[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(m, d, lane);
    float result = 0.0f;
    for (size_t k = 0; k < lanes; ++k) result = lane[k] > result ? lane[k] : result;
    for (; i < n; ++i) result = std::fabs(a[i]) > result ? std::fabs(a[i]) : result;
    return result;
}

// Largest (or smallest) element with NaN elements ignored; false when there is none.
template <bool largest>
bool ExtremeKernel(const float* a, size_t n, float& result)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    const float start = largest ? -HUGE_VALF : HUGE_VALF;
    auto m = hn::Set(d, start);
    auto seen = hn::FirstN(d, 0);
    // The later of two lanes wins only when strictly beyond the earlier or when the earlier is
    // NaN, so every lane keeps the first extreme in index order and never a NaN over a number.
    auto beyond = [](auto later, auto earlier) {
        return hn::IfThenElse(hn::Or(largest ? hn::Gt(later, earlier) : hn::Lt(later, earlier), hn::IsNaN(earlier)),
                              later, earlier);
    };
    size_t i = 0;
    // Four vectors a step, merged in a tree: the running extreme's chain takes one compare per
    // four vectors instead of one per vector.
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        const auto x01 = beyond(hn::LoadU(d, a + i + lanes), hn::LoadU(d, a + i));
        const auto x23 = beyond(hn::LoadU(d, a + i + 3 * lanes), hn::LoadU(d, a + i + 2 * lanes));
        const auto x = beyond(x23, x01);  // NaN only where all four are
        m = hn::IfThenElse(largest ? hn::Gt(x, m) : hn::Lt(x, m), x, m);
        seen = hn::Or(seen, hn::Eq(x, x));
    }
    for (; i + lanes <= n; i += lanes)
    {
        const auto x = hn::LoadU(d, a + i);
        m = hn::IfThenElse(largest ? hn::Gt(x, m) : hn::Lt(x, m), x, m);
        seen = hn::Or(seen, hn::Eq(x, x));
    }
    bool any = !hn::AllFalse(d, seen);
    HWY_ALIGN float lane[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(m, d, lane);
    float value = start;
    for (size_t k = 0; k < lanes; ++k) value = (largest ? lane[k] > value : lane[k] < value) ? lane[k] : value;
    for (; i < n; ++i)
    {
        const float x = a[i];
        any = any || !std::isnan(x);
        value = (largest ? x > value : x < value) ? x : value;
    }
    result = value;
    return any;
}

bool MaxKernel(const float* a, size_t n, float& result)
{
    return ExtremeKernel<true>(a, n, result);
}

bool MinKernel(const float* a, size_t n, float& result)
{
    return ExtremeKernel<false>(a, n, result);
}

// Sum of squares in double precision, so long quiet stretches add up exactly enough.
double SumOfSquaresKernel(const float* a, size_t n)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const size_t lanes = hn::Lanes(dd);
    auto sum0 = hn::Zero(dd);
    auto sum1 = hn::Zero(dd);
    size_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes)
    {
        const auto x0 = hn::PromoteTo(dd, hn::LoadU(df, a + i));
        const auto x1 = hn::PromoteTo(dd, hn::LoadU(df, a + i + lanes));
        sum0 = hn::MulAdd(x0, x0, sum0);
        sum1 = hn::MulAdd(x1, x1, sum1);
    }
    double sum = hn::GetLane(hn::SumOfLanes(dd, hn::Add(sum0, sum1)));
    for (; i < n; ++i) sum += static_cast<double>(a[i]) * a[i];
    return sum;
}

// ---- Transcendental functions ------------------------------------------------------------
// Chosen by measurement against the C library (bench/VectorBench.cpp). SLEEF: exp, tanh, atan
// and log10 at 1 ulp, sin and cos at 3.5 ulp (its 1-ulp versions are under 4x faster than the C
// library). Highway: log at 4 ulp, with the special inputs its valid range leaves out patched
// in. pow is a single-precision kernel of our own (PowInRange): SLEEF's pow is barely faster
// than the C library's, and a double-precision kernel reached only about twice its speed.

#if HWY_TARGET == HWY_AVX2
extern "C" {
__m256 Sleef_sinf8_u35avx2(__m256);
__m256 Sleef_cosf8_u35avx2(__m256);
__m256 Sleef_tanhf8_u10avx2(__m256);
__m256 Sleef_atanf8_u10avx2(__m256);
__m256 Sleef_expf8_u10avx2(__m256);
__m256 Sleef_log10f8_u10avx2(__m256);
}
#define QUARZEL_SLEEF(name, accuracy) Sleef_##name##8_##accuracy##avx2
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
extern "C" {
__m128 Sleef_sinf4_u35sse4(__m128);
__m128 Sleef_cosf4_u35sse4(__m128);
__m128 Sleef_tanhf4_u10sse4(__m128);
__m128 Sleef_atanf4_u10sse4(__m128);
__m128 Sleef_expf4_u10sse4(__m128);
__m128 Sleef_log10f4_u10sse4(__m128);
__m128 Sleef_sinf4_u35sse2(__m128);
__m128 Sleef_cosf4_u35sse2(__m128);
__m128 Sleef_tanhf4_u10sse2(__m128);
__m128 Sleef_atanf4_u10sse2(__m128);
__m128 Sleef_expf4_u10sse2(__m128);
__m128 Sleef_log10f4_u10sse2(__m128);
}
#if HWY_TARGET == HWY_SSE4
#define QUARZEL_SLEEF(name, accuracy) Sleef_##name##4_##accuracy##sse4
#else
#define QUARZEL_SLEEF(name, accuracy) Sleef_##name##4_##accuracy##sse2
#endif
#endif

#ifdef QUARZEL_SLEEF
// Runs a SLEEF vector function over n elements; the tail goes through a zero-padded vector.
template <class Fn>
HWY_INLINE void MapSleef(float* out, size_t n, Fn fn, const float* in)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(VF{fn(hn::LoadU(d, in + i).raw)}, d, out + i);
    if (i == n) return;
#if HWY_TARGET == HWY_AVX2
    // Masked lanes load as 0, as the padding below, and are neither read nor written in memory.
    const auto m = hn::FirstN(d, n - i);
    hn::BlendedStore(VF{fn(hn::MaskedLoad(m, d, in + i).raw)}, m, d, out + i);
#else
    const size_t count = n - i;
    HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)] = {};
    std::memcpy(tail, in + i, count * sizeof(float));
    hn::Store(VF{fn(hn::Load(d, tail).raw)}, d, tail);
    std::memcpy(out + i, tail, count * sizeof(float));
#endif
}
#define QUARZEL_UNARY(Kernel, name, accuracy, stdName)                                   \
    void Kernel(const float* a, float* out, size_t n)                                    \
    {                                                                                    \
        MapSleef(out, n, [](auto x) { return QUARZEL_SLEEF(name, accuracy)(x); }, a);    \
    }
#else
// Without a SIMD target the C library does the work, in double precision because some of its
// float functions are off by more than one ulp.
#define QUARZEL_UNARY(Kernel, name, accuracy, stdName)                                               \
    void Kernel(const float* a, float* out, size_t n)                                                \
    {                                                                                                \
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(stdName(static_cast<double>(a[i]))); \
    }
#endif

QUARZEL_UNARY(SinKernel, sinf, u35, std::sin)
QUARZEL_UNARY(CosKernel, cosf, u35, std::cos)
QUARZEL_UNARY(TanhKernel, tanhf, u10, std::tanh)
QUARZEL_UNARY(AtanKernel, atanf, u10, std::atan)
QUARZEL_UNARY(ExpKernel, expf, u10, std::exp)
QUARZEL_UNARY(Log10Kernel, log10f, u10, std::log10)
#undef QUARZEL_UNARY
#undef QUARZEL_SLEEF

#if HWY_TARGET != HWY_SCALAR
void LogKernel(const float* a, float* out, size_t n)
{
    Map(out, n,
        [](auto d, auto x) {
            const auto zero = hn::Zero(d);
            const auto inf = hn::Set(d, HUGE_VALF);
            const auto valid = hn::And(hn::Gt(x, zero), hn::Lt(x, inf));  // false for NaN
            const auto special =
                hn::IfThenElse(hn::Eq(x, zero), hn::Neg(inf), hn::IfThenElse(hn::Eq(x, inf), inf, hn::Set(d, NAN)));
            return hn::IfThenElse(valid, hn::Log(d, hn::IfThenElse(valid, x, hn::Set(d, 1.0f))), special);
        },
        a);
}

// The low part of a * b: a * b - product exactly, product being the rounded a * b. One fused
// multiply-add where the target has it, Dekker's splitting into 12-bit halves where not. Both
// factors must stay below 2^100 in magnitude so the split cannot overflow.
HWY_INLINE VF ProductError(VF a, VF b, VF product)
{
#if HWY_NATIVE_FMA
    return hn::MulSub(a, b, product);
#else
    const DF d;
    const auto splitter = hn::Set(d, 4097.0f);
    const auto ca = hn::Mul(a, splitter);
    const auto aHi = hn::Sub(ca, hn::Sub(ca, a));
    const auto aLo = hn::Sub(a, aHi);
    const auto cb = hn::Mul(b, splitter);
    const auto bHi = hn::Sub(cb, hn::Sub(cb, b));
    const auto bLo = hn::Sub(b, bHi);
    const auto err = hn::Add(hn::Sub(hn::Mul(aHi, bHi), product), hn::Mul(aHi, bLo));
    return hn::Add(hn::Add(err, hn::Mul(aLo, bHi)), hn::Mul(aLo, bLo));
#endif
}

// c - a * b exactly, for c within a few ulp of a * b (the remainder of a division c / b ~ a).
HWY_INLINE VF Remainder(VF a, VF b, VF c)
{
#if HWY_NATIVE_FMA
    return hn::NegMulAdd(a, b, c);
#else
    const auto product = hn::Mul(a, b);
    return hn::Sub(hn::Sub(c, product), ProductError(a, b, product));
#endif
}

// log2 x + shift as a float pair hi + lo, |lo| <= ulp(hi), for positive, finite, normal x and
// an integer shift (the exponent a subnormal base lost to scaling). About 2^-30 absolute: pow
// needs e * log2 x to about 2^-24 absolute for results near either end of the float range.
HWY_INLINE void Log2Pair(VF x, VF& hi, VF& lo, const VF* shift = nullptr)
{
    const DF d;
    const hn::RebindToSigned<DF> di;
    const auto one = hn::Set(d, 1.0f);

    // x = 2^k * m with m in [sqrt(1/2), sqrt(2)).
    const auto bits = hn::BitCast(di, x);
    const auto top = hn::And(hn::Sub(bits, hn::Set(di, 0x3f3504f3)), hn::Set(di, static_cast<int32_t>(0xff800000u)));
    const auto m = hn::BitCast(d, hn::Sub(bits, top));
    auto k = hn::ConvertTo(d, hn::ShiftRight<23>(top));
    if (shift != nullptr) k = hn::Add(k, *shift);

    // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.1716; s is formed as sHi + sLo.
    const auto f = hn::Sub(m, one);                  // exact
    const auto uHi = hn::Add(m, one);                // m + 1 = uHi + uLo exactly
    const auto uLo = hn::Sub(m, hn::Sub(uHi, one));
    const auto reciprocal = hn::Div(one, uHi);
    const auto sHi = hn::Mul(f, reciprocal);
    const auto sLo = hn::Mul(hn::NegMulAdd(sHi, uLo, Remainder(sHi, uHi, f)), reciprocal);
    // atanh(s) = s + s^3 g(s^2), g(z) = 1/3 + z/5 + z^2/7 + ... by a minimax cubic (error below
    // 6e-10 on [0, 0.0295]); sLo enters with the derivative, sLo (1 + 3 z g) ~ sLo (1 + z).
    const auto z = hn::Mul(sHi, sHi);
    auto g = hn::MulAdd(hn::Set(d, 0.11662254561616475f), z, hn::Set(d, 0.14275571049199803f));
    g = hn::MulAdd(g, z, hn::Set(d, 0.20000058405847257f));
    g = hn::MulAdd(g, z, hn::Set(d, 0.333333332873504f));
    const auto atanhLow = hn::MulAdd(hn::Mul(sHi, z), g, hn::MulAdd(z, sLo, sLo));  // atanh(s) - sHi

    // log2 m = 2 atanh(s) / ln2 with 2 / ln2 split into two floats; the low part starts near 1%
    // of the high part and is folded in so it ends below half an ulp of it.
    const auto cHi = hn::Set(d, 2.8853900432586669921875f);
    const auto cLo = hn::Set(d, 3.8519259822e-8f);
    const auto lHi = hn::Mul(sHi, cHi);
    const auto lLo = hn::MulAdd(atanhLow, cHi, hn::MulAdd(sHi, cLo, ProductError(sHi, cHi, lHi)));
    const auto l = hn::Add(lHi, lLo);
    const auto lTail = hn::Sub(lLo, hn::Sub(l, lHi));
    hi = hn::Add(k, l);  // |l| <= 0.5 <= |k| unless k = 0, so the sum's error is exact
    lo = hn::Add(hn::Add(hn::Sub(k, hi), l), lTail);
}

// 2^y for |y| up to about 0.51, by a minimax polynomial (relative error 4e-9 before rounding).
HWY_INLINE VF Exp2Reduced(VF y)
{
    const DF d;
    auto q = hn::MulAdd(hn::Set(d, 1.5469731999681813e-4f), y, hn::Set(d, 1.341000099657915e-3f));
    q = hn::MulAdd(q, y, hn::Set(d, 9.61803078244359e-3f));
    q = hn::MulAdd(q, y, hn::Set(d, 5.550297314108708e-2f));
    q = hn::MulAdd(q, y, hn::Set(d, 0.24022651084117433f));
    q = hn::MulAdd(q, y, hn::Set(d, 0.6931472253950645f));
    return hn::MulAdd(q, y, hn::Set(d, 1.0f));
}

// bases ^ exponents in single precision, as 2^(e log2 b) with log2 b and the product carried as
// float pairs. Bound: 2 ulp for |e| <= 100. Measured against double precision over 10^7 inputs
// per range: worst 1.1 ulp for |e| <= 20 and 1.4 for |e| <= 100 where the target has fused
// multiply-add, 1.35 and 1.75 where not (the SSE targets).
//
// The usual case, for a whole vector: positive, normal, finite bases and |e log2 b| < 125, so
// every result is a normal float and 2^n can go straight into the exponent field. ok is false
// when some lane is outside that; the caller then takes PowVector.
HWY_INLINE VF PowInRange(VF b, VF e, bool& ok)
{
    const DF d;
    const hn::RebindToSigned<DF> di;
    VF logHi, logLo;
    Log2Pair(b, logHi, logLo);
#if !HWY_NATIVE_FMA
    // Keeps Dekker's split finite where log2 b = 0 lets any exponent through.
    e = hn::Min(hn::Max(e, hn::Set(d, -4294967296.0f)), hn::Set(d, 4294967296.0f));
#endif
    const auto tHi = hn::Mul(e, logHi);
    const auto valid = hn::And(hn::And(hn::Ge(b, hn::Set(d, FLT_MIN)), hn::Lt(b, hn::Set(d, HUGE_VALF))),
                               hn::Lt(hn::Abs(tHi), hn::Set(d, 125.0f)));  // false for NaN
    ok = hn::AllTrue(d, valid);
    const auto tLo = hn::MulAdd(e, logLo, ProductError(e, logHi, tHi));
    // n = round(tHi) with the 1.5 * 2^23 shifter, whose low bits then hold n.
    const auto shifter = hn::Set(d, 12582912.0f);
    const auto shifted = hn::Add(tHi, shifter);
    const auto q = Exp2Reduced(hn::Add(hn::Sub(tHi, hn::Sub(shifted, shifter)), tLo));
    return hn::BitCast(d, hn::Add(hn::BitCast(di, q), hn::ShiftLeft<23>(hn::BitCast(di, shifted))));
}

// 2^(e * (log2 x + shift)) for positive, finite, normal x, finite e and an integer shift, with
// results anywhere in the float range: subnormal results are rounded once and overflow gives
// infinity, but a result whose exact value lies below 2^128 stays finite.
HWY_INLINE VF PowOrdinary(VF x, VF e, VF shift)
{
    const DF d;
    const hn::RebindToSigned<DF> di;
    VF logHi, logLo;
    Log2Pair(x, logHi, logLo, &shift);

    // Beyond +-200 every float result is 0 or infinity, and with |log2 x| >= 2^-24 an exponent
    // beyond 2^32 is always beyond that.
    const auto limitE = hn::Set(d, 4294967296.0f);
    const auto ec = hn::Min(hn::Max(e, hn::Neg(limitE)), limitE);
    const auto product = hn::Mul(ec, logHi);
    const auto limitT = hn::Set(d, 200.0f);
    const auto inRange = hn::Lt(hn::Abs(product), limitT);
    const auto tHi = hn::Min(hn::Max(product, hn::Neg(limitT)), limitT);
    const auto tLo = hn::IfThenElseZero(inRange, hn::MulAdd(ec, logLo, ProductError(ec, logHi, product)));

    const auto n = hn::Round(tHi);
    const auto q = Exp2Reduced(hn::Add(hn::Sub(tHi, n), tLo));
    // 2^n in two factors, each a normal float for |n| <= 200.
    const auto ni = hn::ConvertTo(di, n);
    const auto n1 = hn::ShiftRight<1>(ni);
    const auto bias = hn::Set(di, 127);
    const auto scale1 = hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(n1, bias)));
    const auto scale2 = hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(hn::Sub(ni, n1), bias)));
    const auto result = hn::Mul(hn::Mul(q, scale1), scale2);
    const auto below = hn::Lt(hn::Sub(tHi, hn::Set(d, 128.0f)), hn::Neg(tLo));  // t < 128
    return hn::IfThenElse(below, hn::Min(result, hn::Set(d, FLT_MAX)), result);
}

// bases ^ exponents for one float vector holding anything: subnormal bases are scaled into range
// (log2 takes the scaling back exactly) and the C rules for zeros, infinities, NaN and negative
// bases are applied with masks.
HWY_INLINE VF PowVector(VF b, VF e)
{
    const DF df;
    const hn::RebindToSigned<DF> di;
    const auto zero = hn::Zero(df);
    const auto one = hn::Set(df, 1.0f);
    const auto inf = hn::Set(df, HUGE_VALF);
    const auto minNormal = hn::Set(df, FLT_MIN);

    // Special lanes compute 1 ^ 0 and are overwritten below.
    const auto absE = hn::Abs(e);
    const auto absB = hn::Abs(b);
    const auto finiteB = hn::And(hn::Gt(absB, zero), hn::Lt(absB, inf));
    const auto x = hn::IfThenElse(finiteB, absB, one);
    const auto subnormal = hn::Lt(x, minNormal);
    const auto scaled = hn::IfThenElse(subnormal, hn::Mul(x, hn::Set(df, 16777216.0f)), x);
    const auto finiteE = hn::IfThenElseZero(hn::Lt(absE, inf), e);
    auto r = PowOrdinary(scaled, finiteE, hn::IfThenElseZero(subnormal, hn::Set(df, -24.0f)));

    const auto eInteger = hn::Eq(hn::Round(e), e);  // infinities count as even integers
    const auto half = hn::Mul(e, hn::Set(df, 0.5f));
    const auto eOdd = hn::AndNot(hn::Eq(hn::Round(half), half), eInteger);
    const auto eNegative = hn::Lt(e, zero);
    const auto bSignBit = hn::RebindMask(df, hn::Lt(hn::BitCast(di, b), hn::Zero(di)));
    const auto nan = hn::Set(df, NAN);
    // Infinite exponents: |b| < 1 and |b| > 1 head for 0 or infinity.
    const auto eInfinite = hn::Eq(absE, inf);
    const auto grows = hn::Xor(hn::Gt(absB, one), eNegative);
    r = hn::IfThenElse(eInfinite, hn::IfThenElse(grows, inf, zero), r);
    r = hn::IfThenElse(hn::Eq(absB, zero), hn::IfThenElse(eNegative, inf, zero), r);
    r = hn::IfThenElse(hn::Eq(absB, inf), hn::IfThenElse(eNegative, zero, inf), r);
    r = hn::IfThenElse(hn::And(bSignBit, eOdd), hn::Neg(r), r);
    r = hn::IfThenElse(hn::AndNot(eInteger, hn::And(hn::Lt(b, zero), hn::Gt(b, hn::Neg(inf)))), nan, r);
    r = hn::IfThenElse(hn::Not(hn::And(hn::Eq(b, b), hn::Eq(e, e))), nan, r);  // NaN in either
    const auto alwaysOne = hn::Or(hn::Or(hn::Eq(e, zero), hn::Eq(b, one)), hn::And(hn::Eq(absB, one), eInfinite));
    return hn::IfThenElse(alwaysOne, one, r);
}

template <bool scalarExponent>
HWY_INLINE void PowLoop(float* out, const float* exponents, float s, const float* bases, size_t n)
{
    const DF d;
    const size_t lanes = hn::Lanes(d);
    const auto vs = hn::Set(d, s);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto vb = hn::LoadU(d, bases + i);
        const auto ve = scalarExponent ? vs : hn::LoadU(d, exponents + i);
        bool ok;
        auto r = PowInRange(vb, ve, ok);
        if (HWY_UNLIKELY(!ok)) r = PowVector(vb, ve);
        hn::StoreU(r, d, out + i);
    }
    if (i < n)
    {
        const size_t count = n - i;
        HWY_ALIGN float b[HWY_MAX_BYTES / sizeof(float)];
        HWY_ALIGN float e[HWY_MAX_BYTES / sizeof(float)] = {};
        std::fill(b, b + lanes, 1.0f);  // 1 ^ 0 in unused lanes keeps them on the usual path
        std::memcpy(b, bases + i, count * sizeof(float));
        if (!scalarExponent) std::memcpy(e, exponents + i, count * sizeof(float));
        const auto vb = hn::Load(d, b);
        const auto ve = scalarExponent ? vs : hn::Load(d, e);
        bool ok;
        auto r = PowInRange(vb, ve, ok);
        if (!ok) r = PowVector(vb, ve);
        hn::Store(r, d, b);
        std::memcpy(out + i, b, count * sizeof(float));
    }
}

void PowKernel(float* out, const float* exponents, const float* bases, size_t n)
{
    PowLoop<false>(out, exponents, 0.0f, bases, n);
}

void PowScalarKernel(float* out, float s, const float* bases, size_t n)
{
    PowLoop<true>(out, nullptr, s, bases, n);
}
#else
void LogKernel(const float* a, float* out, size_t n)
{
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(std::log(static_cast<double>(a[i])));
}

void PowKernel(float* out, const float* exponents, const float* bases, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(std::pow(static_cast<double>(bases[i]), static_cast<double>(exponents[i])));
}

void PowScalarKernel(float* out, float s, const float* bases, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(std::pow(static_cast<double>(bases[i]), static_cast<double>(s)));
}
#endif

}  // namespace SignalProcessing::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SignalProcessing
{
HWY_EXPORT(AddKernel);
HWY_EXPORT(AddScalarKernel);
HWY_EXPORT(AddScalarDoubleKernel);
HWY_EXPORT(SubKernel);
HWY_EXPORT(MulKernel);
HWY_EXPORT(MulScalarKernel);
HWY_EXPORT(AddMulKernel);
HWY_EXPORT(MulAddKernel);
HWY_EXPORT(MulAddScalarKernel);
HWY_EXPORT(MulScalarAddKernel);
HWY_EXPORT(MulScalarAddScalarKernel);
HWY_EXPORT(MulMulAddKernel);
HWY_EXPORT(DivKernel);
HWY_EXPORT(ScalarDivKernel);
HWY_EXPORT(DivScalarKernel);
HWY_EXPORT(TruncKernel);
HWY_EXPORT(RoundKernel);
HWY_EXPORT(FracKernel);
HWY_EXPORT(SqrtKernel);
HWY_EXPORT(SquareKernel);
HWY_EXPORT(ClipKernel);
HWY_EXPORT(AbsKernel);
HWY_EXPORT(MaxCompareKernel);
HWY_EXPORT(MinCompareKernel);
HWY_EXPORT(LimitKernel);
HWY_EXPORT(ThresholdKernel);
HWY_EXPORT(RampKernel);
HWY_EXPORT(FillKernel);
HWY_EXPORT(InterleaveKernel);
HWY_EXPORT(TableReadKernel);
HWY_EXPORT(PeakKernel);
HWY_EXPORT(MaxKernel);
HWY_EXPORT(MinKernel);
HWY_EXPORT(SumOfSquaresKernel);
HWY_EXPORT(SinKernel);
HWY_EXPORT(CosKernel);
HWY_EXPORT(TanhKernel);
HWY_EXPORT(AtanKernel);
HWY_EXPORT(ExpKernel);
HWY_EXPORT(LogKernel);
HWY_EXPORT(Log10Kernel);
HWY_EXPORT(PowKernel);
HWY_EXPORT(PowScalarKernel);

namespace
{
// Row of the dispatch tables chosen by chooseVectorTarget. Highway's own dispatch asks its
// library for the row on every call, which costs more than an 8-sample kernel; row 0 chooses on
// first use, so calls made before chooseVectorTarget still land on the right kernels.
std::atomic<size_t> chosenTarget{0};
}  // namespace

#define DISPATCH(FUNC_NAME) (*(HWY_DISPATCH_TABLE(FUNC_NAME)[chosenTarget.load(std::memory_order_relaxed)]))

namespace
{
// Tables the vector table reads take: two entries or more, and short enough for exact float
// indices.
bool vectorReadTakes(unsigned long tableLength)
{
    return tableLength >= 2 && tableLength <= (1ul << 24);
}
}  // namespace

void init()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    chooseVectorTarget();
}

void chooseVectorTarget()
{
    hwy::ChosenTarget& target = hwy::GetChosenTarget();
    target.Update(hwy::SupportedTargets());
    chosenTarget.store(target.GetIndex(), std::memory_order_relaxed);
}

void add(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(AddKernel)(a, b, out, n);
}

void add_s(const float* a, float s, float* out, unsigned long n)
{
    DISPATCH(AddScalarKernel)(a, s, out, n);
}

void add_s_D(const double* a, double s, double* out, unsigned long n)
{
    DISPATCH(AddScalarDoubleKernel)(a, s, out, n);
}

void sub(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(SubKernel)(a, b, out, n);
}

void mul(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(MulKernel)(a, b, out, n);
}

void mul_s(const float* a, float s, float* out, unsigned long n)
{
    DISPATCH(MulScalarKernel)(a, s, out, n);
}

void add_mul(const float* a, const float* b, const float* c, float* out, unsigned long n)
{
    DISPATCH(AddMulKernel)(a, b, c, out, n);
}

void mul_add(const float* a, const float* b, const float* c, float* out, unsigned long n)
{
    DISPATCH(MulAddKernel)(a, b, c, out, n);
}

void mul_add_s(const float* a, const float* b, float s, float* out, unsigned long n)
{
    DISPATCH(MulAddScalarKernel)(a, b, s, out, n);
}

void mul_s_add(const float* a, float s, const float* c, float* out, unsigned long n)
{
    DISPATCH(MulScalarAddKernel)(a, s, c, out, n);
}

void mul_s_add_s(const float* a, float s, float t, float* out, unsigned long n)
{
    DISPATCH(MulScalarAddScalarKernel)(a, s, t, out, n);
}

void mul_mul_add(const float* a, const float* b, const float* c, const float* d, float* out, unsigned long n)
{
    DISPATCH(MulMulAddKernel)(a, b, c, d, out, n);
}

void div(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(DivKernel)(a, b, out, n);
}

void s_div(float s, const float* b, float* out, unsigned long n)
{
    DISPATCH(ScalarDivKernel)(s, b, out, n);
}

void div_s(const float* a, float s, float* out, unsigned long n)
{
    DISPATCH(DivScalarKernel)(a, s, out, n);
}

void truncToInt(const float* a, float* out, unsigned long n)
{
    DISPATCH(TruncKernel)(a, out, n);
}

void roundToInt(const float* a, float* out, unsigned long n)
{
    DISPATCH(RoundKernel)(a, out, n);
}

void frac(float* a, unsigned long n)
{
    DISPATCH(FracKernel)(a, n);
}

void squareRoot(const float* a, float* out, unsigned long n)
{
    DISPATCH(SqrtKernel)(a, out, n);
}

void powTwo(float* a, unsigned long n)
{
    DISPATCH(SquareKernel)(a, n);
}

void pow_s(float* out, float s, const float* bases, unsigned long n)
{
    DISPATCH(PowScalarKernel)(out, s, bases, n);
}

void pow(float* out, const float* exponents, const float* bases, unsigned long n)
{
    DISPATCH(PowKernel)(out, exponents, bases, n);
}

void clip(const float* a, float low, float high, float* out, unsigned long n)
{
    DISPATCH(ClipKernel)(a, low, high, out, n);
}

void clipLow(const float* a, float low, float* out, unsigned long n)
{
    DISPATCH(ClipKernel)(a, low, FLT_MAX, out, n);
}

void clipHigh(const float* a, float high, float* out, unsigned long n)
{
    DISPATCH(ClipKernel)(a, -FLT_MAX, high, out, n);
}

void abs(const float* a, float* out, unsigned long n)
{
    DISPATCH(AbsKernel)(a, out, n);
}

void max_compare(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(MaxCompareKernel)(a, b, out, n);
}

void min_compare(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(MinCompareKernel)(a, b, out, n);
}

void limit(const float* a, float t, float v, float* out, unsigned long n)
{
    DISPATCH(LimitKernel)(a, t, v, out, n);
}

void booleanLimit(const float* a, float t, float v, float* out, unsigned long n)
{
    const float half = v * 0.5f;
    limit(a, t, half, out, n);
    add_s(out, half, out, n);
}

void threshold(const float* a, float t, float* out, unsigned long n)
{
    DISPATCH(ThresholdKernel)(a, t, out, n);
}

// fmod is exact; the C library's version is the reference, no vector library does better.
void mod(const float* a, const float* b, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = std::fmod(a[i], b[i]);
}

void mod(const double* a, const double* b, double* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = std::fmod(a[i], b[i]);
}

void ramp(float start, float step, float* out, unsigned long n)
{
    DISPATCH(RampKernel)(start, step, out, n);
}

void ramp(double start, double step, double* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = start + static_cast<double>(i) * step;
}

void fill(float* out, float s, unsigned long n)
{
    DISPATCH(FillKernel)(out, s, n);
}

void fill(double* out, double s, unsigned long n)
{
    std::fill(out, out + n, s);
}

void clear(float* out, unsigned long n)
{
    DISPATCH(FillKernel)(out, 0.0f, n);
}

void clear(double* out, unsigned long n)
{
    std::fill(out, out + n, 0.0);
}

void tableRead(const float* positions, const float* table, unsigned long tableLength, float* out, unsigned long n)
{
    if (tableLength == 0)
    {
        clear(out, n);
        return;
    }
    if (vectorReadTakes(tableLength))
    {
        DISPATCH(TableReadKernel)(positions, table, tableLength, out, n);
        return;
    }
    // One entry, or a table too long for exact float indices.
    const unsigned long last = tableLength - 1;
    for (unsigned long i = 0; i < n; ++i)
    {
        const float p = positions[i];
        if (p >= static_cast<float>(last))
            out[i] = table[last];
        else if (p > 0.0f)
        {
            const unsigned long q = std::min(static_cast<unsigned long>(p), last - 1);
            out[i] = table[q] + (p - static_cast<float>(q)) * (table[q + 1] - table[q]);
        }
        else
            out[i] = table[0];
    }
}

void cos(const float* a, float* out, unsigned long n)
{
    DISPATCH(CosKernel)(a, out, n);
}

void sin(const float* a, float* out, unsigned long n)
{
    DISPATCH(SinKernel)(a, out, n);
}

void tanh(const float* a, float* out, unsigned long n)
{
    DISPATCH(TanhKernel)(a, out, n);
}

void atan(const float* a, float* out, unsigned long n)
{
    DISPATCH(AtanKernel)(a, out, n);
}

void exp(const float* a, float* out, unsigned long n)
{
    DISPATCH(ExpKernel)(a, out, n);
}

void log(const float* a, float* out, unsigned long n)
{
    DISPATCH(LogKernel)(a, out, n);
}

void log_ten(const float* a, float* out, unsigned long n)
{
    DISPATCH(Log10Kernel)(a, out, n);
}

void peak(const float* a, float* out, unsigned long n)
{
    *out = DISPATCH(PeakKernel)(a, n);
}

void max(const float* a, float* out, unsigned long n)
{
    float value;
    *out = DISPATCH(MaxKernel)(a, n, value) ? value : 0.0f;
}

void min(const float* a, float* out, unsigned long n)
{
    float value;
    *out = DISPATCH(MinKernel)(a, n, value) ? value : 0.0f;
}

void minMax(const float* a, float* outMin, float* outMax, unsigned long n)
{
    max(a, outMax, n);
    min(a, outMin, n);
}

void max_index(const float* a, float* outValue, unsigned long* outIndex, unsigned long n)
{
    float value;
    *outIndex = 0;
    *outValue = 0.0f;
    if (!DISPATCH(MaxKernel)(a, n, value)) return;
    *outValue = value;
    *outIndex = static_cast<unsigned long>(std::find(a, a + n, value) - a);
}

void min_index(const float* a, float* outValue, unsigned long* outIndex, unsigned long n)
{
    float value;
    *outIndex = 0;
    *outValue = 0.0f;
    if (!DISPATCH(MinKernel)(a, n, value)) return;
    *outValue = value;
    *outIndex = static_cast<unsigned long>(std::find(a, a + n, value) - a);
}

void rms(const float* a, float* out, unsigned long n)
{
    if (n == 0)
    {
        *out = 0.0f;
        return;
    }
    const double sum = DISPATCH(SumOfSquaresKernel)(a, n);
    *out = static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

void zero_crossings_index(const float* a, unsigned long maxCrossings, unsigned long* outLastIndex,
                          unsigned long* outCount, unsigned long n)
{
    unsigned long count = 0;
    unsigned long lastIndex = 0;
    for (unsigned long i = 1; i < n && count < maxCrossings; ++i)
    {
        if ((a[i] < 0.0f) != (a[i - 1] < 0.0f))
        {
            ++count;
            lastIndex = i;
        }
    }
    *outLastIndex = lastIndex;
    *outCount = count;
}

void interleaveStereo(const float* left, const float* right, float* out, unsigned long n)
{
    DISPATCH(InterleaveKernel)(left, right, out, n);
}

// A plain loop: the compiler vectorises it, and it keeps the overflow-to-infinity that one of
// the vector library's emulated targets would clamp away.
void doubleToFloat(const double* a, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = static_cast<float>(a[i]);
}

void reverse(float* a, unsigned long n)
{
    std::reverse(a, a + n);
}

// Direct form I over the state's history. The recursion is serial, so it stays a scalar loop;
// the feed-forward part is summed first to keep the feedback chain short.
void biquad(const float* in, const float* coefficients, float* out, unsigned long n, BiquadState* state)
{
    auto& s = *static_cast<AccelerateBiquadState*>(state);
    const float b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
    const float a1 = coefficients[3], a2 = coefficients[4];
    float x2 = s.input[0], x1 = s.input[1], y2 = s.output[0], y1 = s.output[1];
    // Each input sample is read before its output is written, so in and out may be one buffer.
    for (unsigned long k = 0; k < n; ++k)
    {
        const float x0 = in[k];
        const float y0 = (b0 * x0 + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        out[k] = y0;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
    }
    s.input = {x2, x1};
    s.output = {y2, y1};
}

BiquadState* biquad_createState()
{
    return new AccelerateBiquadState();
}

void biquad_destroyState(BiquadState* state)
{
    delete state;
}
}  // namespace SignalProcessing
#endif  // HWY_ONCE

// ---- Filter section helpers ----
HWY_BEFORE_NAMESPACE();
namespace SignalProcessing::HWY_NAMESPACE
{
void MulMulScalarAddScalarMulAddKernel(const float* a, const float* b, float s, const float* c, float t,
                                       const float* d, float* out, size_t n)
{
    Map(out, n,
        [s, t](auto tag, auto x, auto y, auto z, auto w) {
            return hn::MulAdd(hn::Add(z, hn::Set(tag, t)), w, hn::Mul(hn::Mul(x, y), hn::Set(tag, s)));
        },
        a, b, c, d);
}

}  // namespace SignalProcessing::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

// Fused forms for the oscillators' short runs: the operations of the kernels they stand for, in the
// same order, so every element comes out as from those kernels one after the other.
HWY_BEFORE_NAMESPACE();
namespace SignalProcessing::HWY_NAMESPACE
{
void AddScalarFracKernel(const float* a, float s, float* out, size_t n)
{
    Map(out, n,
        [s](auto d, auto x) {
            const auto y = hn::Add(x, hn::Set(d, s));
            return hn::Sub(y, hn::Trunc(y));
        },
        a);
}

void AddFracKernel(const float* a, const float* b, float* out, size_t n)
{
    Map(out, n,
        [](auto, auto x, auto y) {
            const auto z = hn::Add(x, y);
            return hn::Sub(z, hn::Trunc(z));
        },
        a, b);
}

// TableReadKernel's read at MulAdd(a, s, c): c per element (perElement) or the value t.
template <bool perElement>
HWY_INLINE void TableReadMapped(const float* a, float s, const float* c, float t, const float* table,
                                size_t tableLength, float* out, size_t n)
{
    const DF d;
    const hn::RebindToSigned<DF> di;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d);
    const auto lastPosition = hn::Set(d, static_cast<float>(tableLength - 1));
    const auto lastValue = hn::Set(d, table[tableLength - 1]);
    const auto maxLower = hn::Set(di, static_cast<int32_t>(tableLength - 2));
    const auto vs = hn::Set(d, s);
    const auto vt = hn::Set(d, t);
    auto read = [&](VF x, VF offset) {
        const auto p = hn::MulAdd(x, vs, offset);
#if HWY_TARGET == HWY_AVX2
        const VF inside{_mm256_max_ps(_mm256_min_ps(lastPosition.raw, p.raw), zero.raw)};
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
        const VF inside{_mm_max_ps(_mm_min_ps(lastPosition.raw, p.raw), zero.raw)};
#else
        const auto inside = hn::IfThenElse(hn::Gt(p, zero), hn::Min(p, lastPosition), zero);
#endif
        const auto q = hn::Min(TruncateInRange(inside), maxLower);
        const auto u = hn::Sub(inside, hn::ConvertTo(d, q));
        VF y0, y1;
        LoadPairs(table, q, y0, y1);
        return hn::IfThenElse(hn::Ge(p, lastPosition), lastValue, hn::MulAdd(u, hn::Sub(y1, y0), y0));
    };
    auto offsetAt = [&](size_t i) { return perElement ? hn::LoadU(d, c + i) : vt; };
    size_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes)
    {
        const auto y0 = read(hn::LoadU(d, a + i), offsetAt(i));
        const auto y1 = read(hn::LoadU(d, a + i + lanes), offsetAt(i + lanes));
        hn::StoreU(y0, d, out + i);
        hn::StoreU(y1, d, out + i + lanes);
    }
    if (i + lanes <= n)
    {
        hn::StoreU(read(hn::LoadU(d, a + i), offsetAt(i)), d, out + i);
        i += lanes;
    }
    for (; i < n; i += lanes)
    {
        const size_t count = std::min(lanes, n - i);
        HWY_ALIGN float x[HWY_MAX_BYTES / sizeof(float)] = {};
        HWY_ALIGN float offset[HWY_MAX_BYTES / sizeof(float)] = {};
        std::memcpy(x, a + i, count * sizeof(float));
        if (perElement)
            std::memcpy(offset, c + i, count * sizeof(float));
        hn::Store(read(hn::Load(d, x), perElement ? hn::Load(d, offset) : vt), d, x);
        std::memcpy(out + i, x, count * sizeof(float));
    }
}

void TableReadMulAddKernel(const float* a, float s, const float* c, const float* table, size_t tableLength,
                           float* out, size_t n)
{
    TableReadMapped<true>(a, s, c, 0.0f, table, tableLength, out, n);
}

void TableReadMulAddScalarKernel(const float* a, float s, float t, const float* table, size_t tableLength,
                                 float* out, size_t n)
{
    TableReadMapped<false>(a, s, nullptr, t, table, tableLength, out, n);
}
}  // namespace SignalProcessing::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SignalProcessing
{
HWY_EXPORT(MulMulScalarAddScalarMulAddKernel);

void mul_mul_s_add_s_mul_add(const float* a, const float* b, float s, const float* c, float t, const float* d,
                             float* out, unsigned long n)
{
    DISPATCH(MulMulScalarAddScalarMulAddKernel)(a, b, s, c, t, d, out, n);
}

void biquad_history(const BiquadState* state, float* history)
{
    const auto& s = *static_cast<const AccelerateBiquadState*>(state);
    history[0] = s.input[0];
    history[1] = s.input[1];
    history[2] = s.output[0];
    history[3] = s.output[1];
}

HWY_EXPORT(AddScalarFracKernel);
HWY_EXPORT(AddFracKernel);
HWY_EXPORT(TableReadMulAddKernel);
HWY_EXPORT(TableReadMulAddScalarKernel);

void add_s_frac(const float* a, float s, float* out, unsigned long n)
{
    DISPATCH(AddScalarFracKernel)(a, s, out, n);
}

void add_frac(const float* a, const float* b, float* out, unsigned long n)
{
    DISPATCH(AddFracKernel)(a, b, out, n);
}

void tableRead_mul_s_add(const float* a, float s, const float* c, const float* table, unsigned long tableLength,
                         float* out, unsigned long n)
{
    if (vectorReadTakes(tableLength))
    {
        DISPATCH(TableReadMulAddKernel)(a, s, c, table, tableLength, out, n);
        return;
    }
    // Tables the kernel does not take: one element at a time through the separate steps.
    for (unsigned long i = 0; i < n; ++i)
    {
        float position = 0.0f;
        mul_s_add(a + i, s, c + i, &position, 1);
        tableRead(&position, table, tableLength, out + i, 1);
    }
}

void tableRead_mul_s_add_s(const float* a, float s, float t, const float* table, unsigned long tableLength,
                           float* out, unsigned long n)
{
    if (vectorReadTakes(tableLength))
    {
        DISPATCH(TableReadMulAddScalarKernel)(a, s, t, table, tableLength, out, n);
        return;
    }
    for (unsigned long i = 0; i < n; ++i)
    {
        float position = 0.0f;
        mul_s_add_s(a + i, s, t, &position, 1);
        tableRead(&position, table, tableLength, out + i, 1);
    }
}
}  // namespace SignalProcessing
#endif  // HWY_ONCE

// ---- Fused control-signal kernels ------------------------------------------------------------
// Note numbers to frequencies in one pass: exp((a [+ b]) * s) * t, each element rounded as add,
// mul_s, exp and mul_s in turn round it.
HWY_BEFORE_NAMESPACE();
namespace SignalProcessing::HWY_NAMESPACE
{
#if HWY_TARGET == HWY_AVX2
#define QUARZEL_FUSED_EXP Sleef_expf8_u10avx2
#elif HWY_TARGET == HWY_SSE4
#define QUARZEL_FUSED_EXP Sleef_expf4_u10sse4
#elif HWY_TARGET == HWY_SSSE3
#define QUARZEL_FUSED_EXP Sleef_expf4_u10sse2
#endif

void AddMulScalarExpMulScalarKernel(const float* a, const float* b, float s, float t, float* out, size_t n)
{
#ifdef QUARZEL_FUSED_EXP
    const DF d;
    const size_t lanes = hn::Lanes(d);
    const VF vs = hn::Set(d, s);
    const VF vt = hn::Set(d, t);
    auto hertz = [&](VF x) { return hn::Mul(VF{QUARZEL_FUSED_EXP(hn::Mul(x, vs).raw)}, vt); };
    size_t i = 0;
    if (b != nullptr)
        for (; i + lanes <= n; i += lanes)
            hn::StoreU(hertz(hn::Add(hn::LoadU(d, a + i), hn::LoadU(d, b + i))), d, out + i);
    else
        for (; i + lanes <= n; i += lanes)
            hn::StoreU(hertz(hn::LoadU(d, a + i)), d, out + i);
    if (i == n)
        return;
    // The tail in a zero-padded vector; lanes do not affect each other.
    const size_t count = n - i;
    HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)] = {};
    for (size_t k = 0; k < count; ++k)
        tail[k] = b != nullptr ? a[i + k] + b[i + k] : a[i + k];
    hn::Store(hertz(hn::Load(d, tail)), d, tail);
    std::memcpy(out + i, tail, count * sizeof(float));
#else
    if (b != nullptr)
    {
        AddKernel(a, b, out, n);
        a = out;
    }
    MulScalarKernel(a, s, out, n);
    ExpKernel(out, out, n);
    MulScalarKernel(out, t, out, n);
#endif
}
#undef QUARZEL_FUSED_EXP

void MulScalarAddAddKernel(const float* a, float s, const float* c, const float* e, float* out, size_t n)
{
    Map(out, n, [s](auto d, auto x, auto z, auto w) { return hn::Add(hn::MulAdd(x, hn::Set(d, s), z), w); }, a, c, e);
}
}  // namespace SignalProcessing::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SignalProcessing
{
HWY_EXPORT(AddMulScalarExpMulScalarKernel);
HWY_EXPORT(MulScalarAddAddKernel);

void add_mul_s_exp_mul_s(const float* a, const float* b, float s, float t, float* out, unsigned long n)
{
    DISPATCH(AddMulScalarExpMulScalarKernel)(a, b, s, t, out, n);
}

void mul_s_add_add(const float* a, float s, const float* c, const float* e, float* out, unsigned long n)
{
    DISPATCH(MulScalarAddAddKernel)(a, s, c, e, out, n);
}
}  // namespace SignalProcessing
#endif  // HWY_ONCE
// ---- End of fused control-signal kernels -----------------------------------------------------
