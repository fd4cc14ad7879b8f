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
    std::vector<float> history[kMaxChannels]; // newest sample first
    float levels[kMaxChannels] = { -120.0f, -120.0f };
    bool offsetLevel;
};
