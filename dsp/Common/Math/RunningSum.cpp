// The plain loop is one chain of dependent additions. While the sum stays inside one binade
// [2^E, 2^(E+1)), every float there is a multiple of the grid step G = 2^(E-23), and rounding
// s + a to float is rounding to the nearest multiple of G; s being one already, the rounding
// depends on a alone: s + a gives s + G round(a / G), ties excepted (their even neighbour depends
// on s). So a block of increments is rounded to whole steps, prefix-summed exactly and added to
// s at once, and the chain shrinks to one addition per block. A block that would leave the
// binade, holds a tie or anything not finite goes through the plain loop instead, and the grid
// is taken afresh from where that leaves the sum. Every sum is the plain loop's, bit for bit.

#include "Math/RunningSum.h"

#include <cstdint>
#include <cstring>

// As for the other vector kernels: AVX-512 CPUs run the AVX2 code.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Math/RunningSum.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace RunningSum::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The plain loop over count increments; returns the last sum.
HWY_INLINE float Plain(float s, const float* a, float* out, size_t count)
{
    for (size_t k = 0; k < count; ++k)
    {
        s += a[k];
        out[k] = s;
    }
    return s;
}

#if HWY_TARGET != HWY_SCALAR
// Inclusive prefix sum of the lanes, exact for the whole numbers it is given (sums below 2^24).
template <class D, class V>
HWY_INLINE V PrefixSum(D d, V v)
{
    v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
    v = hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
#if HWY_TARGET == HWY_AVX2
    // The shifts stay within 128-bit blocks: carry the lower block's total into the upper one.
    v = hn::Add(v, hn::ConcatLowerLower(d, hn::Broadcast<3>(v), hn::Zero(d)));
#endif
    return v;
}

// The last lane, in every lane.
template <class D, class V>
HWY_INLINE V BroadcastLast(D d, V v)
{
#if HWY_TARGET == HWY_AVX2
    const auto b = hn::Broadcast<3>(v);
    return hn::ConcatUpperUpper(d, b, b);
#else
    (void)d;
    return hn::Broadcast<3>(v);
#endif
}

// The grid of the binade s lies in: step 2^(E-23) and its inverse. False for a zero, subnormal,
// tiny (below 2^-103), infinite or NaN s, which the plain loop takes.
HWY_INLINE bool GridOf(float s, float& step, float& inverse)
{
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    const uint32_t biased = (bits >> 23) & 0xffu;
    if (biased < 24 || biased == 255)
        return false;
    const uint32_t stepBits = (biased - 23) << 23;
    const uint32_t inverseBits = (277 - biased) << 23;
    std::memcpy(&step, &stepBits, sizeof step);
    std::memcpy(&inverse, &inverseBits, sizeof inverse);
    return true;
}

// Two vectors of increments at once, from a sum s on the grid (step, inverse): writes the
// 2 * lanes sums to out and moves s on, or returns false, writing nothing, when the shortcut
// does not hold for them (then the plain loop must take them).
template <class D>
HWY_INLINE bool GridStep(D d, float& s, float step, float inverse, const float* a, float* out)
{
    const size_t lanes = hn::Lanes(d);
    // Sums in units of the step stay one unit clear of the binade's ends, so that the exact sum,
    // within half a unit of the rounded one, lies in the binade too.
    const auto lowest = hn::Set(d, 8388609.0f);    // 2^23 + 1
    const auto highest = hn::Set(d, 16777215.0f);  // 2^24 - 1
    const auto largest = hn::Set(d, 524288.0f);    // 2^19: sixteen of them still sum exactly
    const auto half = hn::Set(d, 0.5f);

    const auto vInverse = hn::Set(d, inverse);
    const auto y0 = hn::Mul(hn::LoadU(d, a), vInverse);  // exact: a power of two
    const auto y1 = hn::Mul(hn::LoadU(d, a + lanes), vInverse);
    const auto r0 = hn::Round(y0);
    const auto r1 = hn::Round(y1);
    const auto p0 = PrefixSum(d, r0);
    const auto p1 = hn::Add(PrefixSum(d, r1), BroadcastLast(d, p0));
    const auto startUnits = hn::Set(d, s * inverse);
    const auto units0 = hn::Add(startUnits, p0);
    const auto units1 = hn::Add(startUnits, p1);
    // Increments below 2^19 units, no ties, and every sum from the start on inside the binade.
    // A rising positive sum (the usual case) needs only its ends tested.
    const auto noTie = hn::Lt(hn::Max(hn::Abs(hn::Sub(y0, r0)), hn::Abs(hn::Sub(y1, r1))), half);
    const auto rising = hn::And(hn::Ge(hn::Min(r0, r1), hn::Zero(d)),
                                hn::And(hn::Ge(startUnits, lowest), hn::Le(units1, highest)));
    bool holds = hn::AllTrue(d, hn::And(hn::And(hn::Lt(hn::Add(y0, y1), largest), noTie), rising));
    if (!holds)
    {
        const auto m0 = hn::Abs(units0);
        const auto m1 = hn::Abs(units1);
        const auto m = hn::Abs(startUnits);
        const auto inside = hn::And(hn::Ge(hn::Min(hn::Min(m0, m1), m), lowest),
                                    hn::Le(hn::Max(hn::Max(m0, m1), m), highest));
        const auto small = hn::Lt(hn::Add(hn::Abs(y0), hn::Abs(y1)), largest);  // NaN fails
        holds = hn::AllTrue(d, hn::And(hn::And(small, noTie), inside));
    }
    if (HWY_UNLIKELY(!holds))
        return false;
    const auto vStep = hn::Set(d, step);
    hn::StoreU(hn::Mul(units0, vStep), d, out);
    hn::StoreU(hn::Mul(units1, vStep), d, out + lanes);
    HWY_ALIGN float prefix[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(p1, d, prefix);
    s += prefix[lanes - 1] * step;  // exact: the sum is a float of the binade
    return true;
}
#endif

void AccumulateKernel(float start, const float* a, float* out, size_t n)
{
    out[0] = start;
    float s = start;
    size_t i = 0;  // increments used so far; out[i] holds s
    const size_t steps = n - 1;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> d;
    const size_t block = 2 * hn::Lanes(d);
    // Short runs stay with the plain loop: a sum usually changes binade once or twice a call, and
    // each change costs a mispredicted branch and a block of plain additions, which fewer than
    // about 256 sums do not earn back (measured with phasor-like sums from random starts).
    if (steps >= 255)
    {
        float step = 0.0f;
        float inverse = 0.0f;
        bool grid = GridOf(s, step, inverse);
        // A block that fails (mostly a sum leaving the binade) goes through the plain loop whole,
        // which measured faster than keeping the lanes before the failure.
        for (; i + block <= steps; i += block)
        {
            if (grid && GridStep(d, s, step, inverse, a + i, out + i + 1))
                continue;
            s = Plain(s, a + i, out + i + 1, block);
            grid = GridOf(s, step, inverse);
        }
    }
#endif
    Plain(s, a + i, out + i + 1, steps - i);
}
}  // namespace RunningSum::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace RunningSum
{
HWY_EXPORT(AccumulateKernel);

void accumulate(float start, const float* increments, float* out, unsigned long n)
{
    if (n == 0)
        return;
    HWY_DYNAMIC_DISPATCH(AccumulateKernel)(start, increments, out, n);
}
}  // namespace RunningSum
#endif  // HWY_ONCE
