// Cost of the arpeggiator stage per render call: clock, step bookkeeping and note events.
#include "Stages/ArpStage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Shared body of the three benchmarks below, which differ only in sync mode, sync rate and number
// of held notes; the block length comes from the registered Arg.
void renderArpStage(benchmark::State& state, int syncMode, float syncRate, int heldNotes)
{
    const auto frames = static_cast<uint64_t>(state.range(0));
    namespace Modes = VarnikDSP::ArpeggiatorPlayModes;
    ArpStage stage(VarnikDSP::ArpeggiatorPlayModeList{Modes::Normal, Modes::Up, Modes::Down, Modes::UpAndDown,
                                                      Modes::Random});
    // The keys are the indices passed to updateParameter below, so renumbering one here means
    // renumbering its call too.
    stage.parameterMap = {{24, 0}, {28, 1}, {27, 2}, {29, 3}, {30, 4}};
    stage.init(48000.0);
    stage.isOn = true;
    stage.updateParameter(24, static_cast<float>(syncMode));
    stage.updateParameter(27, 3.0f);
    stage.updateParameter(29, 2.0f);

    NotesState held;
    // Stacks minor thirds from 48, so no pitch repeats: three notes give 48, 51, 54, and eight end
    // at 69.
    for (int i = 0; i < heldNotes; ++i)
        held.addNote(static_cast<uint32_t>(48 + 3 * i), 100, 0, 0);
    stage.arpeggiator->setNotesState(&held);

    // 4096 is the largest registered block length; a longer Arg needs longer rate buffers.
    std::vector<float> rate(4096, syncRate);
    std::vector<float> freeRate(4096, 30.0f);
    MusicalContextStruct context;
    TransportStateStruct transport;
    transport.isPlaying = true;

    for (auto _ : state)
    {
        stage.updateContext(context, transport);
        stage.process(frames, 0, rate.data(), freeRate.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(stage.arpeggiator->outputNotes.notes.data());
        stage.arpeggiator->outputNotes.notesProcessed();
        // Advances the host position by two beats per second (120 BPM), so 256 frames add about
        // 0.0107 beats.
        context.ppqPosition += static_cast<double>(frames) * 2.0 / 48000.0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}

void BM_ArpStageBeat(benchmark::State& state) { renderArpStage(state, 2, 1.0f / 16.0f, 3); }
void BM_ArpStageTempoFast(benchmark::State& state) { renderArpStage(state, 1, 1.0f / 64.0f, 8); }
void BM_ArpStageFree(benchmark::State& state) { renderArpStage(state, 0, 1.0f / 16.0f, 3); }
} // namespace

BENCHMARK(BM_ArpStageBeat)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_ArpStageTempoFast)->Arg(256);
BENCHMARK(BM_ArpStageFree)->Arg(256);
