// Minimal processor that shows the plug-in's identity and renders silence.
// Replaced by the real host processor once the kernel and the preset library land.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Carries no state between calls, so preparing, releasing, saving and restoring have nothing to
// do.
class SilentProcessor : public juce::AudioProcessor
{
public:
    SilentProcessor()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        // Any input bus rules a layout out. A disabled main output is neither mono nor stereo, so
        // it is refused as well.
        const auto out = layouts.getMainOutputChannelSet();
        return layouts.inputBuses.isEmpty()
            && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
    }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The host's buffer can arrive with old samples in it, so silence has to be written.
        buffer.clear();
        // The same MIDI buffer carries events back out; emptying it keeps the incoming ones from
        // being passed on.
        midi.clear();
    }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    // One program is reported even though there are none to choose, because some hosts cope badly
    // with zero.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor and deletes it.
    return new SilentProcessor();
}
