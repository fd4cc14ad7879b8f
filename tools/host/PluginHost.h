#pragma once

#include "HostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

// Sample rate, largest block and output channel count the host prepares the plug-in with.
struct HostSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int outputChannels = 0;  // 0: keep the plug-in's default layout of its main output bus
};

struct BusInfo
{
    juce::String name;
    int channels = 0;
    bool enabled = false;
};

// What the host learns about the plug-in: from the bundle's class info (vendor, version,
// category) and from the created instance (buses, MIDI, latency, tail).
struct PluginIdentity
{
    juce::String vendor;
    juce::String name;          // class name from the factory
    juce::String instanceName;  // what the created instance reports
    juce::String version;
    juce::String category;      // VST3 sub-categories, e.g. "Instrument|Synth"
    juce::String identifier;    // JUCE's identifier string of the class
    bool isInstrument = false;
    std::vector<BusInfo> inputBuses;
    std::vector<BusInfo> outputBuses;
    bool acceptsMidi = false;
    bool producesMidi = false;
    int latencySamples = 0;
    double tailSeconds = 0.0;
};

// One host parameter as JUCE's VST3 host exposes it. Values are normalised (0..1).
struct ParameterInfo
{
    int index = 0;
    juce::String id;  // the VST3 parameter id, as a decimal string
    juce::String name;
    juce::String label;
    float defaultValue = 0.0f;
    juce::String defaultText;
    float value = 0.0f;
    juce::String valueText;
    int numSteps = 0;
    bool discrete = false;
    bool boolean = false;
    bool automatable = false;
    bool bypass = false;
};

// A parameter change at a frame of a render. The host hands it over with the block that holds
// the frame, as a DAW hands a VST3 plug-in its automation points with each block; the plug-in
// takes the value at the start of that block.
struct AutomationPoint
{
    juce::int64 frame = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
};

// MIDI beyond the end of a render, and MIDI the plug-in left in a block, are reported.
struct RenderResult
{
    juce::AudioBuffer<float> audio;
    juce::int64 numFrames = 0;
    int numBlocks = 0;
    int eventsSent = 0;
    int eventsBeyondEnd = 0;
    int blocksWithMidiLeft = 0;
    int firstBlockWithMidiLeft = -1;
    int midiEventsLeft = 0;
};

// One loaded plug-in instance. Everything runs on the message thread (the host's main thread):
// creation, state, parameters and rendering, as JUCE's VST3 host expects for all but the
// audio calls, which a DAW makes on its audio thread but which carry no thread requirement.
class PluginHost
{
public:
    // Loads the first plug-in class of a .vst3 bundle (a path inside the bundle also works)
    // and creates an instance. Throws HostFailure with the reason when that fails.
    static std::unique_ptr<PluginHost> load(const juce::File& bundleOrInside, const HostSettings& settings);

    // The two steps of load(), for many instances of one bundle: reading the bundle's first
    // plug-in class, and creating an instance of a class read before.
    static juce::PluginDescription describe(const juce::File& bundleOrInside);
    static std::unique_ptr<PluginHost> create(const juce::PluginDescription& description, const HostSettings& settings);

    ~PluginHost();

    juce::AudioPluginInstance& getInstance() { return *instance; }
    const juce::PluginDescription& getDescription() const { return description; }
    // prepareToPlay with the settings; called once before the first block.
    void prepare();

    PluginIdentity getIdentity() const;

    // The parameters a DAW offers for automation, and the bypass parameter. Parameters the
    // host cannot automate are left out (JUCE's VST3 client adds 16 x 130 of them as stand-ins
    // for MIDI controllers, pitch bend and pressure, which a VST3 host sends as parameters);
    // getNumUnlistedParameters() counts them.
    std::vector<ParameterInfo> getParameters() const;
    int getNumUnlistedParameters() const;

    // Finds a parameter by name or by id; null when there is none.
    juce::AudioProcessorParameter* findParameter(const juce::String& nameOrId) const;

    // Applies "Name=value" (normalised 0..1) or, with `asText`, "Name=display text".
    // Throws HostFailure when the parameter does not exist or the value is out of range.
    void applyParameterSetting(const juce::String& setting, bool asText);

    // Reads "TIME:Name=value" (seconds, normalised 0..1) or, with `asText`, "TIME:Name=text"
    // into a change at the frame of TIME; throws as applyParameterSetting does.
    AutomationPoint parseAutomationPoint(const juce::String& text, bool asText) const;

    // Applies "Name=value" with any number the text reads as ("nan", "inf", "1.5", "-2"),
    // without the checks a well-behaved host makes.
    void applyUncheckedValue(const juce::String& setting);

    // Sets every automatable parameter except bypass to a random value from `seed`.
    void randomiseParameters(juce::int64 seed);

    // A host parameter set to a normalised value between blocks, as a DAW's automation does:
    // before the first block that starts at or after `frame` (counted from a render's start).
    using ScheduledChange = AutomationPoint;

    // The changes every later render makes, in order of their frames.
    void setScheduledChanges(std::vector<ScheduledChange> changes);

    // Renders `numFrames` frames with the given MIDI (time stamps in seconds) and transport, and
    // the parameter changes in `automation` (in any order) before the blocks that hold them.
    RenderResult render(const juce::MidiMessageSequence& events, juce::int64 numFrames, const TransportSettings& transport,
                        const std::vector<AutomationPoint>& automation = {});

    // Processes one block without MIDI on a stopped transport, so parameter changes made by
    // the host reach the plug-in's processor before its state is read.
    void settle();

    // Runs the message loop for `milliseconds`, so the plug-in's timers can answer the host.
    static void idle(int milliseconds);

    juce::MemoryBlock saveState();
    void restoreState(const juce::MemoryBlock& state);
    // The state a host would hand back for a plug-in whose own bytes are `processorData`.
    static juce::MemoryBlock wrapProcessorData(const juce::MemoryBlock& processorData);

    // Resolves a bundle path: the path itself when it is a .vst3 folder, else the nearest
    // enclosing .vst3 folder. Returns an invalid File when there is none.
    static juce::File findBundle(const juce::File& path);

private:
    PluginHost() = default;

    // The parameter and the normalised value of "Name=value" or "Name=text".
    std::pair<juce::AudioProcessorParameter*, float> resolveSetting(const juce::String& setting, bool asText) const;

    // Lets asynchronous work of JUCE's VST3 host (component restarts, parameter hand-over
    // to the edit controller) run before the host goes on.
    static void pumpMessages();

    HostSettings settings;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool prepared = false;
    std::vector<ScheduledChange> scheduledChanges;
};

// Formats a normalised value the way the listings print it.
juce::String formatValue(float value);

// Prints the current values: a count, then "index id name value text" rows.
void printParameterValues(const std::vector<ParameterInfo>& params);
