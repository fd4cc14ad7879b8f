#pragma once

// Runs a test once per instruction set the vector kernels are built for and this CPU supports,
// so the SSE paths are checked on an AVX2 machine too.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include "Math/SignalProcessing.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quarzel::test
{
inline std::vector<int64_t> vectorTargets()
{
    std::vector<int64_t> targets;
    const int64_t supported = hwy::SupportedTargets();
    for (const int64_t target : {int64_t(HWY_AVX2), int64_t(HWY_SSE4), int64_t(HWY_SSSE3), int64_t(HWY_SCALAR)})
        if ((supported & target) != 0) targets.push_back(target);
    return targets;
}

inline std::string vectorTargetName(const ::testing::TestParamInfo<int64_t>& info)
{
    return hwy::TargetName(info.param);
}

// Makes Highway report only `targets` (0: the CPU's own) and has the kernels follow.
inline void forceVectorTargets(int64_t targets)
{
    hwy::SetSupportedTargetsForTest(targets);
    SignalProcessing::chooseVectorTarget();
}

class VectorTargetTest : public ::testing::TestWithParam<int64_t>
{
protected:
    void SetUp() override { forceVectorTargets(GetParam()); }
    void TearDown() override { forceVectorTargets(0); }
    bool scalarTarget() const { return GetParam() == HWY_SCALAR; }
};

#define QUARZEL_VECTOR_TARGETS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Targets, Suite, ::testing::ValuesIn(quarzel::test::vectorTargets()), \
                             quarzel::test::vectorTargetName)

// Distance of got from the exact value ref, in units of the float spacing at ref. Special
// values must match exactly (NaN with NaN, infinities and zeros with their sign).
inline double ulpError(float got, double ref)
{
    if (std::isnan(ref)) return std::isnan(got) ? 0.0 : INFINITY;
    if (std::isnan(got)) return INFINITY;
    if (std::isinf(static_cast<float>(ref)))  // beyond the float range after rounding
        return (std::isinf(got) && std::signbit(got) == std::signbit(ref)) ? 0.0 : INFINITY;
    if (std::isinf(got)) return INFINITY;
    if (ref == 0.0) return (got == 0.0f && std::signbit(got) == std::signbit(ref)) ? 0.0 : INFINITY;
    int exponent = 0;
    std::frexp(ref, &exponent);  // |ref| in [2^(e-1), 2^e)
    const double spacing = std::ldexp(1.0, std::max(exponent - 24, -149));
    return std::fabs(static_cast<double>(got) - ref) / spacing;
}

// Exact float equality that treats NaN as equal to NaN and tells -0 from +0.
inline bool sameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Special operands of the element-wise tests.
inline constexpr float inf = std::numeric_limits<float>::infinity();
inline constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

inline float denormal(float scale)
{
    return scale * std::numeric_limits<float>::denorm_min() * 1000.0f;
}

// Lengths that cover empty calls, pure tails, whole vectors and vectors plus tails.
inline const std::vector<unsigned long>& testLengths()
{
    static const std::vector<unsigned long> lengths{0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 64, 100, 4096};
    return lengths;
}
}  // namespace quarzel::test
