#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BufferList.h"
#include "HostContext.h"
#include "RandomGenerator.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterBufferList.h"
#include "Parameters/ParameterList.h"

// Base of every signal-processing kernel: owns the parameter list, turns interface values into
// engine values (stepped parameters through updateParameter, the rest as ramps), keeps the host
// context, serves clear requests, draws randomise values and publishes live values into
// per-parameter feedback slots for the interface.
//
// Threads: setParameter, requestClear and the feedback readers may run on any thread;
// randomize on the message thread; process, updateParameter, clear and
// fillModulationFeedbacks on the audio thread only; allocParameters, initParameters and init
// while no render call can run.
class DSPKernel
{
public:
    // No render call covers more frames than every block buffer holds.
    static constexpr unsigned long maximumFrames = 4096;

    DSPKernel();
    virtual ~DSPKernel();

    DSPKernel(const DSPKernel&) = delete;
    DSPKernel& operator=(const DSPKernel&) = delete;

    // Resets the engine's running state (audio thread, start of a render call).
    virtual void clear() = 0;
    // The product's say on a randomised value; the frame keeps what it drew.
    virtual float getFineTunedRandomize(const std::map<int, float>& drawn, int index, float value);
    // Maps a destination name to the parameter name it binds to.
    virtual std::string destinationNameToParameter(const std::string& name);
    // Called at the end of init, once sample rate and channel count are known.
    virtual void setup();
    virtual void midiPanic();
    // The host bypasses the plug-in (true) or plays it again (false); called on the audio thread
    // before each block's MIDI. The frame ignores MIDI, so it ignores this too.
    virtual void setBypassed(bool bypassed);
    // The frame's share of every render call: handed-over stepped values, clear request, ramps.
    virtual void process(unsigned long frames, unsigned long offset, long third);
    // One MIDI message of `length` bytes; the frame ignores MIDI.
    virtual void handleMIDIEvent(const unsigned char* bytes, std::size_t length, long long noteTime,
                                 long long sampleOffset);
    // Applies a stepped parameter to the engine (audio thread; value clamped into its range).
    virtual void updateParameter(unsigned long index, float value) = 0;
    virtual long getLatency();
    // Applies an interface value now: stepped values reach updateParameter, the others become
    // ramp targets in the engine domain.
    virtual void startRamp(unsigned long index, float value, unsigned long frames);

    // Set-up: allocParameters first thing in the product kernel's constructor, initParameters
    // last thing, init from prepareToPlay. Second calls of the first two do nothing.
    void allocParameters(ParameterList* list);
    void initParameters();
    void init(int channels, double sampleRate);
    ParameterList* getParameters() { return parameterList; }

    // Any thread: a new interface value for engine parameter `index`. Ramped values become the
    // ramper's target at once; stepped values are handed to the next render call.
    void setParameter(unsigned long index, float value);
    // The parameter's current interface value.
    float getParameter(unsigned long index) const;
    // Any thread: the next render call starts with clear().
    void requestClear();
    // Message thread: new interface values for every randomisable parameter, in engine-list
    // order. Also requests a clear.
    std::vector<std::pair<Parameter*, float>> randomize();
    // Audio thread, end of a render call: publishes the modulated values of `elements`.
    void fillModulationFeedbacks(ParameterBufferList* buffers, const std::vector<ParameterElement>& elements);

    // Feedback slots, read by the interface on its tick. Slot arrays exist for entries whose
    // feedbackCount is at least 1; other reads give 0 and other writes are dropped.
    float getFeedback(unsigned long index, int slot = 0) const;
    void setFeedback(unsigned long index, float value, int slot = 0);
    // True while a modulation route targets the parameter (as of the last render call).
    bool isModulated(unsigned long index) const;

    RandomGenerator& getRandomGenerator() { return randomGenerator; }

    MusicalContextStruct musicalContext;
    TransportStateStruct transportState;
    BufferList* outputs = nullptr;
    float inverseNyquist = 0.0f;
    float nyquist = 0.0f;
    std::atomic<unsigned long> rampFrames{0};
    double sampleRate = 44100.0;
    int channels = 2;
    std::vector<std::atomic<float>*> feedbackSlots;
    std::vector<std::atomic<bool>*> modulatedFlags;
    std::atomic<bool> modulationFeedbackOn{true};
    ParameterList* parameterList = nullptr;
    bool parametersAllocated = false;
    bool parametersInitialised = false;
    std::atomic<bool> clearRequested{false};

protected:
    // A stepped value handed over from another thread: the writer stores the value, then bumps
    // the counter (release); the render call applies it when the counter moved.
    struct PendingStep
    {
        std::atomic<float> pendingValue{0.0f};
        std::atomic<int> pendingCounter{0};
        int appliedCounter = 0;
    };

    void applyPendingSteps();
    // The engine parameter at a list index; null for interface-only entries and indices beyond
    // the list.
    Parameter* engineParameter(unsigned long index) const
    {
        return index < engineParameters.size() ? engineParameters[index] : nullptr;
    }

    // By list index, fixed after allocation.
    std::vector<Parameter*> engineParameters;
    std::unique_ptr<PendingStep[]> pendingSteps;
    std::size_t pendingStepCount = 0;
    // Bumped after every hand-over: a render call in which it did not move has nothing to apply.
    std::atomic<unsigned> pendingStepChanges{0};
    unsigned appliedStepChanges = 0;
    // Engine parameters with a destination list, in engine-list order, and for each the index
    // of the parameter every position of its list is bound to (-1: unbound). Fixed after
    // allocation. The destination lists are shared between kernels, so the render path reads
    // this kernel's own copy of the binding, never the shared entries.
    std::vector<Parameter*> destinationSelectors;
    std::vector<std::vector<int>> selectorTargets;
    // Lock-free generator for randomise and other engine draws.
    RandomGenerator randomGenerator;

private:
    void seedRandom();
};

// Stops the program with `message` when a kernel's set-up contract is broken (in every build).
[[noreturn]] void kernelContractFailure(const char* message);
