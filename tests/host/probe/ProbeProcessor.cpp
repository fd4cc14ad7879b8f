// A probe instrument for testing the headless host: it turns what it receives into audio
// that a test can read back from the rendered WAV.
//   channel 0: "Level" while at least one note is held, else 0 (sample-accurate MIDI timing)
//   channel 1: position in the bar in quarter notes while the transport plays, computed from
//              the play head's position, bar start, tempo and time signature; -1 - position
//              while it is stopped
// "Echo MIDI" on sends every incoming event back out, which the host must report.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
// The held-note count carries over from one block to the next, while the transport channel is
// worked out afresh from the play head in each block.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
        , parameters(*this, nullptr, "Probe",
                     { std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { "Level", 1 }, "Level",
                                                                   juce::NormalisableRange<float>(0.0f, 1.0f), 0.25f),
                       std::make_unique<juce::AudioParameterInt>(juce::ParameterID { "Steps", 1 }, "Steps", 0, 4, 2),
                       std::make_unique<juce::AudioParameterBool>(juce::ParameterID { "Echo MIDI", 1 }, "Echo MIDI", false) })
    {
        // These pointers belong to the parameter tree and stay valid as long as it does. The IDs
        // must match those in the layout above, since an unknown ID gives null and processBlock
        // dereferences both pointers unchecked.
        level = parameters.getRawParameterValue("Level");
        echo = parameters.getRawParameterValue("Echo MIDI");
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        // processBlock writes channels 0 and 1 without checking the channel count, so only stereo
        // output is accepted.
        return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }
    void prepareToPlay(double rate, int) override
    {
        sampleRate = rate;
        // Notes held before a restart are forgotten, so channel 0 begins at 0 again.
        heldNotes = 0;
    }
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int n = buffer.getNumSamples();
        buffer.clear();
        float* held = buffer.getWritePointer(0);

        // Read once per block, so a new level takes effect at a block boundary.
        const float gain = level->load();
        int frame = 0;
        for (const auto event : midi)
        {
            // Frames before the event get the old note count. With a level of 0.25, a first
            // note-on at 100 in a block of 512 leaves frames 0 to 99 at 0 and sets 100 to 511 to
            // 0.25.
            const int at = juce::jlimit(0, n, event.samplePosition);
            for (; frame < at; ++frame)
                held[frame] = heldNotes > 0 ? gain : 0.0f;
            // Notes are counted, not told apart by key: the same key pressed twice needs two
            // note-offs. A note-on with velocity 0 counts as a note-off, and a surplus note-off
            // leaves the count at 0.
            const auto message = event.getMessage();
            if (message.isNoteOn())
                ++heldNotes;
            else if (message.isNoteOff() && heldNotes > 0)
                --heldNotes;
        }
        for (; frame < n; ++frame)
            held[frame] = heldNotes > 0 ? gain : 0.0f;

        writeTransport(buffer.getWritePointer(1), n);

        // The buffer is both input and output, so leaving it alone is the echo. Clearing has to
        // wait until the loop above has read the events.
        if (echo->load() < 0.5f)
            midi.clear();
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        if (auto xml = parameters.copyState().createXml())
            copyXmlToBinary(*xml, destination);
    }

    void setStateInformation(const void* data, int size) override
    {
        // Data that does not decode, or whose root tag differs from the tree's type, leaves the
        // current values in place.
        if (auto xml = getXmlFromBinary(data, size))
            if (xml->hasTagName(parameters.state.getType()))
                parameters.replaceState(juce::ValueTree::fromXml(*xml));
    }

private:
    void writeTransport(float* out, int n)
    {
        const auto* playHead = getPlayHead();
        const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {};
        if (!position.hasValue() || !position->getPpqPosition().hasValue() || !position->getBpm().hasValue()
            || !position->getTimeSignature().hasValue() || !position->getPpqPositionOfLastBarStart().hasValue())
        {
            // Marks a missing play head or field with a value far below normal stopped positions.
            juce::FloatVectorOperations::fill(out, -1000.0f, n);
            return;
        }
        const double ppq = *position->getPpqPosition();
        const double barStart = *position->getPpqPositionOfLastBarStart();
        const auto signature = *position->getTimeSignature();
        // In quarter notes: 6/8 gives 6 * 4 / 8 = 3.
        const double barLength = signature.numerator * 4.0 / signature.denominator;
        // Quarter notes per frame: 120 BPM at 48000 Hz gives 1/24000.
        const double perFrame = *position->getBpm() / 60.0 / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            // The bar start holds for the block's first frame, so fmod wraps at a bar line inside
            // the block: in 4/4 with bar start 4, position 8 gives 0. Stopped, the whole block
            // holds one value: position 5 gives -2.
            if (position->getIsPlaying())
                out[i] = (float)std::fmod(ppq + i * perFrame - barStart, barLength);
            else
                out[i] = (float)(-1.0 - (ppq - barStart));
        }
    }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>* level = nullptr;
    std::atomic<float>* echo = nullptr;
    double sampleRate = 48000.0;
    int heldNotes = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ProbeProcessor();
}
