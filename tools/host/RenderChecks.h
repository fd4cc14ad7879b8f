#pragma once

#include "AudioAnalysis.h"
#include "CheckList.h"
#include "CommandLine.h"
#include "MidiPhrases.h"
#include "PluginHost.h"

#include <optional>

// Checks on rendered audio that the render commands share: finite output and drained MIDI,
// sound where notes play, silence after the release, and the comparison of two renders of
// the same MIDI (e.g. at two block sizes).

// Finite samples, and no MIDI left in any block.
void checkRenderBasics(const RenderResult& result, CheckList& checks);

// --expect-notes (every note of the MIDI sounds above --sound-floor, -60 dBFS by default)
// and --expect-silence-after SECONDS (every sample from that long after the last MIDI event
// is exactly 0).
struct SoundExpectations
{
    bool notesSound = false;
    double soundFloorDb = -60.0;
    std::optional<double> silentAfter;

    static SoundExpectations take(CommandLine& cl);
    void check(const juce::AudioBuffer<float>& audio, double sampleRate, const juce::MidiMessageSequence& events,
               CheckList& checks) const;
};

// The RMS over each note's span, from its note-on to its note-off (or the end of the audio),
// must reach `floorDb`. Notes that start after the end of the audio are not counted.
void checkNotesSound(const juce::AudioBuffer<float>& audio, double sampleRate,
                     const std::vector<MidiPhrases::NoteSpan>& notes, double floorDb, CheckList& checks);

// Every sample from `fromSeconds` to the end must be exactly 0.
void checkSilentFrom(const juce::AudioBuffer<float>& audio, double sampleRate, double fromSeconds, CheckList& checks);

// --onset-threshold DB (-80) and --onset-gap FRAMES (64).
AudioAnalysis::OnsetSettings takeOnsetSettings(CommandLine& cl);

// How closely two renders of the same MIDI must agree. Audio need not be bit-exact across
// block sizes (phases and coefficients advance per render call), but the notes must be the
// same: the RMS of every window within `levelTolerance` (relative) wherever either render is
// above `levelFloorDb`, and the onsets at the same frames within `onsetTolerance`.
struct ComparisonSettings
{
    int window = 256;
    double levelTolerance = 0.05;
    double levelFloorDb = -60.0;
    int onsetTolerance = 1;
    int minOnsets = 0;  // fewer onsets than this in the reference fails (no vacuous comparison)
    bool levelsOnly = false;  // for sounds without silence between notes, where onsets mean nothing
    double fromSeconds = 0.0;  // where the comparison starts
    AudioAnalysis::OnsetSettings onsets;

    // --window, --level-tolerance, --level-floor, --onset-tolerance, --min-onsets,
    // --levels-only (a flag), --compare-from and the onset settings.
    static ComparisonSettings take(CommandLine& cl);
};

void compareRenders(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& candidate, double sampleRate,
                    const ComparisonSettings& settings, const juce::String& what, CheckList& checks);

// "1.234567 s"
juce::String formatSeconds(double seconds);
// "-12.34 dBFS" or "-inf dBFS"
juce::String formatDecibels(double gain);
