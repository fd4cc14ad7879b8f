#pragma once

#include <cstddef>
#include <vector>

#include "ProcessBlock/Filters/BiquadCoefficients.h"
#include "ProcessBlock/Filters/BiquadFilter.h"
#include "ProcessBlock/ProcessBlock.h"

// The voice filter: one or two identical sections in cascade per channel, each a trapezoidal
// state-variable filter. Held still, a section has exactly the response of the biquad of the same
// type, frequency and Q (low-pass, high-pass, band-pass or notch; any other type runs as the
// low-pass). Unlike the direct form it stays bounded when its coefficients jump under high
// resonance, since its states are the integrators' own values.
//
// With a frequency buffer the coefficients are refreshed every blockSize samples on a grid that runs
// on across calls, from the input at each grid sample: how a host splits its blocks does not move
// the updates.
class StateVariableFilter : public MultiChannelProcessBlock<BiquadFilterParameters>
{
public:
    explicit StateVariableFilter(BiquadFilterType type = BiquadFilterType::lowPass, int order = 1, int sections = 1);

    // Clears every history and restarts every channel's grid.
    void init(int channels, double sampleRate) override;
    void clear() override;
    void clear(unsigned long channel);

    void setType(BiquadFilterType type);
    void setOrder(int order);

    void process(float* buffer, unsigned long n, unsigned long channel, BiquadFilterParameters parameters) override;
    // Moves every channel's grid on by n samples without filtering: while its owner rests, the grid
    // keeps time with the calls.
    void skip(unsigned long n);
    // Every channel takes its coefficients from its next input sample, between grid points as well:
    // a note that wakes a resting owner is not filtered with the cutoff from before the rest.
    void refresh();

    // The samples of the channel's next call that process takes its frequency and Q from: sample 0
    // when `first`, and every `grid` samples from `next` on. Only those samples of the buffers are
    // read.
    struct Reads
    {
        bool first = false;
        unsigned long next = static_cast<unsigned long>(-1); // none
        unsigned long grid = 64;
    };
    Reads nextReads(unsigned long channel) const
    {
        Reads reads;
        reads.grid = blockSize > 0 ? static_cast<unsigned long>(blockSize) : 64;
        if (channel >= perChannel.size())
            return reads;
        const Channel& c = perChannel[channel];
        // As in process: a grid point at the first sample, or fresh coefficients taken there.
        reads.first = c.untilUpdate == 0 || c.fresh;
        reads.next = c.untilUpdate == 0 ? reads.grid : c.untilUpdate;
        return reads;
    }

    BiquadFilterType getType() const { return type; }
    int getOrder() const { return order; }
    int getSections() const { return sections; }
    // The biquad with the response the sections have now (channel 0's inputs), for displays and tests.
    const BiquadCoefficients& getCoefficients() const;
    // Largest integrator value of the channel: how far its ringing is from silence.
    float tailLevel(unsigned long channel) const;

private:
    struct Section
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };
    struct Channel
    {
        unsigned long untilUpdate = 0; // samples left before the next grid point
        bool fresh = true;             // no coefficients yet, or refresh asked for new ones
        float frequency = 0.0f;
        float q = 0.0f;
        double k = 2.0;  // 1 / Q
        double a1 = 1.0; // 1 / (1 + g (g + k))
        double a2 = 0.0; // g a1
        double a3 = 0.0; // g a2
    };

    void update(Channel& c, float frequency, float q) const;
    void run(float* buffer, unsigned long n, Channel& c, Section* states) const;

    std::vector<Section> states; // section s of channel c at c * sections + s
    std::vector<Channel> perChannel;
    BiquadFilterType type = BiquadFilterType::lowPass;
    int order = 1;
    int sections = 1;
    mutable BiquadCoefficients coefficients;
};
