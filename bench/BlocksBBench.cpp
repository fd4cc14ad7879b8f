// Speed of the oscillators, envelope, LFO and filter stage, per sample of one channel.
#include "ProcessBlock/Filters/FilterStage.h"
#include "ProcessBlock/Modulation/ADSR.h"
#include "ProcessBlock/Oscillators/Lfo.h"
#include "ProcessBlock/Oscillators/MultitimbralOscillator.h"
#include "ProcessBlock/Oscillators/Oscillator.h"
#include "ProcessBlock/Oscillators/OscillatorBank.h"
#include "ProcessBlock/ScopedFlushDenormals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace VarnikDSP;

namespace
{
// Used by the init calls and by the LFO's beat step, which have to agree for the tempo there to
// hold.
constexpr double sampleRate = 48000.0;

// Pitch per sample: 0 steady 220 Hz, 1 vibrato of a semitone around 220 Hz (the frequency changes every
// sample, so the phasor integrates it and the sub-table may change), 2 a sweep over two octaves within
// the buffer (many sub-tables per call: the worst case for the table's cache footprint).
std::vector<float> pitch(std::size_t n, int kind)
{
    // Kind 0 matches neither branch below and keeps this fill.
    std::vector<float> f(n, 220.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Runs from 0 to just under 1 over the buffer whatever its length, so a shorter buffer
        // changes pitch faster. Kind 1 makes one full swing, between about 207.7 and 233.1 Hz;
        // kind 2 starts at 100 Hz, passes 200 halfway and ends just under 400. Callers reuse the
        // buffer for each call, so a sweep jumps back to 100 Hz at every call.
        const float x = static_cast<float>(i) / static_cast<float>(n);
        if (kind == 1)
            f[i] = 220.0f * std::pow(2.0f, std::sin(6.2831853f * x) / 12.0f);
        else if (kind == 2)
            f[i] = 100.0f * std::pow(4.0f, x);
    }
    return f;
}

// Reports the same measurement both ways: items per second, and its inverse as time per sample.
// 1000 iterations of 512 samples in 5.12 ms give 100 million items per second and 10 ns per
// sample. It reads the iteration count, so it belongs after the timed loop.
void setFramesPerIteration(benchmark::State& state, std::size_t n)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void WavetableOscillator(benchmark::State& state)
{
    const auto type = static_cast<Oscillator::Type>(state.range(1));
    const auto n = static_cast<std::size_t>(state.range(0));
    // Only the square is combined with the phase curver. The shape buffer below is connected for
    // every type, so the parameter setup is the same in all runs.
    Oscillator oscillator(type, type == Oscillator::square ? Oscillator::phaseCurver : Oscillator::none, true);
    oscillator.init(1, sampleRate);
    std::vector<float> out(n), frequency = pitch(n, static_cast<int>(state.range(2))), width(n, 0.5f);
    OscillatorParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.shapeBuffer = width.data();
    p.useShapeBuffer = true;
    // Declared before the loop and alive until the function returns, so the setting covers every
    // timed call.
    ScopedFlushDenormals noDenormals;
    for (auto _ : state)
    {
        oscillator.process(out.data(), n, 0, p);
        benchmark::DoNotOptimize(out.data());
    }
    setFramesPerIteration(state, n);
}
// Each Args row fills range(0), range(1) and range(2) in the order of the names; the names only
// label the output, so reordering them does not reorder the values. The rows vary one thing at a
// time around 512 samples of a steady saw.
BENCHMARK(WavetableOscillator)
    ->ArgNames({ "n", "type", "pitch" })
    ->Args({ 64, Oscillator::saw, 0 })
    ->Args({ 512, Oscillator::saw, 0 })
    ->Args({ 4096, Oscillator::saw, 0 })
    ->Args({ 512, Oscillator::saw, 1 })
    ->Args({ 512, Oscillator::saw, 2 })
    ->Args({ 512, Oscillator::triangle, 0 })
    ->Args({ 512, Oscillator::square, 0 });

void OscillatorBankAllMembers(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    OscillatorBank bank({ { Oscillator::triangle, Oscillator::none },
                          { Oscillator::saw, Oscillator::none },
                          { Oscillator::square, Oscillator::phaseCurver },
                          { Oscillator::noise, Oscillator::none } });
    // Set up for seven channels, but the loop renders channel 0 only, so the reported time is
    // still that of one channel.
    bank.init(7, sampleRate);
    std::vector<float> out(n), frequency = pitch(n, kind), width(n, 0.3f);
    // One gain buffer per member, in the order of the bank's list: triangle -3, saw -6, square -9,
    // noise -20. A member added above needs a buffer here and a pointer below. The pointers refer
    // to the inner vectors, which must not be resized afterwards.
    std::vector<std::vector<float>> gains = { std::vector<float>(n, -3.0f), std::vector<float>(n, -6.0f),
                                              std::vector<float>(n, -9.0f), std::vector<float>(n, -20.0f) };
    float* gainPointers[4] = { gains[0].data(), gains[1].data(), gains[2].data(), gains[3].data() };
    OscillatorBankParameters p;
    p.oscillator.frequencyBuffer = frequency.data();
    p.oscillator.useFrequencyBuffer = true;
    p.oscillator.shapeBuffer = width.data();
    p.oscillator.useShapeBuffer = true;
    p.gains = gainPointers;
    ScopedFlushDenormals noDenormals;
    for (auto _ : state)
    {
        bank.process(out.data(), n, 0, p);
        benchmark::DoNotOptimize(out.data());
    }
    setFramesPerIteration(state, n);
}
// The first three rows show how the cost depends on block length at a steady pitch; the last
// repeats 512 samples with vibrato.
BENCHMARK(OscillatorBankAllMembers)->ArgNames({ "n", "pitch" })->Args({ 64, 0 })->Args({ 512, 0 })->Args({ 4096, 0 })->Args({ 512, 1 });

void MorphingOscillator(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool sweep = state.range(1) != 0;
    const int kind = static_cast<int>(state.range(2));
    MultitimbralOscillator morph({ { Oscillator::cosine, Oscillator::none },
                                   { Oscillator::triangle, Oscillator::none },
                                   { Oscillator::saw, Oscillator::none },
                                   { Oscillator::square, Oscillator::phaseCurver } },
                                 true);
    // No shape buffer is connected in this benchmark, unlike in the two above.
    morph.pulseWidthFromPosition = true;
    morph.init(7, sampleRate);
    std::vector<float> out(n), frequency = pitch(n, kind), position(n, 0.4f);
    // Replaces the constant 0.4 with a ramp from 0 to just under 1 (511/512 at the end of a
    // 512-sample block). It restarts with every call because the buffer is reused.
    if (sweep)
        for (std::size_t i = 0; i < n; ++i)
            position[i] = static_cast<float>(i) / static_cast<float>(n);
    MultitimbralOscillatorParameters p;
    p.oscillator.frequencyBuffer = frequency.data();
    p.oscillator.useFrequencyBuffer = true;
    p.positionBuffer = position.data();
    ScopedFlushDenormals noDenormals;
    for (auto _ : state)
    {
        morph.process(out.data(), n, 0, p);
        benchmark::DoNotOptimize(out.data());
    }
    setFramesPerIteration(state, n);
}
// Position 0.4: two members per sample; sweep: the position crosses all four members within the call.
BENCHMARK(MorphingOscillator)
    ->ArgNames({ "n", "sweep", "pitch" })
    ->Args({ 64, 0, 0 })
    ->Args({ 512, 0, 0 })
    ->Args({ 4096, 0, 0 })
    ->Args({ 512, 0, 1 })
    ->Args({ 512, 1, 0 });

void Envelope(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    ADSR envelope;
    envelope.init(1, sampleRate);
    // Peak and trigger stay constant throughout, so the gate is the only input that changes
    // between calls.
    std::vector<float> out(n), gate(n, 1.0f), peak(n, 0.8f), trigger(n, 0.0f);
    std::vector<float> attack(n, 5.0f), decay(n, 300.0f), sustain(n, 0.6f), release(n, 400.0f);
    ADSR::ADSRParameters p;
    p.attackBuffer = attack.data();
    p.useAttackBuffer = true;
    p.decayBuffer = decay.data();
    p.useDecayBuffer = true;
    p.sustainBuffer = sustain.data();
    p.useSustainBuffer = true;
    p.releaseBuffer = release.data();
    p.useReleaseBuffer = true;
    ScopedFlushDenormals noDenormals;
    // Lives outside the loop so that the pattern continues across iterations: calls 0 to 7 are
    // held, 8 to 15 released, and call 16 is held again.
    int call = 0;
    for (auto _ : state)
    {
        // Alternate held and released stretches so every segment runs.
        const float g = (call++ / 8) % 2 == 0 ? 1.0f : 0.0f;
        // The gate is constant within a block, so it changes only at block boundaries. A stretch
        // is always 8 calls, so its duration grows with n: about 11 ms at 64 samples but 683 ms at
        // 4096. The envelope therefore gets further through its segments in the longer runs, which
        // matters when comparing block lengths.
        std::fill(gate.begin(), gate.end(), g);
        envelope.process(out.data(), n, gate.data(), peak.data(), trigger.data(), p);
        benchmark::DoNotOptimize(out.data());
    }
    setFramesPerIteration(state, n);
}
BENCHMARK(Envelope)->Arg(64)->Arg(512)->Arg(4096);

void LfoBench(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Lfo lfo;
    lfo.init(1, sampleRate);
    lfo.waveform = static_cast<int>(state.range(1));
    lfo.syncMode = static_cast<int>(state.range(2));
    lfo.smoothingOn = true;
    lfo.squareDepth = false;
    lfo.playing = true;
    lfo.syncRate = 0.25f;
    std::vector<float> out(n), rate(n, 3.0f), offset(n, 0.0f), trigger(n, 0.0f);
    Lfo::LfoParameters p;
    p.rate = rate.data();
    p.offset = offset.data();
    ScopedFlushDenormals noDenormals;
    for (auto _ : state)
    {
        // Plays the host's part by moving the beat position forward at two beats per second (120
        // BPM): 512 samples add about 0.0213 beats. It runs in the free mode too, so all rows
        // carry the same loop overhead.
        lfo.hostBeats += static_cast<double>(n) * 2.0 / sampleRate;
        lfo.process(out.data(), n, 0, p, trigger.data());
        benchmark::DoNotOptimize(out.data());
    }
    setFramesPerIteration(state, n);
}
// Name sets the reported label. The function itself cannot simply be called Lfo, because inside
// its body that name has to mean the class.
BENCHMARK(LfoBench)
    ->Name("Lfo")
    ->ArgNames({ "n", "wave", "sync" })
    ->Args({ 64, Lfo::sineWave, Lfo::syncFree })
    ->Args({ 512, Lfo::sineWave, Lfo::syncFree })
    ->Args({ 512, Lfo::randomWave, Lfo::syncFree })
    ->Args({ 512, Lfo::sineWave, Lfo::syncBeat });

void FilterStageBench(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    FilterStage stage;
    stage.init(1, sampleRate);
    stage.setFilterOrder(static_cast<int>(state.range(1)));
    std::vector<float> buffer(n), cutoff(n), resonance(n, 6.0f), notes(n, 60.0f), amount(n, 40.0f), tracking(n, 0.5f);
    std::vector<float> gate(n, 1.0f), peak(n, 1.0f), trigger(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        // A repeatable, noise-like signal without a random generator. The remainder lies between 0
        // and 2000, which maps to -1 to 1: sample 1 gives 1916 and so 0.916, sample 2 gives 1831
        // and so 0.831. The two numbers share no factor, so the pattern repeats only after 2001
        // samples.
        buffer[i] = static_cast<float>((i * 7919) % 2001) / 1000.0f - 1.0f;
        // Moves between 50 and 90 with a period of about 628 samples. A 64-sample block sees only
        // the start of the swing, from 70 to about 82.
        cutoff[i] = 70.0f + 20.0f * std::sin(static_cast<float>(i) * 0.01f);
    }
    FilterEnvelopeParameters envelope;
    envelope.amount = amount.data();
    envelope.keyTracking = tracking.data();
    envelope.adsr.attack = 10.0f;
    envelope.adsr.decay = 200.0f;
    envelope.adsr.sustain = 0.5f;
    envelope.adsr.release = 300.0f;
    FilterStageParameters p;
    p.cutoff = cutoff.data();
    p.resonance = resonance.data();
    ScopedFlushDenormals noDenormals;
    for (auto _ : state)
    {
        // The envelope pass and the filter pass are timed together, so the result is the cost of
        // the whole stage. The envelope pass comes first, as preparation for the block that
        // process then filters.
        stage.preProcessEnvelope(notes.data(), peak.data(), gate.data(), trigger.data(), n, envelope, nullptr);
        stage.process(buffer.data(), n, 0, p);
        benchmark::DoNotOptimize(buffer.data());
    }
    setFramesPerIteration(state, n);
}
// The two rows at 512 samples differ only in filter order, so their difference is the cost of the
// higher order; the order 2 rows show the effect of block length.
BENCHMARK(FilterStageBench)->Name("FilterStage")->ArgNames({ "n", "order" })->Args({ 64, 2 })->Args({ 512, 1 })->Args({ 512, 2 })->Args({ 4096, 2 });
} // namespace
