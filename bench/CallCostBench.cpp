// What one render call of the product kernel costs beyond its frames: a held note on a patch
// where nothing moves, the modulation feedback off as when no editor is open.
//
//   BM_CallCost/<frames>: time per render call.
//   BM_CallCostFit/<patch>: renders blocks of 64 and 256 frames in turn and fits
//     cost(n) = fixed + perFrame * n through them; fixed_us is the cost of a call beyond its
//     frames, per_frame_ns the cost of one frame. Patches: 0 declared defaults, 1 the worst case,
//     2 declared defaults with the feedback on.

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "EnginePatches.h"
#include "KivoDSPKernel.h"
#include "KivoParameterList.h"

namespace
{
constexpr double sampleRate = 48000.0;

struct Engine
{
    Engine() : kernel(createKivoDSPKernel()), left(4096, 0.0f), right(4096, 0.0f)
    {
        kernel->init(2, sampleRate);
        kernel->modulationFeedbackOn = false;
        outputs[0] = left.data();
        outputs[1] = right.data();
        kernel->setBuffers(&outputs);
    }

    void set(unsigned long index, float value) { kernel->setParameter(index, value); }

    void noteOn()
    {
        const unsigned char bytes[3] = {0x90, 57, 100};
        kernel->handleMIDIEvent(bytes, 3, 0, 0);
    }

    // Past the attack and every ramp.
    void settle()
    {
        for (int i = 0; i < 400; ++i)
            kernel->process(256, 0, 0);
    }

    std::unique_ptr<KivoDSPKernel> kernel;
    std::vector<float> left;
    std::vector<float> right;
    BufferList outputs;
};

void BM_CallCost(benchmark::State& state)
{
    const auto frames = static_cast<unsigned long>(state.range(0));
    Engine e;
    e.noteOn();
    e.settle();
    for (auto _ : state)
    {
        e.kernel->process(frames, 0, 0);
        benchmark::DoNotOptimize(e.left.data());
        benchmark::ClobberMemory();
    }
}

// Thread CPU time, so that other work on a shared machine does not count.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsFor(Engine& e, unsigned long frames, int calls)
{
    const double start = threadSeconds();
    for (int i = 0; i < calls; ++i)
    {
        e.kernel->process(frames, 0, 0);
        benchmark::DoNotOptimize(e.left.data());
        benchmark::ClobberMemory();
    }
    return threadSeconds() - start;
}

void BM_CallCostFit(benchmark::State& state)
{
    Engine e;
    if (state.range(0) == 1)
        enginepatches::applyWorstCase(e);
    if (state.range(0) == 2)
        e.kernel->modulationFeedbackOn = true;
    e.noteOn();
    e.settle();

    constexpr int calls = 200;
    // Medians over the iterations: each iteration measures both lengths right after another.
    std::vector<double> shortCall, longCall;
    for (auto _ : state)
    {
        shortCall.push_back(secondsFor(e, 64, calls) / calls);
        longCall.push_back(secondsFor(e, 256, calls) / calls);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double c64 = median(shortCall);
    const double c256 = median(longCall);
    const double perFrame = (c256 - c64) / (256.0 - 64.0);
    state.counters["us_per_call_64"] = c64 * 1e6;
    state.counters["us_per_call_256"] = c256 * 1e6;
    state.counters["fixed_us"] = (c64 - 64.0 * perFrame) * 1e6;
    state.counters["per_frame_ns"] = perFrame * 1e9;
}
} // namespace

BENCHMARK(BM_CallCost)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK(BM_CallCostFit)->Arg(0)->Arg(1)->Arg(2)->Iterations(200);
