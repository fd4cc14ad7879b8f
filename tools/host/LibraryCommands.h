#pragma once

#include "CommandLine.h"

// Measures of the factory library as a listener meets it, for the library report
// (tools/presets/library_report.py), which runs them and judges the figures.
namespace LibraryCommands
{
// library-measure BUNDLE --presets FOLDER|ARCHIVE --out FILE.tsv [--select PACK/NAME ...]
// [--shard K/N]: plays every chosen preset through fresh instances and writes one row of
// figures per preset, with its spectrograms.
int measure(CommandLine& cl);

// library-pairs FILE.tsv ... [--above R]: the pairs of presets whose spectrograms correlate
// above R on the phrases without or with expression.
int pairs(CommandLine& cl);

juce::String getUsage();
} // namespace LibraryCommands
