#pragma once

#include <cstdint>
#include <vector>

#include "ProcessBlock/ProcessBlock.h"

// Peak level in dB of the most recent `window` samples of each of (at most) two channels.
class PeakMeter : public MultiChannelProcessBlock<ProcessBlockParameters>
{
public:
    static constexpr int kMaxChannels = 2;

    // offsetLevel: report dB + 100, never below 0, which is what the interface's meters expect.
    explicit PeakMeter(bool offsetLevel);

    // History and levels survive both: the meter only measures, it never shapes sound.
    void init(int channels, double sampleRate) override;
    void clear() override {}

    // Updates the channel's history and level; the buffer is left as it is.
    void process(float* buffer, unsigned long n, unsigned long channel, ProcessBlockParameters parameters = {}) override;

    // Largest level among the first `channels` channels.
    float getPeak() const;
    float getLevel(unsigned long channel) const;

    uint64_t window = 1024;

private:
    // The first `w` samples of the history are a ring in arrival order (`next` is where the next
    // sample goes); the rest stays where it was when the window was last larger. Beside it, the
    // candidates for the window's peak: magnitudes above 0, each larger than every later one, so
    // the oldest candidate still inside the window is the peak. A call costs a copy and one
    // backward pass over its own samples instead of a pass over the whole window.
    struct Channel
    {
        std::vector<float> history;
        std::vector<uint32_t> candidateAge; // sample count at which the candidate arrived
        std::vector<float> candidateValue;
        uint32_t first = 0, end = 0;        // candidates, as ever-growing ring positions
        uint32_t samples = 0;               // samples seen, wrapping
        unsigned long next = 0;
        unsigned long w = 0;                // window the ring and candidates are laid out for; 0: none yet
        float measuredPeak = -1.0f;         // peak the level below was taken from; -1: none yet
        float measuredLevel = 0.0f;
    };

    void relayout(Channel& c, unsigned long w);

    Channel state[kMaxChannels];
    // A call's new candidates, newest first.
    std::vector<uint32_t> newAges;
    std::vector<float> newValues;
    float levels[kMaxChannels] = { -120.0f, -120.0f };
    bool offsetLevel;
};
