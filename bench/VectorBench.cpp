// Vector maths against the plain loops they replace. Each family runs at the engine's typical
// chunk (64), a mid-size block (512) and the full work buffer (4096). The plain loops are
// compiled like any other code of ours (the compiler may vectorise the simple ones with SSE2).

#include "Math/RunningSum.h"
#include "Math/SignalProcessing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace SP = SignalProcessing;

namespace
{
// Length of each array in Buffers. Neither run nor the loops check n, so no size registered in
// QUARZEL_SIZES may exceed it.
constexpr unsigned long maxFrames = 4096;

struct Buffers
{
    std::vector<float> a, b, c, out;

    // The fixed default seed gives both variants of a pair the same numbers, since each builds its
    // own Buffers from the same range.
    Buffers(float low, float high, unsigned seed = 1) : a(maxFrames), b(maxFrames), c(maxFrames), out(maxFrames)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(low, high);
        for (unsigned long i = 0; i < maxFrames; ++i)
        {
            a[i] = uniform(random);
            b[i] = uniform(random);
            c[i] = uniform(random);
        }
    }
};

// Times fn over the first n entries. The lambda's own type is the template parameter, so the call
// can be inlined and adds little to the small sizes.
template <class Fn>
void run(benchmark::State& state, Buffers& buffers, Fn fn)
{
    const auto n = static_cast<unsigned long>(state.range(0));
    for (auto _ : state)
    {
        fn(buffers, n);
        // Together these two calls make the compiler treat the contents of out as read after each
        // pass; without them it could drop work whose results nobody uses.
        benchmark::DoNotOptimize(buffers.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// ---- Plain loops ------------------------------------------------------------------------

__attribute__((noinline)) void plainAdd(const float* a, const float* b, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = a[i] + b[i];
}

__attribute__((noinline)) void plainMulAdd(const float* a, const float* b, const float* c, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = a[i] * b[i] + c[i];
}

__attribute__((noinline)) void plainMulScalar(const float* a, float s, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = a[i] * s;
}

__attribute__((noinline)) void plainClip(const float* a, float low, float high, float* out, unsigned long n)
{
    // A NaN fails both comparisons and is copied through unchanged. With bounds -1 and 1, -1.6
    // becomes -1 and 0.3 stays as it is.
    for (unsigned long i = 0; i < n; ++i) out[i] = a[i] < low ? low : (a[i] > high ? high : a[i]);
}

__attribute__((noinline)) void plainFrac(float* a, unsigned long n)
{
    // Truncation goes towards zero, so the sign survives: 2.25 gives 0.25 and -2.25 gives -0.25,
    // not the 0.75 that floor would give.
    for (unsigned long i = 0; i < n; ++i) a[i] = a[i] - std::trunc(a[i]);
}

// Linear interpolation, with positions held at both ends of the table. length must be at least 1,
// because length - 1 is unsigned and would wrap.
__attribute__((noinline)) void plainTableRead(const float* positions, const float* table, unsigned long length,
                                              float* out, unsigned long n)
{
    const float last = static_cast<float>(length - 1);
    for (unsigned long i = 0; i < n; ++i)
    {
        const float p = positions[i];
        if (p >= last)
            out[i] = table[length - 1];
        else if (p > 0.0f)
        {
            // p lies strictly between 0 and last here, so q is at most length - 2 and table[q + 1]
            // exists. A position of 2.25 gives table[2] plus a quarter of the step to table[3].
            const auto q = static_cast<unsigned long>(p);
            out[i] = table[q] + (p - static_cast<float>(q)) * (table[q + 1] - table[q]);
        }
        else
            out[i] = table[0];
    }
}

template <float (*fn)(float)>
__attribute__((noinline)) void plainUnary(const float* a, float* out, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = fn(a[i]);
}

__attribute__((noinline)) void plainPow(float* out, const float* exponents, const float* bases, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = std::pow(bases[i], exponents[i]);
}

__attribute__((noinline)) void plainPowScalar(float* out, float s, const float* bases, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) out[i] = std::pow(bases[i], s);
}

// Exclusive sum: out[i] is start plus the inputs before i, so a[n - 1] is not read. Start 10 with
// inputs 1, 2, 3 gives 10, 11, 13. n must be at least 1, as out[0] is written unconditionally.
// Each step needs the previous result, which fixes the order of rounding.
__attribute__((noinline)) void plainRunningSum(float start, const float* a, float* out, unsigned long n)
{
    out[0] = start;
    for (unsigned long i = 0; i + 1 < n; ++i) out[i + 1] = out[i] + a[i];
}

// Direct form I: k holds three feed-forward gains, then two feedback gains, which are subtracted.
// z carries the last two inputs and the last two outputs from one call to the next, the newer
// first in each pair.
__attribute__((noinline)) void plainBiquad(const float* in, const float* k, float* out, unsigned long n, float* z)
{
    float x1 = z[0], x2 = z[1], y1 = z[2], y2 = z[3];
    for (unsigned long i = 0; i < n; ++i)
    {
        const float x = in[i];
        const float y = k[0] * x + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
        // The older value has to move first; assigning x1 before x2 would lose a sample of
        // history.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    z[0] = x1;
    z[1] = x2;
    z[2] = y1;
    z[3] = y2;
}

// std::sin and its siblings are overloaded, so plain functions with one exact signature serve as
// template arguments for plainUnary.
float cSin(float x) { return std::sin(x); }
float cCos(float x) { return std::cos(x); }
float cTanh(float x) { return std::tanh(x); }
float cExp(float x) { return std::exp(x); }
float cLog(float x) { return std::log(x); }

// In the order plainBiquad reads k. The gain for a constant input is 0.0184 / (1 - 1.7990 +
// 0.8175), about 0.995, and the poles have a radius of about 0.90, so the output stays bounded
// over repeated passes.
const float lowPass[5] = {0.0046f, 0.0092f, 0.0046f, -1.7990f, 0.8175f};

// ---- Element-wise arithmetic -----------------------------------------------------------------

void BM_Add_Vector(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { SP::add(x.a.data(), x.b.data(), x.out.data(), n); });
}
void BM_Add_Plain(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { plainAdd(x.a.data(), x.b.data(), x.out.data(), n); });
}
void BM_MulAdd_Vector(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { SP::mul_add(x.a.data(), x.b.data(), x.c.data(), x.out.data(), n); });
}
void BM_MulAdd_Plain(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { plainMulAdd(x.a.data(), x.b.data(), x.c.data(), x.out.data(), n); });
}
void BM_MulScalar_Vector(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { SP::mul_s(x.a.data(), 0.7f, x.out.data(), n); });
}
void BM_MulScalar_Plain(benchmark::State& s)
{
    Buffers b(-1, 1);
    run(s, b, [](Buffers& x, unsigned long n) { plainMulScalar(x.a.data(), 0.7f, x.out.data(), n); });
}
void BM_Clip_Vector(benchmark::State& s)
{
    // Twice the clip range, so about a quarter of the samples hit each bound and half pass
    // through.
    Buffers b(-2, 2);
    run(s, b, [](Buffers& x, unsigned long n) { SP::clip(x.a.data(), -1.0f, 1.0f, x.out.data(), n); });
}
void BM_Clip_Plain(benchmark::State& s)
{
    Buffers b(-2, 2);
    run(s, b, [](Buffers& x, unsigned long n) { plainClip(x.a.data(), -1.0f, 1.0f, x.out.data(), n); });
}
// frac works in place; the input is refreshed from b each time so the data stays the same.
void BM_Frac_Vector(benchmark::State& s)
{
    Buffers b(-4, 4);
    run(s, b, [](Buffers& x, unsigned long n) {
        // The copy is timed in both variants, so the ratio between them understates the difference
        // between the two frac routines.
        std::copy_n(x.b.data(), n, x.out.data());
        SP::frac(x.out.data(), n);
    });
}
void BM_Frac_Plain(benchmark::State& s)
{
    Buffers b(-4, 4);
    run(s, b, [](Buffers& x, unsigned long n) {
        std::copy_n(x.b.data(), n, x.out.data());
        plainFrac(x.out.data(), n);
    });
}

// ---- Table read: the oscillator's 752,640-entry wavetable ------------------------------------

struct TableBuffers : Buffers
{
    std::vector<float> table;
    // The positions overshoot the table by 5 below and about 10 above, so clamped reads are
    // possible but rare. The table takes about 3 MB and is read at random places, which makes
    // cache misses part of the measured cost.
    TableBuffers() : Buffers(-5.0f, 752650.0f, 3), table(752640)
    {
        for (size_t i = 0; i < table.size(); ++i) table[i] = std::sin(static_cast<float>(i) * 0.006f);
    }
};

void BM_TableRead_Vector(benchmark::State& s)
{
    TableBuffers b;
    // run passes the base type, which has no table, so the lambda captures b as well; x and b are
    // the same object.
    run(s, b, [&b](Buffers& x, unsigned long n) {
        SP::tableRead(x.a.data(), b.table.data(), b.table.size(), x.out.data(), n);
    });
}
void BM_TableRead_Plain(benchmark::State& s)
{
    TableBuffers b;
    run(s, b, [&b](Buffers& x, unsigned long n) {
        plainTableRead(x.a.data(), b.table.data(), b.table.size(), x.out.data(), n);
    });
}

// The oscillator's pattern: positions within a few neighbouring 1024-entry sub-tables, so the
// table stays in cache and the cost is the read itself.
struct HotTableBuffers : TableBuffers
{
    HotTableBuffers()
    {
        std::mt19937 random(4);
        std::uniform_real_distribution<float> phase(0.0f, 1.0f);
        std::uniform_int_distribution<int> subTable(94, 106);
        // Replaces the base's positions in a. The 13 sub-tables from 94 to 106 span positions
        // 96257 to 109569, about 52 KiB of floats and well inside the table, so no read is
        // clamped.
        for (unsigned long i = 0; i < maxFrames; ++i)
            a[i] = 1024.0f * static_cast<float>(subTable(random)) + 1.0f + 1024.0f * phase(random);
    }
};

void BM_TableReadHot_Vector(benchmark::State& s)
{
    HotTableBuffers b;
    run(s, b, [&b](Buffers& x, unsigned long n) {
        SP::tableRead(x.a.data(), b.table.data(), b.table.size(), x.out.data(), n);
    });
}
void BM_TableReadHot_Plain(benchmark::State& s)
{
    HotTableBuffers b;
    run(s, b, [&b](Buffers& x, unsigned long n) {
        plainTableRead(x.a.data(), b.table.data(), b.table.size(), x.out.data(), n);
    });
}

// ---- Running sum: the phasor's integration of a frequency with vibrato ----------------------

struct VibratoBuffers : Buffers
{
    VibratoBuffers() : Buffers(0.0f, 1.0f)
    {
        // Swings one semitone either way around 220, between about 207.7 and 233.1, repeating
        // every 512 entries. Dividing by 12 turns semitones into octaves for the power of two.
        for (unsigned long i = 0; i < maxFrames; ++i)
            a[i] = 220.0f * std::pow(2.0f, std::sin(6.2831853f * static_cast<float>(i) / 512.0f) / 12.0f);
    }
};

void BM_RunningSum_Vector(benchmark::State& s)
{
    VibratoBuffers b;
    run(s, b, [](Buffers& x, unsigned long n) { RunningSum::accumulate(12345.0f, x.a.data(), x.out.data(), n); });
}
void BM_RunningSum_Plain(benchmark::State& s)
{
    VibratoBuffers b;
    run(s, b, [](Buffers& x, unsigned long n) { plainRunningSum(12345.0f, x.a.data(), x.out.data(), n); });
}

// ---- Transcendental functions ------------------------------------------------------------

#define QUARZEL_UNARY_BENCH(Name, vectorFn, plainFn, low, high)                                      \
    void BM_##Name##_Vector(benchmark::State& s)                                                     \
    {                                                                                                \
        Buffers b(low, high);                                                                        \
        run(s, b, [](Buffers& x, unsigned long n) { vectorFn(x.a.data(), x.out.data(), n); });       \
    }                                                                                                \
    void BM_##Name##_Plain(benchmark::State& s)                                                      \
    {                                                                                                \
        Buffers b(low, high);                                                                        \
        run(s, b, [](Buffers& x, unsigned long n) { plainUnary<plainFn>(x.a.data(), x.out.data(), n); }); \
    }

// The ranges keep the results finite: exp stays between about 0.00005 and 22026, and log gets
// positive inputs only.
QUARZEL_UNARY_BENCH(Exp, SP::exp, cExp, -10.0f, 10.0f)
QUARZEL_UNARY_BENCH(Sin, SP::sin, cSin, -10.0f, 10.0f)
QUARZEL_UNARY_BENCH(Cos, SP::cos, cCos, -10.0f, 10.0f)
QUARZEL_UNARY_BENCH(Tanh, SP::tanh, cTanh, -3.0f, 3.0f)
QUARZEL_UNARY_BENCH(Log, SP::log, cLog, 0.001f, 1000.0f)

void BM_Pow_Vector(benchmark::State& s)
{
    // Bases and exponents share this range. Positive bases keep pow real for fractional exponents,
    // and the results lie between 0.001 and 27.
    Buffers b(0.1f, 3.0f);
    run(s, b, [](Buffers& x, unsigned long n) { SP::pow(x.out.data(), x.b.data(), x.a.data(), n); });
}
void BM_Pow_Plain(benchmark::State& s)
{
    Buffers b(0.1f, 3.0f);
    run(s, b, [](Buffers& x, unsigned long n) { plainPow(x.out.data(), x.b.data(), x.a.data(), n); });
}

void BM_PowScalar_Vector(benchmark::State& s)
{
    Buffers b(0.1f, 3.0f);
    run(s, b, [](Buffers& x, unsigned long n) { SP::pow_s(x.out.data(), 1.7f, x.a.data(), n); });
}
void BM_PowScalar_Plain(benchmark::State& s)
{
    Buffers b(0.1f, 3.0f);
    run(s, b, [](Buffers& x, unsigned long n) { plainPowScalar(x.out.data(), 1.7f, x.a.data(), n); });
}

// ---- Biquad ------------------------------------------------------------------------------

void BM_Biquad_Vector(benchmark::State& s)
{
    Buffers b(-1, 1);
    // Created once before the timed loop and destroyed after it, so allocation is not measured;
    // the same state serves every pass, as z does in the plain variant.
    BiquadState* state = SP::biquad_createState();
    run(s, b, [state](Buffers& x, unsigned long n) { SP::biquad(x.a.data(), lowPass, x.out.data(), n, state); });
    SP::biquad_destroyState(state);
}
void BM_Biquad_Plain(benchmark::State& s)
{
    Buffers b(-1, 1);
    float z[4] = {};
    run(s, b, [&z](Buffers& x, unsigned long n) { plainBiquad(x.a.data(), lowPass, x.out.data(), n, z); });
}
}  // namespace

#define QUARZEL_SIZES Arg(64)->Arg(512)->Arg(4096)
// Name must match both a _Plain and a _Vector function. The last line has no semicolon because
// each use supplies it.
#define QUARZEL_PAIR(Name)                      \
    BENCHMARK(BM_##Name##_Plain)->QUARZEL_SIZES; \
    BENCHMARK(BM_##Name##_Vector)->QUARZEL_SIZES

QUARZEL_PAIR(Add);
QUARZEL_PAIR(MulAdd);
QUARZEL_PAIR(MulScalar);
QUARZEL_PAIR(Clip);
QUARZEL_PAIR(Frac);
QUARZEL_PAIR(TableRead);
QUARZEL_PAIR(TableReadHot);
QUARZEL_PAIR(RunningSum);
QUARZEL_PAIR(Exp);
QUARZEL_PAIR(Sin);
QUARZEL_PAIR(Cos);
QUARZEL_PAIR(Tanh);
QUARZEL_PAIR(Log);
QUARZEL_PAIR(Pow);
QUARZEL_PAIR(PowScalar);
QUARZEL_PAIR(Biquad);
