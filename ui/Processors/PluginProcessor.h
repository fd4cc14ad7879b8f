#pragma once

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "DSPKernel.h"
#include "Preset/PresetManager.h"
#include "Preset/PresetManagerDelegate.h"
#include "Processors/AppProperties.h"
#include "Processors/HostParameter.h"
#include "Processors/InterfaceMidiQueue.h"
#include "Processors/WebService.h"

// The object the host talks to: publishes the kernel's engine parameters as host parameters
// in a value tree with undo, forwards every change to the kernel, cuts host blocks into event
// blocks at note positions, copies the host's transport into the kernel, acts as the preset
// library's delegate, saves and restores the project state, owns the settings file and runs
// the start-up web fetch.
//
// Threads: processBlock and everything it calls run on the audio thread and never allocate,
// lock or wait; parameterChanged runs on whichever thread changed a parameter; everything
// else (timer, editor calls, preset library calls) runs on the message thread.
class PluginProcessor : public juce::AudioProcessor,
                        public PresetManagerDelegate,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::Timer
{
public:
    static constexpr const char* stateType = "Parameters";
    static constexpr const char* presetNameKey = "PresetName";
    static constexpr const char* presetModifiedKey = "HasPresetBeenModified";
    // A restored state larger than this is not read (one of this plug-in is a few kilobytes).
    static constexpr int maximumStateBytes = 1 << 20;
    // A restored preset name longer than this (in UTF-8) is dropped.
    static constexpr int maximumPresetNameBytes = 1024;

    // Takes ownership of the kernel (parameters allocated and initialised) and of the preset
    // library. With webService disabled no request is made.
    PluginProcessor(DSPKernel* kernel, std::string productCode, PresetManager* presetManager,
                    const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings webService = {});
    ~PluginProcessor() override;

    // Framework answers.
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "None"; }
    void changeProgramName(int, const juce::String&) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void prepareToPlay(double sampleRate, int blockSize) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass (the framework's own bypass parameter): the instrument goes on following
    // the MIDI, so nothing hangs when the bypass ends, but starts no notes, and its output fades
    // to silence. Entering and leaving fade over bypassFadeSeconds.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    static constexpr double bypassFadeSeconds = 0.005;

    // Host state: the value tree as XML plus the current preset's name and modified flag.
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;

    // Parameters.
    void parameterChanged(const juce::String& id, float value) override;
    virtual bool hasKeyboard() { return false; }
    // New random values for every randomisable parameter, as one undo step.
    virtual void randomize();
    void undo();
    void redo();
    // Message thread: the undo history as the editor uses it. A host may restore a state on a
    // thread of its own, which clears the history; these keep it whole meanwhile.
    bool canUndo();
    bool canRedo();
    // Writes pending parameter values into the tree, then opens a new undo step.
    void beginUndoTransaction();

    // Preset library delegate.
    void replaceTreeState(juce::ValueTree state) override;
    void saveFavoritePresets(juce::String text) override;
    void retrieveFavoritePresets() override;
    ParameterList* getParameters() override;
    using juce::AudioProcessor::getParameters;
    juce::ValueTree getCurrentTreeState() override;

    // Message thread: the timer sends queued values to the host and runs the library's
    // deferred re-sort.
    void timerCallback() override;
    void updateParameters();

    // Current plain value of the host parameter of list entry `index` (0 for an index that
    // names no engine parameter).
    float getParameterValue(int index);
    bool idMatchesParameter(const juce::String& id, int index);
    // Queues a value for the host; ignored while a state is being replaced, or when
    // skipIfQueued >= 0 names an index already queued.
    void setParameterValue(int index, float value, int skipIfQueued);
    void forceParameterRefresh(int index);

    // Audio thread.
    void checkTransport();
    virtual void handleMidiMessages(const std::vector<juce::MidiMessage>& messages);
    // Renders `frames` (at most DSPKernel::maximumFrames) from `offset` into the buffer.
    virtual void process(juce::AudioBuffer<float>& buffer, unsigned long frames, unsigned long offset) = 0;
    virtual void midiPanic();
    // Output MIDI of the block; the plug-in sends none.
    virtual void checkOutMidiEvents(juce::MidiBuffer&) {}

    // Message thread: MIDI from the on-screen keyboard and wheels for the next block. Dropped
    // when the queue is full.
    void enqueueInterfaceMidi(const juce::MidiMessage& message, long long noteTime);

    // Message thread: the kernel publishes modulated values only while something reads them.
    // Off from construction; an editor that shows them switches it on while it is open.
    void setModulationFeedback(bool on);
    bool isModulationFeedbackOn() const;

    // Web fetch results; read a text only after its flag reads true (acquire).
    bool isLatestVersionReady() const { return latestVersionReady.load(std::memory_order_acquire); }
    bool isHelpLinkReady() const { return helpLinkReady.load(std::memory_order_acquire); }

    DSPKernel* kernel = nullptr;
    juce::UndoManager undoManager{30000, 30};
    juce::AudioProcessorValueTreeState parameters;
    PresetManager* presetManager = nullptr;
    std::string productCode;
    // Editor memory, message thread only.
    int currentPage = 0;
    bool hasSavedSize = false;
    float savedWidth = -1.0f;
    float savedHeight = -1.0f;
    juce::String helpLink;
    juce::String latestVersion;
    std::atomic<bool> helpLinkReady{false};
    std::atomic<bool> latestVersionReady{false};
    std::map<int, float> hostQueue;
    AppProperties appProperties;
    std::vector<std::future<void>> backgroundTasks;
    double startTime = 0.0;
    std::atomic<bool> queueEnabled{true};
    InterfaceMidiQueue interfaceMidi;

protected:
    // The web fetch task: the latest version, then the help link.
    void retrieveOnlineData();

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // One host block, bypassed or not.
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    // Moves the output's gain toward 0 (bypassed) or 1 over the block.
    void applyBypassFade(juce::AudioBuffer<float>& buffer, bool bypassed);
    // Hands the collected messages to the kernel, then renders [start, end) in calls of at
    // most DSPKernel::maximumFrames.
    void renderEventBlock(juce::AudioBuffer<float>& buffer, unsigned long start, unsigned long end);
    juce::RangedAudioParameter* hostParameter(int index);
    // One undo (false) or redo (true) step, its values set exactly.
    void stepThroughHistory(bool forward);

    // A parameter value a change of the tree made under undoLock, and the value the
    // framework's adapter held for the parameter before.
    struct TreeChange
    {
        HostParameter* parameter;
        float value;
        float adapterValue;
    };
    // What a change of the tree does, and so which of its writes carry new values: an undo or
    // redo step writes values, a restore replaces the tree (its flushes write echoes).
    enum class TreeChangeKind
    {
        history,
        replace
    };
    // Runs `change`, which writes the tree, under undoLock, then sets the parameters it changed,
    // exactly, with the lock released: the host hears of them only then, and may call in.
    // Nothing of it happens once a restore has begun after the count `since`.
    template <typename Change>
    void changeTree(TreeChangeKind kind, unsigned since, Change&& change);
    // Takes a child's value into the change under way, where the framework would change its
    // parameter.
    void takeTreeValue(const juce::ValueTree& child);
    // The state a tree stands for: one child per host parameter, in host order, holding the
    // tree's value for it made legal (its default when the tree has none, or no number).
    // Children the plug-in does not know, repeated ids and other properties are left out.
    juce::ValueTree legalState(const juce::ValueTree& state) const;

    WebServiceSettings webService;
    WebServiceClient webClient;
    // Engine parameter ids with their list index, for the listener's look-up without
    // allocating.
    std::vector<std::pair<juce::String, unsigned long>> engineIds;
    // The host parameters in engine order.
    std::vector<HostParameter*> hostParameters;

    // A value an undo or redo step (or a restore) gives the tree reaches the parameter exactly;
    // the framework alone would pass it through the normalised steps. Every other change of the
    // tree is the echo of a parameter's own change, which a host may already have overtaken: it
    // is ignored. Called before the framework's own listener of the tree, added earlier.
    struct TreeValueListener : juce::ValueTree::Listener
    {
        explicit TreeValueListener(PluginProcessor& owner) : processor(owner) {}
        void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeRedirected(juce::ValueTree& tree) override;
        PluginProcessor& processor;
    };
    TreeValueListener treeValueListener{*this};
    // Held while the undo history is used or cleared: undo, redo, new steps, state restores.
    // Never held while the host is called: a host may hold a lock of its own around the state
    // calls that take this one. (A restore off the message thread holds it while it sets the
    // parameters; JUCE's VST3 client tells the host of those later, from the message thread.)
    std::recursive_mutex undoLock;
    // The thread changing the tree in changeTree, what it does and where the values go (the
    // last two read only by that thread).
    std::atomic<std::thread::id> treeChangeThread{};
    TreeChangeKind treeChangeKind = TreeChangeKind::history;
    std::vector<TreeChange>* treeChanges = nullptr;
    // Restores begun (replaceTreeState): values an undo, a redo, randomise or an earlier restore
    // is still setting give way to a later restore, which sets every value itself.
    std::atomic<unsigned> restoresBegun{0};
    // The messages of the event block being collected; capacity reserved up front.
    std::vector<juce::MidiMessage> eventMessages;
    // Swapped with the host's MIDI buffer after each block, so neither side frees memory.
    juce::MidiBuffer outputMidi;
    // A restore named a preset the library does not have: the project's own name is kept.
    bool keepsRestoredName = false;
    // Audio thread: the output's gain, 1 while playing and 0 while bypassed, and its change per
    // frame while it moves.
    float bypassGain = 1.0f;
    float bypassGainStep = 1.0f;
};
