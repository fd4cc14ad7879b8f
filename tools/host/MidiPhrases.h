#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// MIDI to render: built-in phrases and standard MIDI files, as a sequence whose time stamps
// are seconds from the start of the render.
namespace MidiPhrases
{
// Names of the built-in phrases ("demo", "note", "chord", "mpe", "mpe-expression",
// "mpe-bend", "mpe-plain", "none"). "mpe-expression" plays four notes on member channels with
// pressure, slide and bend; "mpe-bend" the same notes with the bends alone, "mpe-plain"
// without any of them.
juce::StringArray getPhraseNames();

// Builds a built-in phrase at `tempo` BPM. Returns false for an unknown name.
bool buildPhrase(const juce::String& name, double tempo, juce::MidiMessageSequence& result);

// Reads every track of a standard MIDI file (meta events dropped). Times in ticks are taken
// as quarter notes and placed at the host's `tempo`, so the file follows the transport the
// way a clip follows a DAW's tempo; SMPTE-timed files keep their absolute times.
bool loadMidiFile(const juce::File& file, double tempo, juce::MidiMessageSequence& result, juce::String& error);

// Time of the last event, in seconds (0 for an empty sequence).
double getEndTime(const juce::MidiMessageSequence& sequence);

// One MIDI message given on the command line as "TIME:BYTES": TIME in seconds from the start
// of the render, BYTES the message as hex bytes separated by commas or spaces, e.g.
// "0.5:92,45,64" (note-on, channel 3, A4, velocity 100). Only complete channel messages are
// accepted. Returns false with the reason in `error`.
bool parseEvent(const juce::String& text, juce::MidiMessage& result, juce::String& error);

// Adds messages to a sequence. At one time stamp note-offs still come first; otherwise the
// added messages follow what is there, in the order given.
void addEvents(juce::MidiMessageSequence& sequence, const std::vector<juce::MidiMessage>& messages);

// A note from its note-on to its note-off (or to the end of time when it is never released).
struct NoteSpan
{
    int channel;  // 1..16
    int note;
    double start;  // seconds
    double end;
};

std::vector<NoteSpan> getNotes(const juce::MidiMessageSequence& sequence);
} // namespace MidiPhrases
