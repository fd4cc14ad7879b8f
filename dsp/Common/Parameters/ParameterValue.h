#pragma once

#include <atomic>

// A straight-line ramp delivered block by block, plus the hand-over of new targets from other
// threads. Writers store `target` and then bump `changeCounter` (release); the audio thread
// compares the counter with `lastSeenCounter` (acquire) and only then reads the target, so a
// target written while a ramp starts is picked up at the latest by the next block.
class ParameterRamper
{
public:
    static constexpr unsigned long kCapacity = 4096;

    ParameterRamper();
    ~ParameterRamper();

    ParameterRamper(const ParameterRamper&) = delete;
    ParameterRamper& operator=(const ParameterRamper&) = delete;

    // Audio thread: stores newTarget and ramps from the current value to it (rounded when asked)
    // over n frames; n = 0 jumps.
    void startRamp(float newTarget, unsigned long n, bool roundToInt);

    // Audio thread: the next n values (n <= kCapacity). `changed` is set to true when the buffer
    // was rewritten and left alone otherwise. The first block after a ramp fills the whole buffer,
    // so a steady ramper serves any block length without touching it again.
    float* getAndStep(unsigned long n, bool& changed);

    // Not ramping and the whole buffer holds the end value: getAndStep has nothing to do.
    bool isSettled() const { return remaining == 0 && filled && filledLength == capacity; }

    // Writer side of the hand-over, any thread: stores the target, then bumps the counter and,
    // when set, the owner's shared counter.
    void setTarget(float value);

    // Bumps the shared counter (release), so its owner looks at this ramper again.
    void notifyOwner();

    // Audio thread: when a new target was handed over, takes it and ramps to it over n frames
    // (a jump when n is 0). Returns true when a ramp was started.
    bool prepare(unsigned long n);

    // Audio thread: the value the ramp stands at before the next getAndStep.
    float getCurrentValue() const;

    std::atomic<float> target{0.0f};
    float endValue = 0.0f;
    float step = 0.0f;            // fall per frame: the ramp runs from startValue down by step
    unsigned long remaining = 0;
    float startValue = 0.0f;      // value at the ramp's first frame
    unsigned long length = 0;     // frames of the ramp
    std::atomic<int> changeCounter{0};
    int lastSeenCounter = 0;
    bool filled = false;
    unsigned long filledLength = 0;
    float* buffer = nullptr;
    unsigned long capacity = kCapacity;
    // Counter shared by the rampers of one list: a render call in which it did not move has no
    // new target to take (null: not part of a list).
    std::atomic<unsigned>* changeNotifier = nullptr;

private:
    // Moves the ramp towards v without touching `target` (which belongs to the writers).
    void rampTo(float v, unsigned long n);
};

// The current value of one parameter: a ramper, or a plain value for stepped parameters.
class ParameterValue
{
public:
    ParameterValue(bool ramped, bool roundToInt);
    ~ParameterValue();

    ParameterValue(const ParameterValue&) = delete;
    ParameterValue& operator=(const ParameterValue&) = delete;

    // Any thread. A ramped value takes `value` as its new target (rounded when asked); the ramp
    // starts at the audio thread's next prepare. A NaN is not stored.
    void setValue(float value, unsigned long n);

    // Audio thread: starts a ramp of n frames towards a target handed over since the last call;
    // true when it did.
    bool prepare(unsigned long n);

    // Audio thread: the block buffer of the next n frames; null without ramper.
    float* checkoutValue(unsigned long n, bool* changed);

    // Audio thread: the ramper stands at its target at once.
    void init();

    // Audio thread: clears the hand-over counters; a target handed over but not yet taken stays
    // pending.
    void reset();

    // The ramper's target, or the plain value.
    float getDSPValue() const;
    // Audio thread: where the running ramp ends (the value itself once it stands still), or the
    // plain value.
    float getEndValue() const;

    bool isRamped() const { return ramper != nullptr; }

    ParameterRamper* ramper = nullptr;
    std::atomic<float> plainValue{0.0f};
    bool roundToInt = false;
};

// Rounds to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3).
float roundHalfAway(float value);
