// Cost of the kernel frame's share of a render call over the product's 75 host parameters.
//
// KernelFrameRender: every render call follows a change of all 75 parameters, so the 60-odd
// ramped ones are all ramping (each one a vector ramp and clip) and the stepped ones go through
// the hand-over to updateParameter. The call is the frame's process (stepped values, clear
// check, ramp preparation, output clearing) plus the check-out of every ramped parameter's
// buffer into the buffer list, as the product kernel does it. Only the render call is timed
// (manual time); items_per_second is frames per second, so its inverse is the cost per frame.
// KernelFrameSteady: the same call when nothing moves.
// KernelFrameSetAll times the host side alone: 75 setParameter calls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Instrument/InstrumentDSPKernel.h"
#include "KivoParameterList.h"

namespace
{
class FrameKernel : public InstrumentDSPKernel
{
public:
    FrameKernel()
    {
        allocParameters(new KivoParameterList());
        initParameters();
    }

    void clear() override {}
    void updateParameter(unsigned long, float value) override { benchmark::DoNotOptimize(value); }
};

struct Rig
{
    Rig()
    {
        kernel.init(2, 44100.0);
        left.assign(DSPKernel::maximumFrames, 0.0f);
        right.assign(DSPKernel::maximumFrames, 0.0f);
        outputs[0] = left.data();
        outputs[1] = right.data();
        kernel.setBuffers(&outputs);
        for (Parameter* p : kernel.getParameters()->dspParameters)
        {
            const float span = p->maximum - p->minimum;
            low.push_back(p->minimum + 0.25f * span);
            high.push_back(p->minimum + 0.75f * span);
            indices.push_back(static_cast<unsigned long>(p->index));
        }
    }

    void setAll(bool up)
    {
        const auto& values = up ? high : low;
        for (std::size_t i = 0; i < indices.size(); ++i)
            kernel.setParameter(indices[i], values[i]);
    }

    void render(unsigned long frames)
    {
        kernel.process(frames, 0, 0);
        kernel.getParameters()->checkOutBuffers(frames, &buffers);
    }

    FrameKernel kernel;
    ParameterBufferList buffers;
    BufferList outputs;
    std::vector<float> left, right, low, high;
    std::vector<unsigned long> indices;
};

void KernelFrameRender(benchmark::State& state)
{
    const auto frames = static_cast<unsigned long>(state.range(0));
    Rig rig;
    rig.render(frames);
    bool up = true;
    for (auto _ : state)
    {
        rig.setAll(up);
        up = !up;
        const auto start = std::chrono::steady_clock::now();
        rig.render(frames);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}
BENCHMARK(KernelFrameRender)->Arg(64)->Arg(512)->UseManualTime();

// The frame's share of a render call when nothing moves: no hand-over, every ramp settled. What
// is left is the fixed bookkeeping every call pays.
void KernelFrameSteady(benchmark::State& state)
{
    const auto frames = static_cast<unsigned long>(state.range(0));
    Rig rig;
    rig.setAll(true);
    for (int i = 0; i < 100; ++i)
        rig.render(512);
    for (auto _ : state)
    {
        rig.render(frames);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(KernelFrameSteady)->Arg(64)->Arg(512);

void KernelFrameSetAll(benchmark::State& state)
{
    Rig rig;
    bool up = true;
    for (auto _ : state)
    {
        rig.setAll(up);
        up = !up;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(KernelFrameSetAll);
} // namespace
