#pragma once

#include <memory>
#include <vector>

#include "ProcessBlock/Analysis/TriggerFinder.h"
#include "ProcessBlock/ProcessBlock.h"
#include "ProcessBlock/Waveshaper/Waveshaper.h"

struct PhasorParameters
{
    float** phaseModulation = nullptr; // per channel (an entry may be null), in cycles, added before the wrap
    float* phaseBuffer = nullptr;      // phase offset per sample in cycles, for every channel
    float* shapeAmount = nullptr;      // when present, the wrapped phase is bent by the sigmoid curve
    float* trigger = nullptr;          // phase restarts (only with triggering on and a frequency buffer)
    float frequency = 0.0f;            // Hz
    float* frequencyBuffer = nullptr;
    bool useFrequencyBuffer = false;
};

// Phase state shared by the phasors: one carried phase per channel, in cycles.
template <typename P>
class PhasorBase : public MultiChannelProcessBlock<P>
{
public:
    PhasorBase();
    ~PhasorBase() override;

    // Resizes the carried phases to `channels`; existing channels keep their phase.
    void init(int channels, double sampleRate) override;
    void clear() override;

    // Hard sync from outside: the channel's phase restarts at 0.
    virtual void resync(unsigned long channel);
    // Restart the phase at the trigger samples (the finder is made on first use, not on the audio path).
    virtual void setTrigger(bool on);
    // The common tail of process: offsets, phase modulation, optional bend, then the signed wrap.
    virtual void postProcessPhase(float* phase, unsigned long n, unsigned long channel, P parameters);

    float getPhase(unsigned long channel) const { return channel < phases.size() ? static_cast<float>(phases[channel]) : 0.0f; }

    float phaseOffset = 0.0f;

protected:
    Waveshaper shaper { false };
    std::unique_ptr<TriggerFinder> triggerFinder;
    bool useTrigger = false;
    // The phase runs in chunks of chunkLength samples on a grid that goes on across calls and
    // restarts with the phase: in double from chunk to chunk, in single precision within one, so
    // every sample's phase is the same wherever a host splits its blocks.
    struct Chunk
    {
        double start = 0.0;     // phase at the chunk's first sample, cycles, as carried (a fractional part)
        unsigned long age = 0;  // samples of the chunk done
        float sum = 0.0f;       // running float sum of the chunk's frequencies so far
        double exactSum = 0.0;  // the same sum in double
        bool ramping = false;   // one frequency given as a value, as phase increment per sample:
        double increment = 0.0; // a change of either starts a new chunk where the phase stands
    };
    static constexpr unsigned long chunkLength = 64;
    // n samples of the channel from its chunk on; returns the phase after the last one.
    double integrate(Chunk& chunk, double current, const float* frequency, float* phase, unsigned long n);
    double ramp(Chunk& chunk, double current, double increment, float* phase, unsigned long n);

    std::vector<double> phases; // phase after the last sample, per channel
    std::vector<Chunk> chunks;
    std::vector<float> work;
};

extern template class PhasorBase<PhasorParameters>;

// Turns a frequency in Hz into a running phase in cycles, one per sample and channel. The output wraps
// with its sign kept: a phase pushed below 0 by modulation stays in (-1, 0].
class Phasor : public PhasorBase<PhasorParameters>
{
public:
    void process(float* phase, unsigned long n, unsigned long channel, PhasorParameters parameters) override;
};
