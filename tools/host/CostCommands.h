#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

// Subcommands that measure what the plug-in costs a host: processor time per render call and
// the time and memory it takes to load.
namespace CostCommands
{
// cost BUNDLE: one held note rendered at one or more block sizes, interleaved runs, thread CPU
// time per render call and as a share of one core; optionally against a reference bundle.
int cost(CommandLine& cl);

// load-cost BUNDLE: milliseconds and resident memory of loading, creating and preparing.
int loadCost(CommandLine& cl);

juce::String getUsage();
} // namespace CostCommands
