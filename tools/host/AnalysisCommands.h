#pragma once

#include "CommandLine.h"

// Subcommands that measure rendered audio rather than just produce it.
namespace AnalysisCommands
{
// analyse FILE.wav: onsets, their spacing, the pitch and level over spans.
int analyse(CommandLine& cl);

// compare-wav A.wav B.wav: window levels and onsets of two renders of the same MIDI.
int compareWav(CommandLine& cl);

// render-matrix BUNDLE: the same MIDI at several sample rates and block sizes, each render
// checked on its own and compared with the first block size at its rate.
int renderMatrix(CommandLine& cl);

// The usage lines of the three commands.
juce::String getUsage();
} // namespace AnalysisCommands
