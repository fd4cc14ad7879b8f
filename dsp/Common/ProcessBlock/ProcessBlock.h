#pragma once

#include <cstdint>

// Largest number of frames one process call may cover; every work buffer of a block holds this many.
inline constexpr unsigned long kMaxBlockFrames = 4096;

// Parameter records are plain structures copied into each call. A continuous input is a triple of
// consecutive fields: a value for the whole call, a buffer of n per-sample values (may be null) and a
// flag that selects the buffer. Inputs that only exist per sample (triggers, gates, phase modulation)
// are single float pointers, null when absent; per-channel inputs are an array of float pointers
// indexed by channel.
struct ProcessBlockParameters
{
};

// Base of every signal-processing block: the sample rate and channel count the block was set up with
// and the chunk length it prefers. Blocks process in place and never allocate while processing.
class ProcessBlock
{
public:
    virtual ~ProcessBlock() = default;

    // Called before the first process and whenever the host changes rate or channel count. Blocks with
    // per-channel state or sub-blocks extend it.
    virtual void init(int channels, double sampleRate);

    // Forgets all signal history (phases, envelope levels, filter memories).
    virtual void clear() {}

    double sampleRate = 44100.0;
    int channels = 2;
    uint64_t blockSize = 64;
};

// A block with per-channel state: channel selects the state (0 <= channel < channels).
template <typename P>
class MultiChannelProcessBlock : public ProcessBlock
{
public:
    virtual void process(float* buffer, unsigned long n, unsigned long channel, P parameters)
    {
        (void) buffer;
        (void) n;
        (void) channel;
        (void) parameters;
    }
};

// A block without per-channel state.
template <typename P>
class MonoProcessBlock : public ProcessBlock
{
public:
    virtual void process(float* buffer, unsigned long n, P parameters)
    {
        (void) buffer;
        (void) n;
        (void) parameters;
    }
};
