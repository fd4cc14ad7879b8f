#pragma once

#include "CommandLine.h"

// Subcommands that talk to the plug-in's edit controller itself, through the VST3 interfaces,
// where JUCE's hosting keeps it out of reach.
namespace ControllerCommands
{
// controller-values BUNDLE: a component and its edit controller made from the bundle's
// factory and wired as a DAW wires them; values sent to every parameter and read back.
int controllerValues(CommandLine& cl);

juce::String getUsage();
} // namespace ControllerCommands
