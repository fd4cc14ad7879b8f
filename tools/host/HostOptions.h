#pragma once

#include "CommandLine.h"
#include "HostPlayHead.h"
#include "PluginHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Command-line options that several subcommands share, and what they turn into.

// A path relative to the working directory.
juce::File toFile(const juce::String& path);

// --rate HZ, --block FRAMES and --channels 1|2.
HostSettings takeHostSettings(CommandLine& cl);

// Reads a saved plug-in state and checks that it decodes; throws HostFailure otherwise.
juce::MemoryBlock readStateFile(const juce::String& path);

// --param Name=value (normalised), --param-text Name=text, --param-unchecked Name=value and
// --random-params SEED.
struct ParameterSettings
{
    juce::StringArray normalised;
    juce::StringArray texts;
    // Sent as given, NaN and values outside 0..1 included, as a misbehaving host would.
    juce::StringArray unchecked;
    std::optional<int> randomSeed;

    static ParameterSettings take(CommandLine& cl);

    // Random values first, so explicit settings win over them.
    void applyTo(PluginHost& host) const;
};

// What to render, apart from the sample rate and block size: the MIDI (a MIDI file, a built-in
// phrase and/or single --midi-event messages), the transport, the length, a state to start from,
// parameter settings, parameter changes during the render and a pre-roll. `take` reads the options; `load` reads the files they name,
// so that a wrong command line is reported before any file is touched.
struct RenderRequest
{
    std::optional<juce::String> midiPath;
    std::optional<juce::String> phrase;
    juce::StringArray eventTexts;
    std::optional<double> seconds;
    std::optional<double> tail;
    std::optional<juce::String> statePath;
    std::optional<juce::String> preset; // a factory preset, loaded after the state
    double prerollSeconds = 0.0;
    TransportSettings transport;
    ParameterSettings parameters;
    // --bypass SECONDS:0|1: the host's bypass switched off or on between blocks during the render.
    std::vector<std::pair<double, bool>> bypassChanges;
    // --automation TIME:Name=value and --automation-text TIME:Name=text.
    juce::StringArray automation;
    juce::StringArray automationTexts;

    // Filled by load().
    juce::MidiMessageSequence events;
    juce::String source;
    std::optional<juce::MemoryBlock> state;

    static RenderRequest take(CommandLine& cl);
    void load();

    // Total length: --seconds, or the last event plus --tail (1 s when neither is given).
    double getLengthSeconds() const;
    juce::int64 getNumFrames(double sampleRate) const;

    // A fresh instance of the bundle, set up the way a DAW opens a project: the state first,
    // then the audio set-up, then the parameter settings. With --preroll the instance then
    // renders that much silence on the stopped transport, which is dropped: parameter changes
    // glide in over a few blocks, and a DAW's engine has run long before play is pressed.
    // The bypass changes are scheduled for the renders after that.
    std::unique_ptr<PluginHost> createHost(const juce::String& bundlePath, const HostSettings& settings) const;

    // The parameter changes during the render, resolved against the instance's parameters.
    std::vector<AutomationPoint> getAutomation(const PluginHost& host) const;
};
