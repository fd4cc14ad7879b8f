#pragma once

#include "ProcessBlock/Filters/BiquadFilter.h"
#include "ProcessBlock/ProcessBlock.h"
#include "RandomGenerator.h"

#include <cstdint>
#include <vector>

struct MusicalContextStruct;
struct TransportStateStruct;

// Low-frequency oscillator: sine, triangle, ramps, square or a sample-and-hold random value, free
// running in Hz, locked to the host's song position at a tempo-synchronised rate, or free running with a
// phase restart at every trigger. Further channels can follow channel 0 with a phase offset; the output
// is scaled by a depth input and can be smoothed by a 100 Hz low-pass.
class Lfo : public ProcessBlock
{
public:
    enum Waveform : int
    {
        sineWave = 0,
        triangleWave = 1,
        rampUpWave = 2,
        rampDownWave = 3,
        squareWave = 4,
        randomWave = 5
    };

    enum SyncMode : int
    {
        syncFree = 0,
        syncBeat = 1,   // locked to the host position while the transport plays
        syncTrigger = 2 // free running, restarted by the trigger input
    };

    static constexpr float maximumRate = 80.0f; // Hz

    struct LfoParameters
    {
        float* rate = nullptr;        // Hz; only the first sample counts
        float* offset = nullptr;      // percent of a period, per sample (synchronised form)
        float* stereoPhase = nullptr; // cycles between channel 0 and the others; its first sample picks the direction
        float* depth = nullptr;       // percent, per sample
        const float* syncRate = nullptr; // whole notes, read every rateGrid samples; null: the syncRate member
    };

    Lfo();

    // Clears the phase and sets up the smoother (which runs as one chunk).
    void init(int channels, double sampleRate) override;
    // Resets the free phase only: the held random value and its timer survive.
    void clear() override;

    // Takes the host tempo, time signature, position and transport state; offset is the frame offset of
    // this render call within the host block.
    void processContext(MusicalContextStruct context, TransportStateStruct transport, unsigned long offset);

    // Writes n (<= 4096) values of the channel, normally -1 ... 1 times the depth. Channel 0 must be
    // processed before the other channels of the same call. trigger (may be null) marks note starts.
    void process(float* out, unsigned long n, unsigned long channel, LfoParameters parameters, float* trigger);

    double phase = 0.0;          // free phase of channel 0, cycles, at the last rate grid point
    unsigned long phaseAge = 0;  // samples channel 0 has run since that point
    float holdTimer = 99999.0f;  // ms since the last random value; starts high so the first call draws
    float heldA = 0.0f;          // random value of channel 0 (free forms)
    float heldB = 0.0f;          // random value of the other channels (free forms)
    double hostBeats = 0.0;      // numerator + host position in quarter notes at the call's start
    bool syncUpper[2] = { false, false };
    float syncHeld[2] = { 0.0f, 0.0f };
    bool playing = false;
    float tempo = 120.0f;              // BPM
    float quarterNotesPerWhole = 4.0f; // the sync rate is a fraction of a whole note
    float syncRate = 1.0f;             // the synchronised period in whole notes when no buffer gives it
    int64_t numerator = 4;
    BiquadFilter smoother { BiquadFilterType::lowPass, 1, 1 };
    int waveform = sineWave;
    int syncMode = syncFree;
    bool smoothingOn = false;
    bool squareDepth = true;
    bool holdTimerOn = true;
    float minimumRate = 0.01f; // Hz

    // Generator of the random waveform: lock-free, so it may be drawn on the audio thread.
    RandomGenerator random;

    // The free and sync rates are read every rateGrid samples on a grid that runs on across calls, so
    // where a host splits its blocks does not change the phase.
    static constexpr unsigned long rateGrid = 64;

private:
    void processSynchronised(float* out, unsigned long n, unsigned long channel, const LfoParameters& p);
    void processFree(float* out, unsigned long n, unsigned long channel, const LfoParameters& p, float* trigger);
    // Moves the random hold timer over n samples and writes the held values of every sample.
    void advanceHoldTimer(unsigned long n, float period, const LfoParameters& p, float* trigger, float* valuesA,
                          float* valuesB);
    // Uniform in -1 ... 1, like rand() / 2^31 x 2 - 1.
    float drawRandom();
    // Period in ms of the free forms, or the last sane one when the timing is unusable.
    // The period from the rate at sample i.
    float freePeriod(const LfoParameters& p, unsigned long i);

    std::vector<float> phaseStore;
    std::vector<float> depthBuffer;
    std::vector<float> work;
    std::vector<float> syncRateStore; // sync rate per sample of the call, written by channel 0
    std::vector<float> heldAStore;    // held random values per sample of the call, channel 0
    std::vector<float> heldBStore;    // and of the other channels

    // Last usable timing: a tempo, a sync rate or a period that is not finite or not positive is ignored.
    float saneTempo = 120.0f;
    float saneSyncRate = 1.0f;
    float lastPeriod = 1000.0f;
    unsigned long untilRateUpdate = 0;
    float gridPeriod = 1000.0f;
    unsigned long untilSyncRateUpdate = 0;
};
