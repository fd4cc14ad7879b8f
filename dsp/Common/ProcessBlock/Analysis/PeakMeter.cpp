#include "ProcessBlock/Analysis/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A call starts with at most a window of candidates and adds at most a window more.
constexpr uint32_t kCandidateCapacity = static_cast<uint32_t>(2 * kMaxBlockFrames);
constexpr uint32_t kCandidateMask = kCandidateCapacity - 1;
static_assert((kCandidateCapacity & kCandidateMask) == 0, "candidate ring needs a power of two");
}

PeakMeter::PeakMeter(bool offset) : offsetLevel(offset)
{
    for (auto& c : state)
    {
        c.history.assign(kMaxBlockFrames, 0.0f);
        c.candidateAge.assign(kCandidateCapacity, 0);
        c.candidateValue.assign(kCandidateCapacity, 0.0f);
    }
    newAges.assign(kMaxBlockFrames, 0);
    newValues.assign(kMaxBlockFrames, 0.0f);
}

void PeakMeter::init(int newChannels, double newSampleRate)
{
    ProcessBlock::init(newChannels, newSampleRate);
}

// Puts the first w samples of the history newest first, as a history that only ever moved its
// first `window` samples holds them, rebuilds the candidates from them and turns them back into
// a ring for the window w.
void PeakMeter::relayout(Channel& c, unsigned long w)
{
    float* h = c.history.data();
    if (c.w != 0)
    {
        std::rotate(h, h + c.next, h + c.w);
        std::reverse(h, h + c.w);
    }
    c.first = c.end = 0;
    for (unsigned long i = w; i-- > 0;)
    {
        const float x = std::fabs(h[i]);
        if (!(x > 0.0f))
            continue;
        while (c.end != c.first && c.candidateValue[(c.end - 1) & kCandidateMask] <= x)
            --c.end;
        c.candidateAge[c.end & kCandidateMask] = c.samples - static_cast<uint32_t>(i) - 1;
        c.candidateValue[c.end & kCandidateMask] = x;
        ++c.end;
    }
    std::reverse(h, h + w);
    c.next = 0;
    c.w = w;
}

void PeakMeter::process(float* buffer, unsigned long n, unsigned long channel, ProcessBlockParameters)
{
    // Only two channels have a history.
    if (channel >= static_cast<unsigned long>(kMaxChannels) || n == 0)
        return;

    Channel& c = state[channel];
    const unsigned long w = static_cast<unsigned long>(std::min<uint64_t>(std::max<uint64_t>(window, 1), kMaxBlockFrames));
    if (w != c.w)
        relayout(c, w);

    // Only the last `w` samples of a longer call can still be in the window.
    if (n > w)
    {
        c.samples += static_cast<uint32_t>(n - w);
        buffer += n - w;
        n = w;
    }

    float* h = c.history.data();
    const unsigned long head = std::min(n, w - c.next);
    std::memcpy(h + c.next, buffer, head * sizeof(float));
    std::memcpy(h, buffer + head, (n - head) * sizeof(float));
    c.next = c.next + n >= w ? c.next + n - w : c.next + n;

    // The call's own candidates: from the newest sample back, each magnitude above all newer ones
    // (zero never raises the peak above its floor of 0, NaN never wins a comparison).
    uint32_t* ages = newAges.data();
    float* values = newValues.data();
    unsigned long found = 0;
    float running = 0.0f;
    for (unsigned long i = n; i-- > 0;)
    {
        const float x = std::fabs(buffer[i]);
        if (x > running)
        {
            running = x;
            ages[found] = c.samples + static_cast<uint32_t>(i);
            values[found] = x;
            ++found;
        }
    }

    uint32_t first = c.first, end = c.end;
    if (found != 0)
    {
        // Earlier candidates no larger than the call's largest sample can never be the peak again.
        while (end != first && c.candidateValue[(end - 1) & kCandidateMask] <= running)
            --end;
        for (unsigned long k = found; k-- > 0;)
        {
            c.candidateAge[end & kCandidateMask] = ages[k];
            c.candidateValue[end & kCandidateMask] = values[k];
            ++end;
        }
    }
    c.samples += static_cast<uint32_t>(n);
    // Candidates older than the window's oldest sample leave.
    while (first != end && c.samples - c.candidateAge[first & kCandidateMask] > w)
        ++first;
    c.first = first;
    c.end = end;

    // A held peak keeps its level; the logarithm is only taken when the peak moves.
    const float peak = first != end ? c.candidateValue[first & kCandidateMask] : 0.0f;
    if (peak != c.measuredPeak)
    {
        float level = 20.0f * std::log10(std::max(peak, 1e-6f));
        if (offsetLevel)
            level = std::max(level + 100.0f, 0.0f);
        c.measuredPeak = peak;
        c.measuredLevel = level;
    }
    levels[channel] = c.measuredLevel;
}

float PeakMeter::getPeak() const
{
    const int count = std::min(channels, kMaxChannels);
    float peak = levels[0];
    for (int c = 1; c < count; ++c)
        peak = std::max(peak, levels[c]);
    return peak;
}

float PeakMeter::getLevel(unsigned long channel) const
{
    return channel < static_cast<unsigned long>(kMaxChannels) ? levels[channel] : levels[0];
}
