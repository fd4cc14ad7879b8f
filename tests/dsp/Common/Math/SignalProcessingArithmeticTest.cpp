#include "Math/SignalProcessing.h"

#include "AllocationGuard.h"
#include "VectorTargets.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <random>

namespace SP = SignalProcessing;
using quarzel::test::denormal;
using quarzel::test::inf;
using quarzel::test::qnan;
using quarzel::test::sameFloat;
using quarzel::test::testLengths;

namespace
{
// Operands that stress rounding, signed zeros, denormals, overflow and NaN.
const std::vector<float>& specialValues()
{
    static const std::vector<float> values{0.0f,   -0.0f,  denormal(1.0f), denormal(-3.0f), 1e-30f, 0.5f,
                                           -1.25f, 1.0f,   3.0f,           -7.75f,          1e30f,  -1e30f,
                                           FLT_MAX, inf,   -inf,           qnan,             123.456f};
    return values;
}

// Four operand arrays of 4096: every pair of special values in a and b, the other operands
// cycling through them, then random values.
struct Operands
{
    std::vector<float> a, b, c, d;

    Operands()
    {
        const auto& v = specialValues();
        const size_t k = v.size();
        std::mt19937 random(17);
        std::uniform_real_distribution<float> uniform(-100.0f, 100.0f);
        for (size_t i = 0; i < 4096; ++i)
        {
            const bool special = i < k * k;
            a.push_back(special ? v[i / k] : uniform(random));
            b.push_back(special ? v[i % k] : uniform(random));
            c.push_back(special ? v[(i * 7 + 3) % k] : uniform(random));
            d.push_back(special ? v[(i * 5 + 1) % k] : uniform(random));
        }
    }
};

struct ElementCase
{
    const char* name;
    // Runs the operation; `in` selects the array that `out` replaces for the in-place run.
    std::function<void(const float* a, const float* b, const float* c, const float* d, float s, float t, float* out,
                       unsigned long n)>
        run;
    std::function<double(double a, double b, double c, double d, double s, double t)> reference;
    // Magnitude that bounds the rounding error of an operation with two roundings; null when
    // the operation rounds once and must be exact.
    std::function<double(double a, double b, double c, double d, double s, double t)> bound;
    char inPlaceOperand = 'a';
};

std::vector<ElementCase> elementCases()
{
    using D = double;
    // Magnitudes of the finite operands; infinities reach float and double alike.
    const auto fin = [](double x) { return std::isfinite(x) ? std::fabs(x) : 0.0; };
    return {
        {"add", [](auto a, auto b, auto, auto, float, float, float* o, unsigned long n) { SP::add(a, b, o, n); },
         [](D a, D b, D, D, D, D) { return a + b; }, nullptr},
        {"add_s", [](auto a, auto, auto, auto, float s, float, float* o, unsigned long n) { SP::add_s(a, s, o, n); },
         [](D a, D, D, D, D s, D) { return a + s; }, nullptr},
        {"sub", [](auto a, auto b, auto, auto, float, float, float* o, unsigned long n) { SP::sub(a, b, o, n); },
         [](D a, D b, D, D, D, D) { return a - b; }, nullptr},
        {"mul", [](auto a, auto b, auto, auto, float, float, float* o, unsigned long n) { SP::mul(a, b, o, n); },
         [](D a, D b, D, D, D, D) { return a * b; }, nullptr},
        {"mul_s", [](auto a, auto, auto, auto, float s, float, float* o, unsigned long n) { SP::mul_s(a, s, o, n); },
         [](D a, D, D, D, D s, D) { return a * s; }, nullptr},
        {"div", [](auto a, auto b, auto, auto, float, float, float* o, unsigned long n) { SP::div(a, b, o, n); },
         [](D a, D b, D, D, D, D) { return a / b; }, nullptr},
        {"s_div", [](auto, auto b, auto, auto, float s, float, float* o, unsigned long n) { SP::s_div(s, b, o, n); },
         [](D, D b, D, D, D s, D) { return s / b; }, nullptr, 'b'},
        {"div_s", [](auto a, auto, auto, auto, float s, float, float* o, unsigned long n) { SP::div_s(a, s, o, n); },
         [](D a, D, D, D, D s, D) { return a / s; }, nullptr},
        {"squareRoot", [](auto a, auto, auto, auto, float, float, float* o, unsigned long n) { SP::squareRoot(a, o, n); },
         [](D a, D, D, D, D, D) { return std::sqrt(a); }, nullptr},
        {"abs", [](auto a, auto, auto, auto, float, float, float* o, unsigned long n) { SP::abs(a, o, n); },
         [](D a, D, D, D, D, D) { return std::fabs(a); }, nullptr},
        {"add_mul",
         [](auto a, auto b, auto c, auto, float, float, float* o, unsigned long n) { SP::add_mul(a, b, c, o, n); },
         [](D a, D b, D c, D, D, D) { return (a + b) * c; },
         [fin](D a, D b, D c, D, D, D) {
             const double sum = fin(a) + fin(b);
             return sum > FLT_MAX ? INFINITY : sum * fin(c);  // a + b alone may overflow
         }},
        {"mul_add",
         [](auto a, auto b, auto c, auto, float, float, float* o, unsigned long n) { SP::mul_add(a, b, c, o, n); },
         [](D a, D b, D c, D, D, D) { return a * b + c; },
         [fin](D a, D b, D c, D, D, D) { return fin(a) * fin(b) + fin(c); }},
        {"mul_add_s",
         [](auto a, auto b, auto, auto, float s, float, float* o, unsigned long n) { SP::mul_add_s(a, b, s, o, n); },
         [](D a, D b, D, D, D s, D) { return a * b + s; },
         [fin](D a, D b, D, D, D s, D) { return fin(a) * fin(b) + fin(s); }},
        {"mul_s_add",
         [](auto a, auto, auto c, auto, float s, float, float* o, unsigned long n) { SP::mul_s_add(a, s, c, o, n); },
         [](D a, D, D c, D, D s, D) { return a * s + c; },
         [fin](D a, D, D c, D, D s, D) { return fin(a) * fin(s) + fin(c); }},
        {"mul_s_add_s",
         [](auto a, auto, auto, auto, float s, float t, float* o, unsigned long n) { SP::mul_s_add_s(a, s, t, o, n); },
         [](D a, D, D, D, D s, D t) { return a * s + t; },
         [fin](D a, D, D, D, D s, D t) { return fin(a) * fin(s) + fin(t); }},
        {"mul_mul_add",
         [](auto a, auto b, auto c, auto d, float, float, float* o, unsigned long n) {
             SP::mul_mul_add(a, b, c, d, o, n);
         },
         [](D a, D b, D c, D d, D, D) { return a * b + c * d; },
         [fin](D a, D b, D c, D d, D, D) { return fin(a) * fin(b) + fin(c) * fin(d); }},
    };
}

// Scalars for the _s forms: ordinary, zero, huge, denormal and non-finite.
const std::vector<std::pair<float, float>>& scalarPairs()
{
    static const std::vector<std::pair<float, float>> pairs{
        {0.5f, -3.0f}, {-3.0f, 0.25f}, {0.0f, 1e30f}, {1e30f, -0.0f}, {denormal(2.0f), 7.0f}, {inf, 1.0f}, {qnan, 2.0f}};
    return pairs;
}

// Checks out[i] against the reference; returns a description of the first mismatch.
std::string firstMismatch(const ElementCase& op, const Operands& in, float s, float t, const float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
    {
        const double ref = op.reference(in.a[i], in.b[i], in.c[i], in.d[i], s, t);
        bool ok;
        if (!op.bound)
            ok = sameFloat(out[i], static_cast<float>(ref));
        else
        {
            const double bound = op.bound(in.a[i], in.b[i], in.c[i], in.d[i], s, t);
            if (!(bound <= FLT_MAX))
                ok = true;  // an intermediate overflows float; where it lands depends on the order of operations
            else if (std::isnan(ref))
                ok = std::isnan(out[i]);
            else if (std::isinf(ref))
                ok = static_cast<double>(out[i]) == ref;
            else
            {
                const double tolerance = std::max(std::ldexp(bound, -23), std::ldexp(1.0, -148));
                ok = std::fabs(static_cast<double>(out[i]) - ref) <= tolerance
                     || (std::fabs(ref) > FLT_MAX && std::isinf(out[i]));
            }
        }
        if (!ok)
        {
            return "i=" + std::to_string(i) + " a=" + std::to_string(in.a[i]) + " b=" + std::to_string(in.b[i]) +
                   " c=" + std::to_string(in.c[i]) + " d=" + std::to_string(in.d[i]) + " s=" + std::to_string(s) +
                   " t=" + std::to_string(t) + " got=" + std::to_string(out[i]) + " want=" + std::to_string(ref);
        }
    }
    return {};
}

class ArithmeticTest : public quarzel::test::VectorTargetTest
{
};
}  // namespace

TEST_P(ArithmeticTest, ElementWiseOperationsMatchDoubleReference)
{
    const Operands in;
    for (const auto& op : elementCases())
    {
        for (const auto& [s, t] : scalarPairs())
        {
            for (const unsigned long n : testLengths())
            {
                SCOPED_TRACE(std::string(op.name) + " n=" + std::to_string(n));
                std::vector<float> out(n + 1, -99.0f);
                op.run(in.a.data(), in.b.data(), in.c.data(), in.d.data(), s, t, out.data(), n);
                EXPECT_EQ(firstMismatch(op, in, s, t, out.data(), n), "");
                EXPECT_EQ(out[n], -99.0f) << "wrote past n";

                // In place: the output replaces one of the inputs.
                std::vector<float> a = in.a, b = in.b;
                float* target = op.inPlaceOperand == 'a' ? a.data() : b.data();
                op.run(a.data(), b.data(), in.c.data(), in.d.data(), s, t, target, n);
                EXPECT_EQ(firstMismatch(op, in, s, t, target, n), "") << "in place";
            }
        }
    }
}

TEST_P(ArithmeticTest, ArgumentOrderOfNonCommutativeOperations)
{
    const std::vector<float> a{10.0f, 6.0f}, b{2.0f, 3.0f}, c{4.0f, 5.0f}, d{7.0f, 1.0f};
    std::vector<float> out(2);
    SP::sub(a.data(), b.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{8.0f, 3.0f}));
    SP::div(a.data(), b.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{5.0f, 2.0f}));
    SP::s_div(12.0f, b.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{6.0f, 4.0f}));
    SP::div_s(a.data(), 4.0f, out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{2.5f, 1.5f}));
    SP::add_mul(a.data(), b.data(), c.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{48.0f, 45.0f}));
    SP::mul_add(a.data(), b.data(), c.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{24.0f, 23.0f}));
    SP::mul_add_s(a.data(), b.data(), 1.0f, out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{21.0f, 19.0f}));
    SP::mul_s_add(a.data(), 2.0f, c.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{24.0f, 17.0f}));
    SP::mul_s_add_s(a.data(), 2.0f, -1.0f, out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{19.0f, 11.0f}));
    SP::mul_mul_add(a.data(), b.data(), c.data(), d.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{48.0f, 23.0f}));
}

TEST_P(ArithmeticTest, DoubleAddScalar)
{
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        std::vector<double> a(n), out(n + 1, -99.0);
        for (unsigned long i = 0; i < n; ++i) a[i] = 0.1 * static_cast<double>(i) - 3.0;
        SP::add_s_D(a.data(), 1e-12, out.data(), n);
        for (unsigned long i = 0; i < n; ++i) ASSERT_EQ(out[i], a[i] + 1e-12) << i;
        EXPECT_EQ(out[n], -99.0);
        SP::add_s_D(a.data(), 2.5, a.data(), n);
        for (unsigned long i = 0; i < n; ++i) ASSERT_EQ(a[i], (0.1 * static_cast<double>(i) - 3.0) + 2.5) << i;
    }
}

TEST_P(ArithmeticTest, PowTwoSquaresInPlace)
{
    const Operands in;
    std::vector<float> a = in.a;
    SP::powTwo(a.data(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(sameFloat(a[i], static_cast<float>(static_cast<double>(in.a[i]) * in.a[i]))) << in.a[i];
}

TEST_P(ArithmeticTest, RoundingFunctions)
{
    struct Case
    {
        float in, trunc, round, frac;
    };
    const std::vector<Case> cases{
        {-0.25f, -0.0f, -0.0f, -0.25f},
        {-1.25f, -1.0f, -1.0f, -0.25f},
        {1.75f, 1.0f, 2.0f, 0.75f},
        {2.5f, 2.0f, 2.0f, 0.5f},       // ties go to the even neighbour
        {3.5f, 3.0f, 4.0f, 0.5f},
        {-2.5f, -2.0f, -2.0f, -0.5f},
        {-0.5f, -0.0f, -0.0f, -0.5f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        {-0.0f, -0.0f, -0.0f, 0.0f},
        {denormal(1.0f), 0.0f, 0.0f, denormal(1.0f)},
        {8388607.5f, 8388607.0f, 8388608.0f, 0.5f},
        {16777216.0f, 16777216.0f, 16777216.0f, 0.0f},
        {1e30f, 1e30f, 1e30f, 0.0f},
        {-1e30f, -1e30f, -1e30f, 0.0f},
        {inf, inf, inf, qnan},
        {-inf, -inf, -inf, qnan},
        {qnan, qnan, qnan, qnan},
    };
    // Repeat the table so each case lands in vector bodies and in tails.
    std::vector<float> in;
    for (int r = 0; r < 3; ++r)
        for (const auto& c : cases) in.push_back(c.in);
    const unsigned long n = in.size();
    std::vector<float> truncated(n), rounded(n), fractional = in;
    SP::truncToInt(in.data(), truncated.data(), n);
    SP::roundToInt(in.data(), rounded.data(), n);
    SP::frac(fractional.data(), n);
    for (unsigned long i = 0; i < n; ++i)
    {
        const Case& c = cases[i % cases.size()];
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(sameFloat(truncated[i], c.trunc)) << truncated[i];
        EXPECT_TRUE(sameFloat(rounded[i], c.round)) << rounded[i];
        EXPECT_TRUE(sameFloat(fractional[i], c.frac)) << fractional[i];
    }

    std::vector<float> inPlace = in;
    SP::truncToInt(inPlace.data(), inPlace.data(), n);
    EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), truncated.begin(), sameFloat));
    inPlace = in;
    SP::roundToInt(inPlace.data(), inPlace.data(), n);
    EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), rounded.begin(), sameFloat));
}

TEST_P(ArithmeticTest, BoundsAndComparisons)
{
    const float big = FLT_MAX;
    struct Case
    {
        float in;
        float clip;      // clip(-1, 2)
        float clipLow;   // low -1
        float clipHigh;  // high 2
        float limit;     // t 0.5, v 3
        float boolean;   // t 0.5, v 3
        float thresh;    // t 0.5
    };
    const std::vector<Case> cases{
        {-5.0f, -1.0f, -1.0f, -5.0f, -3.0f, 0.0f, 0.0f},
        {-1.0f, -1.0f, -1.0f, -1.0f, -3.0f, 0.0f, 0.0f},
        {-0.5f, -0.5f, -0.5f, -0.5f, -3.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f, 0.5f, 3.0f, 3.0f, 0.5f},  // exactly the threshold counts as reaching it
        {0.4999f, 0.4999f, 0.4999f, 0.4999f, -3.0f, 0.0f, 0.0f},
        {2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 2.0f},
        {7.0f, 2.0f, 7.0f, 2.0f, 3.0f, 3.0f, 7.0f},
        {-1e30f, -1.0f, -1.0f, -1e30f, -3.0f, 0.0f, 0.0f},
        {1e30f, 2.0f, 1e30f, 2.0f, 3.0f, 3.0f, 1e30f},
        {inf, 2.0f, big, 2.0f, 3.0f, 3.0f, inf},
        {-inf, -1.0f, -1.0f, -big, -3.0f, 0.0f, 0.0f},
        {qnan, qnan, qnan, qnan, -3.0f, 0.0f, 0.0f},
    };
    std::vector<float> in;
    for (int r = 0; r < 3; ++r)
        for (const auto& c : cases) in.push_back(c.in);
    const unsigned long n = in.size();
    std::vector<float> clipped(n), low(n), high(n), limited(n), boolean(n), thresholded(n);
    SP::clip(in.data(), -1.0f, 2.0f, clipped.data(), n);
    SP::clipLow(in.data(), -1.0f, low.data(), n);
    SP::clipHigh(in.data(), 2.0f, high.data(), n);
    SP::limit(in.data(), 0.5f, 3.0f, limited.data(), n);
    SP::booleanLimit(in.data(), 0.5f, 3.0f, boolean.data(), n);
    SP::threshold(in.data(), 0.5f, thresholded.data(), n);
    for (unsigned long i = 0; i < n; ++i)
    {
        const Case& c = cases[i % cases.size()];
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(sameFloat(clipped[i], c.clip)) << clipped[i];
        EXPECT_TRUE(sameFloat(low[i], c.clipLow)) << low[i];
        EXPECT_TRUE(sameFloat(high[i], c.clipHigh)) << high[i];
        EXPECT_TRUE(sameFloat(limited[i], c.limit)) << limited[i];
        EXPECT_TRUE(sameFloat(boolean[i], c.boolean)) << boolean[i];
        EXPECT_TRUE(sameFloat(thresholded[i], c.thresh)) << thresholded[i];
    }

    std::vector<float> inPlace = in;
    SP::clip(inPlace.data(), -1.0f, 2.0f, inPlace.data(), n);
    EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), clipped.begin(), sameFloat));
    inPlace = in;
    SP::booleanLimit(inPlace.data(), 0.5f, 3.0f, inPlace.data(), n);
    EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), boolean.begin(), sameFloat));
}

TEST_P(ArithmeticTest, ElementWiseMaxAndMin)
{
    const Operands in;
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        std::vector<float> hi(n), lo(n);
        SP::max_compare(in.a.data(), in.b.data(), hi.data(), n);
        SP::min_compare(in.a.data(), in.b.data(), lo.data(), n);
        for (unsigned long i = 0; i < n; ++i)
        {
            const float a = in.a[i], b = in.b[i];
            if (std::isnan(a) || std::isnan(b)) continue;  // no order to follow
            if (a == b)
            {
                EXPECT_EQ(hi[i], a);  // +0 and -0 compare equal, either may come back
                EXPECT_EQ(lo[i], a);
                continue;
            }
            EXPECT_EQ(hi[i], std::max(a, b)) << a << " " << b;
            EXPECT_EQ(lo[i], std::min(a, b)) << a << " " << b;
        }
    }
}

TEST_P(ArithmeticTest, ModuloKeepsTheSignOfTheDividend)
{
    const std::vector<float> a{-1.5f, 5.5f, 5.5f, -7.0f, 0.0f, -0.0f, 3.0f, inf, 2.0f, 1e30f};
    const std::vector<float> b{1.0f, -2.0f, 2.0f, 2.5f, 3.0f, 3.0f, 0.0f, 1.0f, inf, 3.0f};
    std::vector<float> out(a.size());
    SP::mod(a.data(), b.data(), out.data(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(sameFloat(out[i], static_cast<float>(std::fmod(static_cast<double>(a[i]), b[i]))))
            << a[i] << " mod " << b[i] << " gave " << out[i];
    EXPECT_EQ(out[0], -0.5f);

    std::vector<double> ad(a.begin(), a.end()), bd(b.begin(), b.end()), outd(a.size());
    SP::mod(ad.data(), bd.data(), outd.data(), ad.size());
    for (size_t i = 0; i < ad.size(); ++i)
    {
        const double want = std::fmod(ad[i], bd[i]);
        EXPECT_TRUE(std::isnan(want) ? std::isnan(outd[i]) : outd[i] == want) << ad[i] << " mod " << bd[i];
    }
    SP::mod(ad.data(), bd.data(), ad.data(), ad.size());
    EXPECT_EQ(ad[0], -0.5);
}

TEST_P(ArithmeticTest, RampFillAndClear)
{
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        std::vector<float> out(n + 1, -99.0f);
        SP::ramp(0.25f, -0.125f, out.data(), n);
        for (unsigned long i = 0; i < n; ++i) ASSERT_EQ(out[i], 0.25f - 0.125f * static_cast<float>(i)) << i;
        EXPECT_EQ(out[n], -99.0f);
        SP::ramp(1000.0f, 0.1f, out.data(), n);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_NEAR(out[i], 1000.0 + 0.1 * static_cast<double>(i), std::ldexp(1000.0 + 0.1 * i, -22)) << i;

        std::vector<double> outD(n + 1, -99.0);
        SP::ramp(-2.0, 0.001, outD.data(), n);
        for (unsigned long i = 0; i < n; ++i) ASSERT_EQ(outD[i], -2.0 + static_cast<double>(i) * 0.001) << i;

        SP::fill(out.data(), 3.5f, n);
        EXPECT_EQ(std::count(out.begin(), out.begin() + static_cast<long>(n), 3.5f), static_cast<long>(n));
        SP::fill(outD.data(), -4.25, n);
        EXPECT_EQ(std::count(outD.begin(), outD.begin() + static_cast<long>(n), -4.25), static_cast<long>(n));
        SP::clear(out.data(), n);
        EXPECT_EQ(std::count(out.begin(), out.begin() + static_cast<long>(n), 0.0f), static_cast<long>(n));
        SP::clear(outD.data(), n);
        EXPECT_EQ(std::count(outD.begin(), outD.begin() + static_cast<long>(n), 0.0), static_cast<long>(n));
        EXPECT_EQ(out[n], -99.0f);
        EXPECT_EQ(outD[n], -99.0);
    }
}

TEST_P(ArithmeticTest, LayoutFunctions)
{
    for (const unsigned long n : testLengths())
    {
        SCOPED_TRACE(n);
        std::vector<float> left(n), right(n), both(2 * n + 1, -99.0f);
        for (unsigned long i = 0; i < n; ++i)
        {
            left[i] = static_cast<float>(i);
            right[i] = -static_cast<float>(i) - 0.5f;
        }
        SP::interleaveStereo(left.data(), right.data(), both.data(), n);
        for (unsigned long i = 0; i < n; ++i)
        {
            ASSERT_EQ(both[2 * i], left[i]);
            ASSERT_EQ(both[2 * i + 1], right[i]);
        }
        EXPECT_EQ(both[2 * n], -99.0f);

        std::vector<float> reversed = left;
        SP::reverse(reversed.data(), n);
        EXPECT_TRUE(std::equal(reversed.begin(), reversed.end(), left.rbegin()));
    }
}

TEST_P(ArithmeticTest, DoubleToFloatRoundsToNearest)
{
    const std::vector<double> in{0.0,   -0.0,   1.0 / 3.0, -2.0 / 3.0, 1e-40, 1e-50,  1e39,  -1e39,
                                 1e300, 0.1,    16777217.0, 3.4028235e38, std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::infinity(), 123456.789, -7.0};
    for (const unsigned long n : {in.size(), in.size() - 5})
    {
        std::vector<float> out(n + 1, -99.0f);
        SP::doubleToFloat(in.data(), out.data(), n);
        for (unsigned long i = 0; i < n; ++i)
            EXPECT_TRUE(sameFloat(out[i], static_cast<float>(in[i]))) << in[i] << " gave " << out[i];
        EXPECT_EQ(out[n], -99.0f);
    }
}

TEST_P(ArithmeticTest, NothingAllocates)
{
    const Operands in;
    std::vector<float> out(4096), work = in.a;
    std::vector<double> outD(4096), inD(4096, 1.0);
    float value = 0.0f, other = 0.0f;
    unsigned long index = 0, count = 0;
    auto* state = SP::biquad_createState();
    const float coefficients[5] = {0.2f, 0.4f, 0.2f, -0.5f, 0.3f};
    {
        AllocationGuard guard;
        const float* a = in.a.data();
        const float* b = in.b.data();
        const float* c = in.c.data();
        const unsigned long n = 4096;
        SP::add(a, b, out.data(), n);
        SP::add_s(a, 1.0f, out.data(), n);
        SP::add_s_D(inD.data(), 1.0, outD.data(), n);
        SP::sub(a, b, out.data(), n);
        SP::mul(a, b, out.data(), n);
        SP::mul_s(a, 2.0f, out.data(), n);
        SP::add_mul(a, b, c, out.data(), n);
        SP::mul_add(a, b, c, out.data(), n);
        SP::mul_add_s(a, b, 1.0f, out.data(), n);
        SP::mul_s_add(a, 2.0f, c, out.data(), n);
        SP::mul_s_add_s(a, 2.0f, 1.0f, out.data(), n);
        SP::mul_mul_add(a, b, c, a, out.data(), n);
        SP::div(a, b, out.data(), n);
        SP::s_div(1.0f, b, out.data(), n);
        SP::div_s(a, 3.0f, out.data(), n);
        SP::truncToInt(a, out.data(), n);
        SP::roundToInt(a, out.data(), n);
        SP::squareRoot(a, out.data(), n);
        SP::powTwo(work.data(), n);
        SP::pow_s(out.data(), 2.0f, a, n);
        SP::pow(out.data(), b, a, n);
        SP::clip(a, -1.0f, 1.0f, out.data(), n);
        SP::clipLow(a, -1.0f, out.data(), n);
        SP::clipHigh(a, 1.0f, out.data(), n);
        SP::ramp(0.0f, 1.0f, out.data(), n);
        SP::ramp(0.0, 1.0, outD.data(), n);
        SP::frac(work.data(), n);
        SP::abs(a, out.data(), n);
        SP::fill(out.data(), 1.0f, n);
        SP::fill(outD.data(), 1.0, n);
        SP::clear(out.data(), n);
        SP::clear(outD.data(), n);
        SP::tableRead(a, b, n, out.data(), n);
        SP::cos(a, out.data(), n);
        SP::sin(a, out.data(), n);
        SP::tanh(a, out.data(), n);
        SP::atan(a, out.data(), n);
        SP::exp(a, out.data(), n);
        SP::log(a, out.data(), n);
        SP::log_ten(a, out.data(), n);
        SP::peak(a, &value, n);
        SP::max(a, &value, n);
        SP::min(a, &value, n);
        SP::minMax(a, &value, &other, n);
        SP::max_index(a, &value, &index, n);
        SP::min_index(a, &value, &index, n);
        SP::max_compare(a, b, out.data(), n);
        SP::min_compare(a, b, out.data(), n);
        SP::zero_crossings_index(a, 10, &index, &count, n);
        SP::rms(a, &value, n);
        SP::limit(a, 0.0f, 1.0f, out.data(), n);
        SP::booleanLimit(a, 0.0f, 1.0f, out.data(), n);
        SP::threshold(a, 0.0f, out.data(), n);
        SP::mod(a, b, out.data(), n);
        SP::mod(inD.data(), inD.data(), outD.data(), n);
        SP::interleaveStereo(a, b, work.data(), n / 2);
        SP::doubleToFloat(inD.data(), out.data(), n);
        SP::reverse(work.data(), n);
        SP::biquad(a, coefficients, out.data(), n, state);
        state->clearBadStateValue();
        state->clear();
        EXPECT_EQ(guard.count(), 0u);
        EXPECT_EQ(guard.releases(), 0u);
    }
    SP::biquad_destroyState(state);
}

QUARZEL_VECTOR_TARGETS(ArithmeticTest);

// The suite above is only meaningful if forcing a target really changes the kernels: a fused
// multiply-add (AVX2) keeps the product's low bits that a separate multiply and add lose.
TEST(VectorTargets, ForcingATargetReachesTheKernels)
{
    const auto targets = quarzel::test::vectorTargets();
    if (std::find(targets.begin(), targets.end(), HWY_AVX2) == targets.end()) GTEST_SKIP() << "no AVX2 here";
    const float x = 1.0f + std::ldexp(1.0f, -12);
    std::vector<float> a(16, x), c(16, -(1.0f + std::ldexp(1.0f, -11))), out(16);
    quarzel::test::forceVectorTargets(HWY_AVX2);
    SP::mul_add(a.data(), a.data(), c.data(), out.data(), 16);
    EXPECT_EQ(out[0], std::ldexp(1.0f, -24));
    quarzel::test::forceVectorTargets(HWY_SSE4);
    SP::mul_add(a.data(), a.data(), c.data(), out.data(), 16);
    EXPECT_EQ(out[0], 0.0f);
    quarzel::test::forceVectorTargets(0);
}

// AVX-512 kernels are not built; a CPU that has it must land on the AVX2 ones, not on an
// empty slot of the dispatch table.
TEST(VectorTargets, AnAvx512MachineRunsTheAvx2Kernels)
{
    const auto targets = quarzel::test::vectorTargets();
    if (std::find(targets.begin(), targets.end(), HWY_AVX2) == targets.end()) GTEST_SKIP() << "no AVX2 here";
    const float x = 1.0f + std::ldexp(1.0f, -12);
    std::vector<float> a(16, x), c(16, -(1.0f + std::ldexp(1.0f, -11))), out(16);
    quarzel::test::forceVectorTargets(HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_SSSE3 | HWY_SCALAR);
    SP::mul_add(a.data(), a.data(), c.data(), out.data(), 16);
    EXPECT_EQ(out[0], std::ldexp(1.0f, -24));
    quarzel::test::forceVectorTargets(0);
}

TEST(SignalProcessingInit, SeedsTheCLibraryGeneratorWithTheTime)
{
    // Retry if the clock ticks over between seeding and checking.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const std::time_t before = std::time(nullptr);
        SP::init();
        const int first = std::rand();
        const int second = std::rand();
        const std::time_t after = std::time(nullptr);
        if (before != after) continue;
        std::srand(static_cast<unsigned>(before));
        EXPECT_EQ(std::rand(), first);
        EXPECT_EQ(std::rand(), second);
        return;
    }
    FAIL() << "clock kept ticking";
}
