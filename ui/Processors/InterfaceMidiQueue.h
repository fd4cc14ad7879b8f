#pragma once

#include <array>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

// Bounded single-producer single-consumer queue of short MIDI messages with their note time:
// the message thread (on-screen keyboard and wheels) pushes, the audio thread pops. Neither
// side allocates, locks or waits.
class InterfaceMidiQueue
{
public:
    static constexpr int capacity = 1024;
    // Channel messages only: the kernel reads nothing longer.
    static constexpr int maximumMessageBytes = 3;

    struct Entry
    {
        std::uint8_t bytes[maximumMessageBytes] = {};
        int size = 0;
        long long noteTime = 0;
    };

    // Producer side. False (and nothing queued) when the queue is full or the message is
    // empty or too long.
    bool push(const juce::MidiMessage& message, long long noteTime)
    {
        const int size = message.getRawDataSize();
        if (size <= 0 || size > maximumMessageBytes)
            return false;
        const auto scope = fifo.write(1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;
        Entry& entry = entries[static_cast<std::size_t>(scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
        std::copy(message.getRawData(), message.getRawData() + size, entry.bytes);
        entry.size = size;
        entry.noteTime = noteTime;
        return true;
    }

    // Consumer side: calls handler(entry) for every waiting entry, oldest first.
    template <typename Handler>
    void drain(Handler&& handler)
    {
        const auto scope = fifo.read(fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            handler(entries[static_cast<std::size_t>(scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            handler(entries[static_cast<std::size_t>(scope.startIndex2 + i)]);
    }

    int getNumReady() const { return fifo.getNumReady(); }

private:
    // AbstractFifo keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo{capacity + 1};
    std::array<Entry, capacity + 1> entries{};
};
