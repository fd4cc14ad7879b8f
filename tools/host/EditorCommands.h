#pragma once

#include "CommandLine.h"

// Subcommands that open the plug-in's editor in a real window; they need an X display.
namespace EditorCommands
{
// editor BUNDLE: opens and closes the editor, optionally while a thread renders with
// automation, reports its size and limits, sends real pointer input, takes a screenshot.
int editor(CommandLine& cl);

juce::String getUsage();
} // namespace EditorCommands
