#pragma once

#include "CommandLine.h"

// Commands that hand factory presets to the plug-in through its state.
namespace PresetCommands
{
// preset-library BUNDLE --presets FOLDER|ARCHIVE: loads every preset into one instance, checks
// the values and the preset name the plug-in reports, and renders a short phrase with each.
int presetLibrary(CommandLine& cl);

// demo-piece BUNDLE --presets FOLDER|ARCHIVE --out FILE.wav: a short piece whose sections
// play different factory presets, each with a phrase of its own.
int demoPiece(CommandLine& cl);

juce::String getUsage();
} // namespace PresetCommands
