#include "Math/SignalProcessing.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <random>

namespace SP = SignalProcessing;
using quarzel::test::denormal;
using quarzel::test::inf;
using quarzel::test::qnan;
using quarzel::test::testLengths;
using quarzel::test::ulpError;

namespace
{
// Error bounds against the exact result: the vector library's documented bounds (3.5 ulp for its
// fast sine and cosine, 4 ulp for the logarithm); everything else, and the plain fallback
// (the C library in double precision), within 1 ulp.
constexpr double maxUlps = 1.0;
// pow is a single-precision kernel of our own, bounded at 2 ulp (its plain fallback, the C
// library in double precision, stays within 1): the worst measured over 10^7 inputs per range is
// 1.1 ulp for |e| <= 20 and 1.4 for |e| <= 100 with fused multiply-add (AVX2), 1.35 and 1.75
// without (SSE4, SSSE3).
constexpr double powUlps = 2.0;

struct UnaryCase
{
    const char* name;
    std::function<void(const float*, float*, unsigned long)> run;
    double (*reference)(double);
    std::vector<float> special;  // edge values for this function
    float low, high;             // range of the random grid
    double ulps = maxUlps;
};

std::vector<UnaryCase> unaryCases()
{
    const float dn = denormal(1.0f);
    const std::vector<float> common{0.0f, -0.0f, dn, -dn, FLT_MIN, 1e-30f, -1e-7f, 0.5f, 1.0f, -1.0f, inf, -inf, qnan};
    auto with = [&](std::vector<float> extra) {
        extra.insert(extra.end(), common.begin(), common.end());
        return extra;
    };
    return {
        {"sin", SP::sin, [](double x) { return std::sin(x); },
         with({3.14159265f, -1.5707964f, 100.0f, 1e4f, 39000.0f, 1e6f, 1e20f, -1e30f, FLT_MAX, -FLT_MAX}), -10.0f, 10.0f, 3.5},
        {"cos", SP::cos, [](double x) { return std::cos(x); },
         with({3.14159265f, 1.5707964f, -100.0f, 1e4f, 39000.0f, 1e6f, 1e20f, -1e30f, FLT_MAX, -FLT_MAX}), -10.0f, 10.0f, 3.5},
        {"tanh", SP::tanh, [](double x) { return std::tanh(x); },
         with({0.001f, -0.3f, 2.0f, -5.0f, 9.0f, 20.0f, -50.0f, 1e30f, -FLT_MAX}), -6.0f, 6.0f},
        {"atan", SP::atan, [](double x) { return std::atan(x); },
         with({2.0f, -3.0f, 1e3f, -1e7f, 1e30f, FLT_MAX, -FLT_MAX}), -20.0f, 20.0f},
        {"exp", SP::exp, [](double x) { return std::exp(x); },
         with({-87.0f, -87.5f, -100.0f, -103.0f, -104.0f, -150.0f, -1e30f, 88.0f, 88.72f, 88.73f, 89.0f, 1e30f, FLT_MAX}),
         -20.0f, 20.0f},
        {"log", SP::log, [](double x) { return std::log(x); },
         with({2.718281828f, 1e-38f, 1e38f, FLT_MAX, 1.0000001f, 0.9999999f, -5.0f, -FLT_MAX}), 0.0001f, 1000.0f, 4.0},
        {"log_ten", SP::log_ten, [](double x) { return std::log10(x); },
         with({10.0f, 1000.0f, 1e-38f, 1e38f, FLT_MAX, 1.0000001f, 0.9999999f, -5.0f, -FLT_MAX}), 0.0001f, 1000.0f},
    };
}

// Edge values first, then a random grid over the function's everyday range, 4096 in all.
std::vector<float> inputsFor(const std::vector<float>& special, float low, float high, bool logarithmic)
{
    std::vector<float> in = special;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(logarithmic ? std::log(low) : low, logarithmic ? std::log(high) : high);
    while (in.size() < 4096) in.push_back(logarithmic ? std::exp(uniform(random)) : uniform(random));
    return in;
}

class TranscendentalTest : public quarzel::test::VectorTargetTest
{
};
}  // namespace

TEST_P(TranscendentalTest, UnaryFunctionsWithinTheirUlpBounds)
{
    for (const auto& f : unaryCases())
    {
        const bool logarithmic = f.low > 0.0f;
        const auto in = inputsFor(f.special, f.low, f.high, logarithmic);
        for (const unsigned long n : testLengths())
        {
            SCOPED_TRACE(std::string(f.name) + " n=" + std::to_string(n));
            std::vector<float> out(n + 1, -99.0f);
            f.run(in.data(), out.data(), n);
            double worst = 0.0;
            for (unsigned long i = 0; i < n; ++i)
            {
                const double error = ulpError(out[i], f.reference(in[i]));
                EXPECT_LE(error, f.ulps) << f.name << "(" << in[i] << ") gave " << out[i] << ", want "
                                          << f.reference(in[i]);
                worst = std::max(worst, error);
            }
            EXPECT_EQ(out[n], -99.0f) << "wrote past n";
            if (n == 4096) RecordProperty(std::string(f.name) + "_max_ulp", std::to_string(worst));

            std::vector<float> inPlace(in.begin(), in.begin() + static_cast<long>(n));
            f.run(inPlace.data(), inPlace.data(), n);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_TRUE(quarzel::test::sameFloat(inPlace[i], out[i])) << "in place, " << f.name << "(" << in[i] << ")";
        }
    }
}

TEST_P(TranscendentalTest, PowerFollowsCRules)
{
    // {base, exponent}: signs, zeros, infinities, NaN and integer exponents of negative bases.
    std::vector<std::pair<float, float>> cases{
        {2.0f, 3.0f},    {-2.0f, 3.0f},  {-2.0f, 2.0f},   {-8.0f, 1.0f / 3.0f}, {4.0f, 0.5f},      {9.0f, -0.5f},
        {0.0f, 3.0f},    {-0.0f, 3.0f},  {-0.0f, 2.0f},   {0.0f, -1.0f},        {-0.0f, -1.0f},    {-0.0f, -2.0f},
        {0.0f, 0.0f},    {qnan, 0.0f},   {qnan, -0.0f},   {1.0f, qnan},         {1.0f, inf},       {-1.0f, inf},
        {-1.0f, -inf},   {2.0f, inf},    {0.5f, inf},     {2.0f, -inf},         {0.5f, -inf},      {inf, 2.0f},
        {inf, -2.0f},    {-inf, 3.0f},   {-inf, 2.0f},    {-inf, -3.0f},        {-inf, -2.0f},     {qnan, 2.0f},
        {2.0f, qnan},    {2.0f, 128.0f}, {2.0f, -149.0f}, {2.0f, -150.0f},      {10.0f, 38.0f},    {10.0f, -45.0f},
        {1.0001f, 1e5f}, {0.999f, -1e5f}, {FLT_MAX, 0.5f}, {denormal(1.0f), 0.5f}, {denormal(1.0f), -1.0f},
        {-3.0f, 21.0f},  {-1.5f, -7.0f}, {1e-40f, 0.25f}, {1e-40f, -0.9f},      {-1e-40f, 3.0f},   {1e-45f, 1.5f},
        {3e-39f, -1.0f}, {1e-40f, 2.0f},
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<float> logBase(std::log(1e-6f), std::log(1e6f)), exponent(-6.0f, 6.0f);
    std::uniform_int_distribution<int> integer(-12, 12);
    while (cases.size() < 2000)
    {
        cases.emplace_back(std::exp(logBase(random)), exponent(random));
        cases.emplace_back(-std::exp(logBase(random) * 0.25f), static_cast<float>(integer(random)));
    }
    const unsigned long n = cases.size();
    std::vector<float> bases(n), exponents(n), out(n);
    for (unsigned long i = 0; i < n; ++i) std::tie(bases[i], exponents[i]) = cases[i];

    for (const unsigned long length : {n, 13ul, 1ul})
    {
        SCOPED_TRACE(length);
        SP::pow(out.data(), exponents.data(), bases.data(), length);
        for (unsigned long i = 0; i < length; ++i)
        {
            const double want = std::pow(static_cast<double>(bases[i]), static_cast<double>(exponents[i]));
            EXPECT_LE(ulpError(out[i], want), powUlps)
                << "pow(" << bases[i] << ", " << exponents[i] << ") gave " << out[i] << ", want " << want;
        }
    }

    // The output comes first and the exponent second: pow(out, e, b) gives b to the power e.
    const std::vector<float> e{2.0f, 0.5f, -1.0f}, b{3.0f, 16.0f, 4.0f};
    std::vector<float> small(3);
    SP::pow(small.data(), e.data(), b.data(), 3);
    EXPECT_EQ(small, (std::vector<float>{9.0f, 4.0f, 0.25f}));

    // In place over the bases.
    std::vector<float> inPlace = bases;
    SP::pow(inPlace.data(), exponents.data(), inPlace.data(), n);
    SP::pow(out.data(), exponents.data(), bases.data(), n);
    for (unsigned long i = 0; i < n; ++i) ASSERT_TRUE(quarzel::test::sameFloat(inPlace[i], out[i])) << i;
}

TEST_P(TranscendentalTest, PowerWithScalarExponent)
{
    std::vector<float> bases{0.0f, -0.0f, 1.0f, 2.0f, -2.0f, 0.25f, 1e-20f, 3e10f, inf, -inf, qnan, denormal(1.0f)};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(0.0f, 50.0f);
    while (bases.size() < 1000) bases.push_back(uniform(random));
    for (const float s : {2.0f, 3.0f, 0.5f, -1.0f, 0.0f, 1.0f / 3.0f, -2.5f, 10.0f, inf, qnan})
    {
        for (const unsigned long n : testLengths())
        {
            if (n > bases.size()) continue;
            SCOPED_TRACE("s=" + std::to_string(s) + " n=" + std::to_string(n));
            std::vector<float> out(n + 1, -99.0f);
            SP::pow_s(out.data(), s, bases.data(), n);
            for (unsigned long i = 0; i < n; ++i)
            {
                const double want = std::pow(static_cast<double>(bases[i]), static_cast<double>(s));
                EXPECT_LE(ulpError(out[i], want), powUlps) << bases[i] << " ^ " << s << " gave " << out[i];
            }
            EXPECT_EQ(out[n], -99.0f);
        }
    }
    std::vector<float> out(2);
    const float b[2] = {3.0f, 5.0f};
    SP::pow_s(out.data(), 2.0f, b, 2);  // the exponent is the scalar
    EXPECT_EQ(out, (std::vector<float>{9.0f, 25.0f}));
}

TEST_P(TranscendentalTest, PowerWithinItsBoundOverTheEngineRange)
{
    // Bases 0 to 1e6 (spread evenly and by magnitude), exponents -20 to 20 and, more thinly,
    // to +-100; results from the smallest subnormal to overflow.
    struct Range
    {
        const char* name;
        float lowBase, highBase;
        bool logarithmic;
        float highExponent;
    };
    const Range ranges[] = {
        {"by magnitude", 1e-6f, 1e6f, true, 20.0f},
        {"even", 0.0f, 1e6f, false, 20.0f},
        {"near one", 0.5f, 2.0f, false, 20.0f},
        {"large exponents", 0.7f, 1.42f, false, 100.0f},
        {"subnormal bases", 1e-45f, 1e-37f, true, 4.0f},
    };
    for (const Range& r : ranges)
    {
        SCOPED_TRACE(r.name);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> base(r.logarithmic ? std::log(r.lowBase) : r.lowBase,
                                                   r.logarithmic ? std::log(r.highBase) : r.highBase);
        std::uniform_real_distribution<float> exponent(-r.highExponent, r.highExponent);
        const unsigned long n = 4096;
        std::vector<float> b(n), e(n), out(n);
        for (unsigned long i = 0; i < n; ++i)
        {
            b[i] = r.logarithmic ? std::exp(base(random)) : base(random);
            e[i] = exponent(random);
        }
        SP::pow(out.data(), e.data(), b.data(), n);
        double worst = 0.0;
        for (unsigned long i = 0; i < n; ++i)
        {
            const double want = std::pow(static_cast<double>(b[i]), static_cast<double>(e[i]));
            const double error = ulpError(out[i], want);
            EXPECT_LE(error, powUlps) << "pow(" << b[i] << ", " << e[i] << ") gave " << out[i] << ", want " << want;
            worst = std::max(worst, error);
        }
        RecordProperty(std::string("pow_max_ulp_") + r.name, std::to_string(worst));
    }
}

TEST_P(TranscendentalTest, PowerStaysFiniteWhereTheExactResultIsFinite)
{
    // Inputs whose exact result lies just under the largest float's rounding boundary, which a
    // plain 2^n scaling of the rounded 2^y turned into infinity; then exponents within a few ulp
    // of the one that lands exactly on 2^128 (overflow) or 2^-149 (the smallest subnormal) for
    // bases from 84.5 to 1e6 and their reciprocals (exponents up to about 23 in magnitude).
    std::vector<float> b{92677.2422f, 8.32424557e-05f, 309.707886f, 286.765747f, 2842.17627f, 163.018539f, 0.0101788053f};
    std::vector<float> e{7.75760984f, -9.44487667f, 15.4687185f, 15.6791096f, 11.1568422f, 17.4175911f, -19.3403492f};
    std::mt19937 random(23);
    std::uniform_real_distribution<float> logBase(std::log(84.5f), std::log(1e6f));
    for (int i = 0; i < 1000; ++i)
    {
        float x = std::exp(logBase(random));
        if (i % 2 == 1) x = 1.0f / x;
        for (const double target : {128.0, -149.0})
        {
            float exponent = static_cast<float>(target / std::log2(static_cast<double>(x)));
            for (int k = 0; k < 3; ++k) exponent = std::nextafter(exponent, -HUGE_VALF);
            for (int k = 0; k < 7; ++k, exponent = std::nextafter(exponent, HUGE_VALF))
            {
                b.push_back(x);
                e.push_back(exponent);
            }
        }
    }
    std::vector<float> out(b.size());
    SP::pow(out.data(), e.data(), b.data(), b.size());
    for (size_t i = 0; i < b.size(); ++i)
    {
        const double want = std::pow(static_cast<double>(b[i]), static_cast<double>(e[i]));
        if (std::isinf(static_cast<float>(want)))
            continue;  // a result in the last half ulp below 2^128 may come out as the largest float
        ASSERT_TRUE(std::isfinite(out[i])) << "pow(" << b[i] << ", " << e[i] << ") gave " << out[i] << ", want " << want;
        EXPECT_LE(ulpError(out[i], want), powUlps) << "pow(" << b[i] << ", " << e[i] << ") gave " << out[i];
    }
}

// A tail is computed as a whole vector padded with zeros (the vector library's fast sine and
// cosine take one path for all lanes, so a lane's result can depend on its neighbours), in
// place or not, and the memory after it is left alone.
TEST_P(TranscendentalTest, TailsAreZeroPaddedVectors)
{
    for (const UnaryCase& c : unaryCases())
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> in = inputsFor(c.special, c.low, c.high, c.low > 0.0f);
        for (unsigned long start = 0; start < 24; ++start)
            for (unsigned long n = 1; n <= 17; ++n)
            {
                // Eight lanes cover every target's vector width, so padding to eight pads each tail.
                const unsigned long padded = (n + 7) / 8 * 8;
                std::vector<float> reference(padded, 0.0f);
                std::copy(in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(start + n), reference.begin());
                c.run(reference.data(), reference.data(), padded);

                std::vector<float> out(n + 1, -7.0f);
                c.run(in.data() + start, out.data(), n);
                std::vector<float> inPlace(in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(start + n + 1));
                c.run(inPlace.data(), inPlace.data(), n);
                for (unsigned long i = 0; i < n; ++i)
                {
                    ASSERT_TRUE(quarzel::test::sameFloat(out[i], reference[i])) << "start " << start << ", n " << n << ", i " << i;
                    ASSERT_TRUE(quarzel::test::sameFloat(inPlace[i], reference[i])) << "start " << start << ", n " << n;
                }
                ASSERT_EQ(out[n], -7.0f);
                ASSERT_TRUE(quarzel::test::sameFloat(inPlace[n], in[start + n]));
            }
    }
}

QUARZEL_VECTOR_TARGETS(TranscendentalTest);
