#pragma once

#include <juce_core/juce_core.h>

// The host's subcommands. Each returns the process exit code (0 when everything held) and
// throws UsageError or HostFailure (CommandLine.h) to stop with a message.
namespace HostCommands
{
// Runs `command` with the arguments that follow it; returns -1 when there is no such command.
int run(const juce::String& command, const juce::StringArray& args);

// The usage text printed by "help" and after a usage error.
juce::String getUsage();
} // namespace HostCommands
