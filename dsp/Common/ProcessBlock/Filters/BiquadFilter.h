#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "Math/SignalProcessing.h"
#include "ProcessBlock/Filters/BiquadCoefficients.h"
#include "ProcessBlock/ProcessBlock.h"

struct BiquadFilterParameters
{
    float frequency = 0.0f;          // Hz
    float* frequencyBuffer = nullptr;
    bool useFrequencyBuffer = false;
    float q = 0.0f;                  // dB
    float* qBuffer = nullptr;
    bool useQBuffer = false;
    float gain = 0.0f;               // dB
    float* gainBuffer = nullptr;
    bool useGainBuffer = false;
};

// One or two identical sections in cascade per channel, filtering in place. With buffered frequency
// and Q the coefficients are refreshed once per chunk of blockSize samples, from the chunk's first
// sample, which bounds the cost of a modulated filter.
class BiquadFilter : public MultiChannelProcessBlock<BiquadFilterParameters>
{
public:
    // sections: how many are allocated per channel; order: how many run (at most sections).
    explicit BiquadFilter(BiquadFilterType type = BiquadFilterType::lowPass, int order = 1, int sections = 1);
    ~BiquadFilter() override;

    BiquadFilter(const BiquadFilter&) = delete;
    BiquadFilter& operator=(const BiquadFilter&) = delete;

    // Recreates every channel's histories (they are lost) and marks the coefficients for recomputation
    // when the rate changed.
    void init(int channels, double sampleRate) override;
    void clear() override;
    // Forgets the histories of one channel (every section).
    void clear(unsigned long channel);

    void setType(BiquadFilterType type);
    void setOrder(int order);

    void process(float* buffer, unsigned long n, unsigned long channel, BiquadFilterParameters parameters) override;
    // The same with the three inputs as buffers (values 0; a null buffer selects the value).
    void process(float* buffer, unsigned long n, unsigned long channel, float* frequency, float* q, float* gain);

    // What a call of n samples that all equal `input` would give with the values of p (no buffers),
    // when the channel's sections rest at it under unchanged coefficients: every sample `output`,
    // and no history changes, so the call can be left out. False when that is not known.
    bool heldOutput(unsigned long channel, float input, const BiquadFilterParameters& p, float& output) const
    {
        // The usual answer without a call: the first section rests elsewhere, or nowhere.
        if (channels <= 0 || channel >= static_cast<unsigned long>(channels) || states.empty())
            return false;
        const Rest& first = rests[channel];
        if (order > 0 && (!first.known || std::memcmp(&first.input, &input, sizeof input) != 0))
            return false;
        return heldOutputOfSections(channel, input, p, output);
    }

    BiquadFilterType getType() const { return type; }
    int getOrder() const { return order; }
    int getSections() const { return sections; }
    const BiquadCoefficients& getCoefficients() const { return coefficients; }

private:
    // A constant input at which a section rests under the current coefficients: fed `input` with
    // that input and `output` as its carried history, it gives `output` again.
    struct Rest
    {
        bool known = false;
        float input = 0.0f;
        float output = 0.0f;
    };

    bool heldOutputOfSections(unsigned long channel, float input, const BiquadFilterParameters& p, float& output) const;
    void createStates();
    void destroyStates();
    void processChunk(float* buffer, unsigned long n, unsigned long channel, float f, float q, float g);
    BiquadState* stateFor(int section, unsigned long channel) const
    {
        return states[static_cast<std::size_t>(section) * static_cast<std::size_t>(channels) + channel];
    }

    std::vector<BiquadState*> states; // section s of channel c at s * channels + c
    std::vector<Rest> rests;          // beside states, forgotten when the coefficients change
    BiquadFilterType type = BiquadFilterType::lowPass;
    int order = 1;
    int sections = 1;
    float lastFrequency = 0.0f;
    float lastQ = 0.0f;
    float lastGain = 0.0f;
    bool dirty = false;
    int lastType = 0;
    BiquadCoefficients coefficients;
};
