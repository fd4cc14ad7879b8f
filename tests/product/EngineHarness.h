#pragma once

// Drives the product kernel the way the host processor does: MIDI split into event blocks at
// note-on and note-off positions, every message handed to the kernel before the render call of
// its event block, render calls of at most one host block, output channels through a BufferList.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "KivoDSPKernel.h"
#include "KivoParameterList.h"

namespace enginetest
{
using K = KivoParameterList;

struct MidiEvent
{
    unsigned long sample = 0;
    std::array<unsigned char, 3> bytes{};
    std::size_t length = 3;

    bool isNote() const
    {
        const int kind = bytes[0] & 0xF0;
        return kind == 0x80 || kind == 0x90;
    }
};

// channel: 0..15 (MIDI channel 1 is 0).
inline MidiEvent noteOn(unsigned long sample, int note, int velocity = 100, int channel = 0)
{
    return {sample, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(note),
                     static_cast<unsigned char>(velocity)}, 3};
}

inline MidiEvent noteOff(unsigned long sample, int note, int channel = 0)
{
    return {sample, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(note), 0}, 3};
}

inline MidiEvent controller(unsigned long sample, int number, int value, int channel = 0)
{
    return {sample, {static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(number),
                     static_cast<unsigned char>(value)}, 3};
}

// value: 0..16383, 8192 is the centre.
inline MidiEvent pitchWheel(unsigned long sample, int value, int channel = 0)
{
    return {sample, {static_cast<unsigned char>(0xE0 | channel), static_cast<unsigned char>(value & 0x7F),
                     static_cast<unsigned char>((value >> 7) & 0x7F)}, 3};
}

inline MidiEvent channelPressure(unsigned long sample, int value, int channel = 0)
{
    return {sample, {static_cast<unsigned char>(0xD0 | channel), static_cast<unsigned char>(value), 0}, 2};
}

struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
};

class EngineHarness
{
public:
    explicit EngineHarness(double sampleRate = 48000.0, int channels = 2)
        : kernel(createKivoDSPKernel()), left(4096, 0.0f), right(4096, 0.0f)
    {
        kernel->init(channels, sampleRate);
        outputs[0] = left.data();
        outputs[1] = channels > 1 ? right.data() : nullptr;
        kernel->setBuffers(&outputs);
    }

    // A new interface value, in force from the next render call on (ramped ones without a ramp).
    void set(unsigned long index, float value)
    {
        kernel->setParameter(index, value);
        Parameter* p = parameter(index);
        if (p != nullptr && !p->isStepped())
            p->init();
    }

    // A new interface value the way the host hands it over (ramped ones ramp).
    void automate(unsigned long index, float value) { kernel->setParameter(index, value); }

    Parameter* parameter(unsigned long index) const
    {
        return kernel->getParameters()->getDSPParameter(static_cast<int>(index));
    }

    KivoMonoSynth& voice() const { return *kernel->synth->voices.front(); }

    void send(const MidiEvent& event)
    {
        kernel->handleMIDIEvent(event.bytes.data(), event.length, static_cast<long long>(event.sample), 0);
    }

    // One render call of n frames (n <= 4096) into the harness's host buffers from offset 0.
    void call(unsigned long n) { kernel->process(n, 0, 0); }

    // Called after every render call with the call's first sample (from the start of the
    // rendering) and its length, while the voice still holds that call's buffers.
    using CallObserver = std::function<void(unsigned long start, unsigned long n)>;

    // Renders `frames` samples in host blocks of `hostBlock` frames; events are sorted by sample.
    Rendered render(unsigned long frames, std::vector<MidiEvent> events, unsigned long hostBlock = 512,
                    const CallObserver& observer = nullptr)
    {
        std::stable_sort(events.begin(), events.end(),
                         [](const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; });
        Rendered result;
        result.left.reserve(frames);
        result.right.reserve(frames);
        std::size_t next = 0;

        for (unsigned long blockStart = 0; blockStart < frames; blockStart += hostBlock)
        {
            const unsigned long blockLength = std::min(hostBlock, frames - blockStart);
            const unsigned long blockEnd = blockStart + blockLength;

            // Event-block starts: the block start and every note event at a new position.
            std::vector<unsigned long> starts{0};
            for (std::size_t i = next; i < events.size() && events[i].sample < blockEnd; ++i)
            {
                const unsigned long at = events[i].sample - blockStart;
                if (events[i].isNote() && at != starts.back())
                    starts.push_back(at);
            }
            starts.push_back(blockLength);

            for (std::size_t s = 0; s + 1 < starts.size(); ++s)
            {
                const unsigned long from = starts[s];
                const unsigned long to = starts[s + 1];
                while (next < events.size() && events[next].sample < blockStart + to)
                    send(events[next++]);
                kernel->process(to - from, from, 0);
                if (observer)
                    observer(blockStart + from, to - from);
            }

            result.left.insert(result.left.end(), left.begin(), left.begin() + static_cast<long>(blockLength));
            result.right.insert(result.right.end(), right.begin(), right.begin() + static_cast<long>(blockLength));
        }
        return result;
    }

    std::unique_ptr<KivoDSPKernel> kernel;
    std::vector<float> left;
    std::vector<float> right;
    BufferList outputs;
};

// Largest absolute sample from `from` to `to`.
inline float peakOf(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1))
{
    to = std::min(to, signal.size());
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(signal[i]));
    return peak;
}

inline bool allFinite(const std::vector<float>& signal)
{
    return std::all_of(signal.begin(), signal.end(), [](float v) { return std::isfinite(v); });
}

// Hz of a fractional MIDI note, as the voice computes it.
inline double hertzOf(double note)
{
    return 8.175799369812012 * std::exp(note * 0.0577622652053833);
}
} // namespace enginetest
