#pragma once

#include "CommandLine.h"
#include "PluginHost.h"

#include <juce_core/juce_core.h>

// The factory library as the plug-in carries it (the same archive, linked into the host), so that a
// render can start from any shipped preset.
namespace FactoryPresets
{
// Every preset as "Pack/Name", in archive order.
juce::StringArray list();

// Loads a preset into the instance as one restored state: the preset's values written over the
// instance's state (a factory preset holds every parameter; one that leaves any out is refused). `name` is "Pack/Name" or
// a plain name (the first preset of that name), either in any case. Throws HostFailure when no preset matches.
void load(PluginHost& host, const juce::String& name);
} // namespace FactoryPresets
