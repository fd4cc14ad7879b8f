// The full product kernel at 48 kHz: cost of one render call with a held note, reported as
// nanoseconds per sample and as percent of one core in real time.
//
//   core_percent: time spent / audio time rendered x 100
//   ns_per_sample: time spent per output frame

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "EnginePatches.h"
#include "KivoDSPKernel.h"
#include "KivoParameterList.h"
#include "ModulationDestinations.h"

namespace
{
using K = KivoParameterList;
constexpr double sampleRate = 48000.0;

struct Engine
{
    Engine() : kernel(createKivoDSPKernel()), left(4096, 0.0f), right(4096, 0.0f)
    {
        kernel->init(2, sampleRate);
        outputs[0] = left.data();
        outputs[1] = right.data();
        kernel->setBuffers(&outputs);
    }

    void set(unsigned long index, float value)
    {
        kernel->setParameter(index, value);
        Parameter* p = kernel->getParameters()->getDSPParameter(static_cast<int>(index));
        if (p != nullptr && !p->isStepped())
            p->init();
    }

    void midi(unsigned char status, unsigned char a, unsigned char b)
    {
        const unsigned char bytes[3] = {status, a, b};
        kernel->handleMIDIEvent(bytes, 3, 0, 0);
    }

    std::unique_ptr<KivoDSPKernel> kernel;
    std::vector<float> left;
    std::vector<float> right;
    BufferList outputs;
};

int position(const char* name)
{
    return enginepatches::destinationPosition(name);
}

// The values of the "Electricity" preset as our test library carries them (over the defaults).
void electricity(Engine& e)
{
    e.set(K::Volume, -3.0f);
    e.set(K::PitchBendRange, 2.0f);
    e.set(K::UnisonVoiceCount, 3.0f);
    e.set(K::UnisonDetune, 35.0f);
    e.set(K::UnisonTarget, 1.0f); // "Osc 1"
    e.set(K::ModWheelDestination1, static_cast<float>(position("FilterCutoff")));
    e.set(K::ModWheelAmount1, 50.0f);
    e.set(K::Osc1SquareGain, -90.0f);
    e.set(K::Osc1SawtoothGain, -6.0f);
    e.set(K::Osc1PulseWidth, 0.35f);
    e.set(K::Osc2Gain, -12.0f);
    e.set(K::Osc2Octave, 1.0f);
    e.set(K::FmDestination, 2.0f); // "Osc 2"
    e.set(K::FmAmount, 12.5f);
    e.set(K::AmpSustain, 0.85f);
    e.set(K::FilterCutoff, 826.52f);
    e.set(K::FilterResonance, 3.5f);
    e.set(K::LfoSyncRate, 7.0f); // "1bar"
    e.set(K::LfoDestination1, static_cast<float>(position("Pitch")));
    e.set(K::LfoAmount1, 4.0f);
}

// The shared worst case, with sources that move.
void worstCase(Engine& e)
{
    enginepatches::applyWorstCase(e);
    // Sources that move: wheel, pressure and slide on the note's channel.
    e.midi(0xB0, 1, 80);
    e.midi(0xD0, 90, 0);
    e.midi(0xB0, 74, 70);
}

void report(benchmark::State& state, unsigned long frames)
{
    const auto samples = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] =
        benchmark::Counter(samples / sampleRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Patch>
void renderHeldNote(benchmark::State& state, Patch patch, bool hold = true)
{
    const auto frames = static_cast<unsigned long>(state.range(0));
    Engine e;
    patch(e);
    if (hold)
        e.midi(0x90, 57, 100);
    // Past the attack and every parameter hand-over.
    for (int i = 0; i < 100; ++i)
        e.kernel->process(frames, 0, 0);

    for (auto _ : state)
    {
        e.kernel->process(frames, 0, 0);
        benchmark::DoNotOptimize(e.left.data());
        benchmark::ClobberMemory();
    }
    report(state, frames);
}

void BM_DefaultPatch(benchmark::State& state)
{
    renderHeldNote(state, [](Engine&) {});
}

void BM_Electricity(benchmark::State& state)
{
    renderHeldNote(state, electricity);
}

void BM_WorstCase(benchmark::State& state)
{
    renderHeldNote(state, worstCase);
}

// A silent instrument: no note, the voice idle (LFO and meters still run).
void BM_Idle(benchmark::State& state)
{
    renderHeldNote(state, [](Engine&) {}, false);
}

// The slowest of 10,000 render calls of 64 frames, as percent of the call's real-time budget.
// `phrase`: a short note every 100 calls (release 5 ms), so the voice keeps falling silent and
// starting again; otherwise one held note.
//   slowest_call_budget_percent: the slowest call measured, interruptions by the system included
//   slowest_repeatable_budget_percent: every iteration renders the same calls; each call counts
//   with its fastest time over the iterations, which leaves out what a busy machine adds
void slowestCall64(benchmark::State& state, bool phrase)
{
    constexpr unsigned long frames = 64;
    constexpr int calls = 10000;
    double slowest = 0.0;
    std::vector<double> fastestOfCall(calls, 1.0e9);
    for (auto _ : state)
    {
        state.PauseTiming();
        Engine e;
        worstCase(e);
        e.set(K::AmpRelease, 5.0f);
        e.midi(0x90, 57, 100);
        for (int i = 0; i < 100; ++i)
            e.kernel->process(frames, 0, 0);
        state.ResumeTiming();
        for (int i = 0; i < calls; ++i)
        {
            if (phrase && i % 100 == 0)
                e.midi(0x90, 57 + (i / 100) % 12, 100);
            if (phrase && i % 100 == 30)
                e.midi(0x80, 57 + (i / 100) % 12, 0);
            const auto start = std::chrono::steady_clock::now();
            e.kernel->process(frames, 0, 0);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
            fastestOfCall[static_cast<std::size_t>(i)] = std::min(fastestOfCall[static_cast<std::size_t>(i)], took.count());
        }
        benchmark::DoNotOptimize(e.left.data());
    }
    const double budget = frames / sampleRate;
    state.counters["slowest_call_budget_percent"] = slowest / budget * 100.0;
    state.counters["slowest_repeatable_budget_percent"] =
        *std::max_element(fastestOfCall.begin(), fastestOfCall.end()) / budget * 100.0;
    report(state, frames * calls);
}

void BM_WorstCaseSlowestCall64(benchmark::State& state)
{
    slowestCall64(state, false);
}

void BM_NotesEndingSlowestCall64(benchmark::State& state)
{
    slowestCall64(state, true);
}
} // namespace

BENCHMARK(BM_DefaultPatch)->Arg(256)->Arg(64);
BENCHMARK(BM_Electricity)->Arg(256);
BENCHMARK(BM_WorstCase)->Arg(256)->Arg(64);
BENCHMARK(BM_Idle)->Arg(256);
BENCHMARK(BM_WorstCaseSlowestCall64)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesEndingSlowestCall64)->Iterations(5)->Unit(benchmark::kMillisecond);
