#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

// Subcommands that automate the plug-in as a DAW does with its editor closed.
namespace AutomationCommands
{
// automate BUNDLE: renders as an offline bounce does, moving a few random parameters every block through the
// process call's parameter changes; fails when the plug-in reports an edit of its own or a
// parameter does not end at the host's last value.
int automate(CommandLine& cl);

juce::String getUsage();
} // namespace AutomationCommands
