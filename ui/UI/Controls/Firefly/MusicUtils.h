#pragma once

#include <juce_core/juce_core.h>

// Note names of MIDI note numbers.
class MusicUtils
{
public:
    // Name and octave without space: 69 gives "A4", 60 "C4", 0 "C-1".
    static juce::String noteNumberToNoteName(int note)
    {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const int position = ((note + 240) % 12 + 12) % 12;
        return juce::String(names[position]) + juce::String(note / 12 - 1);
    }
};
