#pragma once

#include <juce_core/juce_core.h>

namespace MusicUtils
{
// A black key: note modulo 12 is 1, 3, 6, 8 or 10 (negative notes are not).
inline bool isNoteAccidental(int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// Name and octave without space: 69 gives "A4", 60 "C4", 0 "C-1".
inline juce::String noteNumberToNoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int position = ((note + 240) % 12 + 12) % 12;
    return juce::String(names[position]) + juce::String(note / 12 - 1);
}
} // namespace MusicUtils
