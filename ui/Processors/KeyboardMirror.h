#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The incoming notes and channel-1 wheels, as single atomic words the processor owns: the audio
// thread writes them while it plays, an open editor's keyboard strip polls them on its tick. The
// editor may close at any moment; nothing here points at it.
class KeyboardMirror
{
public:
    static constexpr int noteCount = 128;
    static constexpr int wordCount = noteCount / 32;

    // Audio thread. Notes outside 0..127 are ignored.
    void noteOn(int note, bool secondary) { change(note, secondary, true); }
    void noteOff(int note, bool secondary) { change(note, secondary, false); }
    void allNotesOff()
    {
        for (int i = 0; i < wordCount; ++i)
        {
            words[0][static_cast<std::size_t>(i)].store(0, std::memory_order_release);
            words[1][static_cast<std::size_t>(i)].store(0, std::memory_order_release);
        }
    }
    // 0..1, 0.5 the centre.
    void pitchWheel(float position) { pitch.set(position); }
    // 0..1.
    void modWheel(float position) { mod.set(position); }

    // Any thread.
    std::uint32_t noteWord(int word, bool secondary) const
    {
        return words[secondary ? 1 : 0][static_cast<std::size_t>(word)].load(std::memory_order_acquire);
    }
    bool isNoteOn(int note, bool secondary) const
    {
        if (note < 0 || note >= noteCount)
            return false;
        return (noteWord(note / 32, secondary) >> (note % 32) & 1u) != 0;
    }

    // A wheel: the writer stores the position, then bumps the counter; a reader that sees a new
    // count reads the position after it, so a move during the read shows on the next one.
    class Wheel
    {
    public:
        void set(float position)
        {
            value.store(position, std::memory_order_relaxed);
            count.fetch_add(1, std::memory_order_release);
        }
        std::uint32_t changes() const { return count.load(std::memory_order_acquire); }
        float position() const { return value.load(std::memory_order_relaxed); }

    private:
        std::atomic<float> value{0.0f};
        std::atomic<std::uint32_t> count{0};
    };

    Wheel pitch;
    Wheel mod;

private:
    void change(int note, bool secondary, bool on)
    {
        if (note < 0 || note >= noteCount)
            return;
        auto& word = words[secondary ? 1 : 0][static_cast<std::size_t>(note / 32)];
        const std::uint32_t bit = 1u << (note % 32);
        if (on)
            word.fetch_or(bit, std::memory_order_acq_rel);
        else
            word.fetch_and(~bit, std::memory_order_acq_rel);
    }

    std::array<std::array<std::atomic<std::uint32_t>, wordCount>, 2> words{};
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free);
