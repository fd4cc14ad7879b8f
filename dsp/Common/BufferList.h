#pragma once

// The output channel pointers of one render call, handed by the processor to the kernel.
// The main output is mono or stereo, so two slots; an unused slot stays null.
struct BufferList
{
    static constexpr int maximumChannels = 2;

    float* channels[maximumChannels] = {nullptr, nullptr};

    float*& operator[](int channel) { return channels[channel]; }
    float* operator[](int channel) const { return channels[channel]; }
};
