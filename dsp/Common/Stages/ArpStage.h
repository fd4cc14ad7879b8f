#pragma once

#include "ProcessBlock/Sync/Arpeggiator.h"
#include "SyncStage.h"

#include <cstdint>
#include <memory>

// An arpeggiator playing on the stage clock's triggers. Translates the kernel's arpeggiator
// parameters into clock and arpeggiator settings; the kernel reads the arpeggiator's outputNotes
// after process.
class ArpStage : public SyncStage
{
public:
    // Stage parameter codes: the values of parameterMap.
    enum ParameterCode : uint64_t
    {
        SyncModeCode = 0,
        GateCode = 1,
        PlayModeCode = 2,
        OctaveRangeCode = 3,
        RepeatCode = 4,
        ChordModeCode = 5,
        ForceReverseCode = 6,
        ForceThereAndBackCode = 7
    };

    // Timing of the clock by syncMode.
    enum SyncMode : int
    {
        SyncFree = 0,  // its own period in milliseconds
        SyncTempo = 1, // its own period, the sync rate at the host tempo
        SyncBeat = 2   // the host's beat grid while the host plays, else as SyncTempo
    };

    explicit ArpStage(VarnikDSP::ArpeggiatorPlayModeList list);
    ~ArpStage() override;

    void init(double sampleRate) override;
    void updateContext(MusicalContextStruct context, TransportStateStruct transport) override;

    // A stepped parameter change; indices not in parameterMap are ignored.
    void updateParameter(uint64_t index, float value);

    // Renders n triggers and, when on, the arpeggiator's events for them. Each input is read once per
    // call, at its first sample, and may be null: syncRate holds the step as a fraction of a whole
    // note, freeRate the free step length in milliseconds, swing and chance percentages. A new rate
    // never drops the step that is due (Clock::keepDueStep).
    void process(uint64_t n, uint64_t offset, const float* syncRate, const float* freeRate, const float* swing,
                 const float* chance);

    bool isOn = false;
    int syncMode = SyncFree;
    std::unique_ptr<VarnikDSP::Arpeggiator> arpeggiator;

private:
    // The inputs' values for this call.
    void readRates(const float* syncRate, const float* freeRate, const float* swing, const float* chance);
    // Clock and arpeggiator timing from the rates last read, the sync mode and the host tempo.
    void applyTiming();

    // A rate or tempo that cannot time a step (zero, negative, not finite) keeps the last one that could.
    double lastUsableRate = 1.0;
    double lastUsableTempo = 120.0;
    float lastUsableFreePeriod = 250.0f;
    double callRate = 1.0;
    float callFreePeriod = 250.0f;
    // The rates and mode of the last call, to tell a new rate from the one in force.
    bool timingKnown = false;
    int timedSyncMode = SyncFree;
    double timedRate = 1.0;
    float timedFreePeriod = 250.0f;
};
