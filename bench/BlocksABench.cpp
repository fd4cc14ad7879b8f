// Speed of the process-block basics: biquad filter, phasor, waveshaper, gain, phase curver.
// The "per_sample" counter is the time per processed sample.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ProcessBlock/Filters/BiquadFilter.h"
#include "ProcessBlock/Mix/Gain.h"
#include "ProcessBlock/Oscillators/PhaseCurver.h"
#include "ProcessBlock/Oscillators/Phasor.h"
#include "ProcessBlock/ScopedFlushDenormals.h"
#include "ProcessBlock/Waveshaper/Waveshaper.h"

namespace
{
// The fixed seed makes repeated runs of one build process the same samples, so timings differ by
// the code and not by the signal.
std::vector<float> noise(unsigned long n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> out(n);
    for (auto& v : out)
        v = d(rng);
    return out;
}

// Call it after the timed loop, when the iteration count is final. kIsRate divides the sample
// count by the elapsed time and kInvert turns the result over, giving seconds per sample: 1000
// iterations of 4096 samples in 4.096 ms come out as 1 ns.
void perSample(benchmark::State& state, unsigned long n)
{
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Cutoff and resonance as buffers, the way the filter stage drives it: the cutoff moves, so the
// coefficients are recomputed for every 64-sample chunk.
void BM_BiquadBufferedCutoff(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const unsigned long n = static_cast<unsigned long>(state.range(1));
    // Has to stay in scope until the loop ends, because the setting holds only for the lifetime of
    // this object. Arithmetic on denormals can be far slower and would distort the timing.
    ScopedFlushDenormals noDenormals;
    BiquadFilter filter(BiquadFilterType::lowPass, sections, sections);
    filter.init(1, 48000.0);
    const auto input = noise(n);
    std::vector<float> buffer(n), frequency(n), q(n, 6.0f);
    float start = 500.0f;
    for (auto _ : state)
    {
        // The cutoff climbs 1 Hz per sample, so a 4096-sample block starting at 500 ends at 4595.
        // This fill and the copy below are inside the timed loop and count towards the result.
        for (unsigned long i = 0; i < n; ++i)
            frequency[i] = start + float(i);
        // Shifts the ramp so that consecutive calls do not repeat the same cutoffs. The start
        // reaches at most 8011 (500 + 203 * 37) before it returns to 500, so the highest cutoff is
        // 12106 Hz, well below half the sample rate.
        start = start > 8000.0f ? 500.0f : start + 37.0f;
        // The filter works in place; without a fresh copy each call would filter the output of the
        // one before.
        std::copy(input.begin(), input.end(), buffer.begin());
        filter.process(buffer.data(), n, 0, frequency.data(), q.data(), nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
// Six runs: one and two sections, each at three block lengths. The first list is range(0), the
// second range(1).
BENCHMARK(BM_BiquadBufferedCutoff)->ArgsProduct({ { 1, 2 }, { 64, 512, 4096 } });

// Steady settings: the coefficients are computed once, only the sections run.
void BM_BiquadSteady(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const unsigned long n = 4096;
    ScopedFlushDenormals noDenormals;
    BiquadFilter filter(BiquadFilterType::lowPass, sections, sections);
    filter.init(1, 48000.0);
    const auto input = noise(n);
    std::vector<float> buffer(n);
    // Plain values instead of buffers, left untouched between calls, are what keeps the settings
    // steady here.
    BiquadFilterParameters p;
    p.frequency = 2000.0f;
    p.q = 6.0f;
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), buffer.begin());
        filter.process(buffer.data(), n, 0, p);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_BiquadSteady)->Arg(1)->Arg(2);

// The baseline for the buffered variant below: one frequency for the whole block and no
// modulation. At 440 Hz a cycle lasts about 109 samples, so even the shortest block covers more
// than half a cycle.
void BM_PhasorValue(benchmark::State& state)
{
    const unsigned long n = static_cast<unsigned long>(state.range(0));
    Phasor phasor;
    phasor.init(1, 48000.0);
    std::vector<float> phase(n);
    PhasorParameters p;
    p.frequency = 440.0f;
    for (auto _ : state)
    {
        phasor.process(phase.data(), n, 0, p);
        benchmark::DoNotOptimize(phase.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_PhasorValue)->Arg(64)->Arg(512)->Arg(4096);

// Per-sample frequency (vibrato, glide) plus an FM buffer, as the oscillators use it.
void BM_PhasorBufferWithPhaseModulation(benchmark::State& state)
{
    const unsigned long n = static_cast<unsigned long>(state.range(0));
    Phasor phasor;
    phasor.init(1, 48000.0);
    std::vector<float> phase(n), frequency(n), modulation = noise(n);
    // Swings between 430 and 450 Hz with a period of about 628 samples, so the frequency differs
    // from sample to sample in short blocks too.
    for (unsigned long i = 0; i < n; ++i)
        frequency[i] = 440.0f + 10.0f * std::sin(0.01f * float(i));
    // Phase modulation is passed as one pointer per channel. A single entry is enough because the
    // phasor is set up for one channel and only channel 0 is processed.
    float* perChannel[1] = { modulation.data() };
    PhasorParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.phaseModulation = perChannel;
    for (auto _ : state)
    {
        phasor.process(phase.data(), n, 0, p);
        benchmark::DoNotOptimize(phase.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_PhasorBufferWithPhaseModulation)->Arg(64)->Arg(512)->Arg(4096);

// One curve per run, amount as a buffer, DC filter on (the general distortion stage).
void BM_Waveshaper(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const unsigned long n = 4096;
    ScopedFlushDenormals noDenormals;
    Waveshaper shaper(true);
    shaper.init(1, 48000.0);
    shaper.algorithm = algorithm;
    shaper.positiveSigmoid = true;
    const auto input = noise(n);
    std::vector<float> buffer(n), amount(n);
    // The limiter gets a constant 6, the other algorithms a ramp from 0.3 to just under 0.5 (0.4
    // at sample 2048), so their amount changes with every sample.
    for (unsigned long i = 0; i < n; ++i)
        amount[i] = algorithm == Waveshaper::kneedLimiter ? 6.0f : 0.3f + 0.2f * float(i) / float(n);
    WaveshaperParameters p;
    p.amountBuffer = amount.data();
    p.useAmountBuffer = true;
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), buffer.begin());
        shaper.process(buffer.data(), n, 0, p);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
// DenseRange includes both ends, so this registers 13 runs, one per algorithm number. An algorithm
// numbered above 12 is measured only once the range is extended.
BENCHMARK(BM_Waveshaper)->DenseRange(0, 12);

// The phasor's own use: sigmoid bend of a phase, no DC filter.
void BM_WaveshaperSigmoidPhaseBend(benchmark::State& state)
{
    const unsigned long n = 4096;
    Waveshaper shaper(false);
    shaper.algorithm = Waveshaper::sigmoid;
    shaper.positiveSigmoid = true;
    std::vector<float> buffer(n), amount(n, 0.5f), phase(n);
    // A rising phase with 100 samples per cycle. It peaks at 0.99 and then restarts at 0, so it
    // stays below 1.
    for (unsigned long i = 0; i < n; ++i)
        phase[i] = float(i % 100) / 100.0f;
    WaveshaperParameters p;
    p.amountBuffer = amount.data();
    p.useAmountBuffer = true;
    for (auto _ : state)
    {
        // Restores the straight ramp; otherwise each call would bend a phase that is already bent.
        std::copy(phase.begin(), phase.end(), buffer.begin());
        shaper.process(buffer.data(), n, 0, p);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_WaveshaperSigmoidPhaseBend);

void BM_GainBuffer(benchmark::State& state)
{
    const unsigned long n = 4096;
    Gain gain;
    auto buffer = noise(n);
    // The buffer is not refilled between calls, so the gain accumulates. The tiny step keeps that
    // slow: 1000 calls lower the level by about 1 dB.
    std::vector<float> db(n, -0.001f);
    for (auto _ : state)
    {
        gain.process(buffer.data(), n, db.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_GainBuffer);

void BM_PhaseCurverVaryingWidth(benchmark::State& state)
{
    const unsigned long n = 4096;
    PhaseCurver curver;
    std::vector<float> phase(n), buffer(n), width(n);
    // The phase repeats every 100 samples while the width rises once across the block from 0.3 to
    // just under 0.7, passing 0.5 at sample 2048. Every sample therefore has its own width, and no
    // width can be reused for the next one.
    for (unsigned long i = 0; i < n; ++i)
    {
        phase[i] = float(i % 100) / 100.0f;
        width[i] = 0.3f + 0.4f * float(i) / float(n);
    }
    PhaseCurverParameters p;
    p.widthBuffer = width.data();
    p.useWidthBuffer = true;
    for (auto _ : state)
    {
        std::copy(phase.begin(), phase.end(), buffer.begin());
        curver.process(buffer.data(), n, p);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, n);
}
BENCHMARK(BM_PhaseCurverVaryingWidth);
}
