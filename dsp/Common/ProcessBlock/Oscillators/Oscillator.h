#pragma once

#include "ProcessBlock/Oscillators/Noise.h"
#include "ProcessBlock/Oscillators/PhaseCurver.h"
#include "ProcessBlock/Oscillators/Phasor.h"
#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/Waveshaper/Waveshaper.h"

#include <memory>
#include <vector>

namespace VarnikDSP
{
struct OscillatorParameters
{
    float frequency = 0.0f; // Hz
    float* frequencyBuffer = nullptr;
    bool useFrequencyBuffer = false;
    float shape = 0.5f; // pulse width (phase curver) or bend amount (waveshaper)
    float* shapeBuffer = nullptr;
    bool useShapeBuffer = false;
    float** phaseModulation = nullptr; // per channel, in cycles, handed to the phasor
    bool phaseIsInput = false;         // the buffer passed to process already holds the phase
};

// Single-waveform oscillator. Plain forms are computed from the phase; band-limited triangle, saw and
// square are read from the stored wavetables, choosing per sample the sub-table with every harmonic
// below 22050 Hz.
class Oscillator : public MultiChannelProcessBlock<OscillatorParameters>
{
public:
    enum Type : int
    {
        cosine = 0,
        sine = 1,
        triangle = 2,
        saw = 3,
        square = 4,
        noise = 5,
        invertedSaw = 6
    };

    enum TimeShapeMode : int
    {
        none = 0,
        phaseCurver = 1,
        waveshaperBend = 2
    };

    static constexpr int typeCount = 7;

    // The band-limited sub-table of every sample of a call, k = trunc(22050 / f) clamped to
    // 0 ... 734 harmonics, held as the position its read starts at, 1024 k + 1. A steady frequency
    // gives one start for the whole call.
    struct SubTableChoice
    {
        const float* perSample = nullptr; // n starts, or null: `steady` for every sample
        float steady = 1.0f;
    };

    // The choice for a frequency buffer (null: the value for the whole call); scratch receives the
    // per-sample starts when they vary. The members of a group share one choice per call.
    static SubTableChoice chooseSubTables(const float* frequency, float value, unsigned long n, float* scratch);

    Oscillator(Type type, TimeShapeMode timeShapeMode, bool bandLimited);

    void init(int channels, double sampleRate) override;
    void clear() override;
    // Moves every channel's noise sequence on by n samples without drawing them: a resting voice's
    // noise keeps time with the calls.
    void skipNoise(unsigned long n);

    // Writes n (<= 4096) samples of the channel into buffer; with phaseIsInput the buffer holds the phase.
    void process(float* buffer, unsigned long n, unsigned long channel, OscillatorParameters parameters) override;
    // The same with the sub-table choice made by the caller for this call's frequencies (null: made here).
    void process(float* buffer, unsigned long n, unsigned long channel, OscillatorParameters parameters,
                 const SubTableChoice* subTables);

    // Reads the stored wavetables (band-limited triangle, saw or square).
    bool readsTables() const { return bandLimited && (type == triangle || type == saw || type == square); }

    // Band-limited read of a stored table, in place on phase; frequency chooses the sub-table per sample.
    void generateWave(float* phase, unsigned long n, const float* frequency, const float* table);

    Type getType() const { return type; }
    TimeShapeMode getTimeShapeMode() const { return timeShapeMode; }
    bool isBandLimited() const { return bandLimited; }

    // Offset in cycles added to the phase before shaping, per type: only the square is moved, so that
    // its edges sit at a quarter and three quarters of the cycle.
    float phaseOffsets[typeCount] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f };

private:
    void processNoise(float* buffer, unsigned long n, unsigned long channel);
    void processSquare(float* phase, unsigned long n, const SubTableChoice& subTables);
    // Reads the table at the phases, in place.
    void readTable(float* phase, unsigned long n, const SubTableChoice& subTables, const float* table);

    Type type;
    TimeShapeMode timeShapeMode;
    bool bandLimited;

    Phasor phasor;
    std::unique_ptr<PhaseCurver> curver;
    std::unique_ptr<Waveshaper> shaper;
    Noise noiseSource;
    // One sequence per channel, each from a start of its own (channel 0 from the noise seed), so a
    // channel's noise does not depend on how much the others drew within a call.
    std::vector<uint32_t> noiseStates;

    const float* triangleTable = nullptr;
    const float* sawTable = nullptr;

    static constexpr int workBufferCount = 6;
    std::vector<float> work[workBufferCount];
};
} // namespace VarnikDSP
