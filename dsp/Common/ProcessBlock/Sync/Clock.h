#pragma once

#include "HostContext.h"
#include "ProcessBlock/ProcessBlock.h"
#include "RandomGenerator.h"

#include <cstdint>

// Writes a trigger signal: zeros with a 1 at every sample where a step begins. Runs either on the
// host's song position (a grid of ticksPerQuarter ticks per quarter note, swing delaying every second
// step) or freely with a step length in milliseconds (swing lengthening and shortening alternate
// steps). Each step fires only with the given chance.
class Clock : public ProcessBlock
{
public:
    Clock();

    // Once per render call, before process.
    void updateContext(MusicalContextStruct context, TransportStateStruct transport);

    // Clears out and writes the triggers of n samples. offset is the render call's frame offset within
    // the host block (sync mode); reset (may be null) restarts the free step where it is > 0.
    void process(float* out, unsigned long n, unsigned long offset, const float* reset);

    // One chance draw.
    bool getSignal();

    // Sync mode: a note that arrives at most this long after a grid step (the step lands on the frame
    // whose end reaches the grid point, so often just before the note) still starts on that step.
    static constexpr double catchWindowMs = 5.0;
    // Whether the last grid step lies within the catch window before the next call's first frame.
    bool stepJustPassed() const;
    // The next call fires a step on its first frame (a chance draw, as every step).
    void catchStep() { caughtStep = true; }

    // The owner is about to give the clock a new step length (a new rate; a new tempo stretches the
    // running step as before): call it while the old timing is still in force. The step that is due
    // keeps its place, on the grid or at the end of the running free step, unless the new length
    // brings a step forward; from the next step on only the new length counts. Steps are never
    // dropped this way, nor added between the two timings.
    void keepDueStep();

    // The step running when the length changed (in sync mode also one begun on the frame before)
    // ends where the two timings together put its end, not where the new length alone would. For
    // the last call: the frames at its start that still belonged to that step (0: none), and the
    // step's length in samples, so that the notes of that step can be timed by it.
    unsigned long changedStepFrames = 0;
    uint64_t changedStepLength = 0;

    bool sync = true;             // run on the host grid, else free
    double swing = 0.0;           // fraction of a step
    double chance = 100.0;        // percent
    double stepsPerBeat = 4.0;    // sync mode: steps per quarter note
    int64_t ticksPerQuarter = 96; // resolution of the host grid
    float periodMs = 250.0f;      // free mode: step length
    int64_t tickOffset = 0;       // grid offset in ticks
    double tempo = 120.0;         // host tempo, BPM
    double position = 0.0;        // host position, quarter notes
    bool playing = false;         // host transport running
    int64_t lastTick = -1;        // last grid tick seen
    int64_t counter = 0;          // free mode: samples since the last step
    bool pendingTick = false;     // a grid step has begun and has not fired yet
    bool swingPhase = false;      // free mode: the current step is the shortened one
    int64_t stepAge = INT64_MAX / 2; // sync mode: frames from the last grid step to the next call
    bool caughtStep = false;      // fire a step on the next call's first frame
    int64_t lastStepTick = -1;    // sync mode: the tick of the last step (-1: none since the start)
    bool changedStep = false;     // sync mode: the running step began before a change of length
    int64_t dueTick = -1;         // sync mode: a step of the previous grid still due at this tick (-1: none)
    double dueFreeEnd = -1.0;     // free mode: the running step still ends here (counter value; -1: none)

    // Chance draws. Seeded once here: the audio thread neither locks nor allocates to draw.
    RandomGenerator random;

private:
    void processSync(float* out, unsigned long n, unsigned long offset);
    void processFree(float* out, unsigned long n, const float* reset);
    // One sample of the free step: the counter moves on and wraps at the step's end.
    void advanceFree(double end);
    // Where the running free step ends, as a counter value.
    double freeStepEnd(double length);
    // The grid of sync mode: ticks per step, and the tick within a step on which steps fall.
    int64_t ticksPerStep();
    int64_t stepTick(int64_t ticksPerStep) const;

    // A tempo, step size or period that cannot time a step (zero, negative, not finite) leaves the
    // clock on the last one that could.
    double usableTempo();
    double usableStepsPerBeat();
    double usablePeriodMs();

    double lastUsableTempo = 120.0;
    double lastUsableStepsPerBeat = 4.0;
    double lastUsablePeriodMs = 250.0;
};
