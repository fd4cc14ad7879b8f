/*
 * Tests the plug-in with its real engine: what the factory function builds, the engine's starting
 * values, when modulated values are published, and how soon a host change is heard. Most tests
 * render short blocks with a held note and look at the samples or at the kernel's feedback values.
 * processBlock empties the MIDI buffer it is given, so a note added once plays in one block only
 * and sounds on through the following ones.
 */
#include "ProcessorTestSupport.h"

// The entry point through which JUCE's plug-in wrappers create the processor. The caller owns the
// object returned.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace quarzel::test;

namespace
{
TEST(KivoProcessor, FactoryBuildsTheWholeProduct)
{
    TemporaryHome home;
    ::setenv(KivoWebService::disableVariable, "1", 1);
    // The environment variable is set before the factory runs, because the processor may look at
    // it while it is being built. The empty backgroundTasks checked further down belongs to that
    // setting.
    std::unique_ptr<juce::AudioProcessor> instance(createPluginFilter());
    auto* processor = dynamic_cast<KivoProcessor*>(instance.get());
    ASSERT_NE(processor, nullptr);

    EXPECT_EQ(processor->getName(), "VARNIK Quarzel");
    EXPECT_EQ(processor->juce::AudioProcessor::getParameters().size(), 75);
    EXPECT_EQ(processor->getBusCount(true), 0);
    ASSERT_EQ(processor->getBusCount(false), 1);
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor->currentPage, 1);
    EXPECT_EQ(processor->productCode, KivoWebService::productCode);
    EXPECT_TRUE(processor->backgroundTasks.empty());
    EXPECT_NE(dynamic_cast<KivoDSPKernel*>(processor->kernel), nullptr);
    {
        // The scope releases the lock before any audio is rendered.
        std::lock_guard<std::recursive_mutex> lock(processor->presetManager->presetsLock);
        ASSERT_NE(processor->presetManager->currentPreset, nullptr);
        EXPECT_EQ(processor->presetManager->currentPreset->name, "ELECTRICITY");
    }
    EXPECT_FALSE(processor->presetManager->presetModified.load());
    EXPECT_TRUE(AppProperties::getSettingsFile().existsAsFile());

    // Renders finite audio with a note held, then the host's MIDI buffer is empty.
    processor->prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Added once, outside the loop: the first block consumes the note and the other 19 render it
    // as held, 10,240 frames or about 0.23 seconds in all.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        processor->processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                // Stops at the first bad sample instead of reporting thousands of them.
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
                peak = std::max(peak, std::abs(buffer.getSample(c, i)));
            }
    }
    EXPECT_GT(peak, 0.0f);
}

TEST(KivoProcessor, EveryEngineValueStartsAtItsDefault)
{
    TemporaryHome home;
    // The kernel is used without a processor, so the test deletes it itself.
    auto* kernel = createKivoDSPKernel();
    for (auto* p : kernel->getParameters()->dspParameters)
    {
        // A default outside the parameter's range is expected at the nearer limit.
        const float expected = std::max(p->minimum, std::min(p->defaultValue, p->maximum));
        // The allowance is relative above 1 and absolute below it: 6 for a default of 6000, 0.001
        // for one of 0.9. Reading a value back from the kernel can involve a conversion, so exact
        // equality is not asked for.
        EXPECT_NEAR(kernel->getParameter(static_cast<unsigned long>(p->index)), expected, 1e-3f * std::max(1.0f, std::abs(expected)))
            << p->name;
    }
    delete kernel;
}

// Modulated values are published only while something reads them: off as the processor starts,
// on while an editor asks for them. The meters are published either way.
TEST(KivoProcessor, ModulatedValuesArePublishedOnlyWhileTheFeedbackIsSwitchedOn)
{
    using K = KivoParameterList;
    TemporaryHome home;
    auto processor = makeProcessor();
    EXPECT_FALSE(processor->isModulationFeedbackOn());
    processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    // Each call of render starts a new note in its first block, so the later calls do not depend
    // on a note still sounding.
    auto render = [&](int blocks) {
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
            processor->processBlock(buffer, midi);
        }
    };
    auto& kernel = *processor->kernel;

    render(20);
    // The level meter moves while the feedback is off, which also proves that the zeros checked
    // next do not come from silence.
    EXPECT_GT(kernel.getFeedback(K::Peak), 0.0f);
    for (const ParameterElement& element : KivoDSPKernel::modulatedParameters)
        EXPECT_EQ(kernel.getFeedback(element.index), 0.0f) << element.index;

    processor->setModulationFeedback(true);
    EXPECT_TRUE(processor->isModulationFeedbackOn());
    render(1);
    // The volume's published value is its normalised level, the cutoff's moves with its envelope.
    auto& volume = hostParameter(*processor, "Volume");
    EXPECT_NEAR(kernel.getFeedback(K::Volume), volume.getValue(), 1e-3f);
    EXPECT_GT(kernel.getFeedback(K::FilterCutoff), 0.0f);

    processor->setModulationFeedback(false);
    // Switching off freezes the last published value and does not clear it. The volume then moves
    // to -20 and ten blocks pass without the published value following.
    const float published = kernel.getFeedback(K::Volume);
    setPlain(*processor, "Volume", -20.0f);
    render(10);
    EXPECT_EQ(kernel.getFeedback(K::Volume), published);
    // One block after switching on again, the value has caught up with the change made in between.
    processor->setModulationFeedback(true);
    render(1);
    EXPECT_NEAR(kernel.getFeedback(K::Volume), volume.getValue(), 1e-3f);
}

// A host change between two blocks reaches the sound in the next block: two instances play the
// same note, one of them is automated before block 30, long after everything had settled.
TEST(KivoProcessor, AHostChangeBetweenBlocksReachesTheNextBlocksSamples)
{
    struct Change
    {
        const char* id;
        float value;
        int showsBy; // the volume acts sample by sample; the others through the voice's blocks
    };
    const Change changes[] = {{"Volume", -20.0f, 2},       {"FilterCutoff", 300.0f, 128},
                              {"Osc1PulseWidth", 0.2f, 128}, {"UnisonDetune", 90.0f, 128},
                              {"Osc2Gain", 0.0f, 128}};
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.id);
        // Each change gets a new home and two new processors, so nothing carries over from the
        // case before.
        TemporaryHome home;
        auto still = makeProcessor();
        auto moved = makeProcessor();
        for (auto* p : {still.get(), moved.get()})
            p->prepareToPlay(48000.0, 128);
        juce::AudioBuffer<float> a(2, 128), b(2, 128);
        bool differedBefore = false;
        int firstDifferentBlock = -1;
        int firstDifferentSample = -1;
        for (int block = 0; block < 40; ++block)
        {
            // Block 30 starts at frame 30 x 128 = 3840, which is 80 ms into the note.
            if (block == 30)
                setPlain(*moved, change.id, change.value);
            // Both instances need a buffer of their own, because processBlock empties the one it
            // gets.
            juce::MidiBuffer midiA, midiB;
            if (block == 0)
            {
                midiA.addEvent(juce::MidiMessage::noteOn(1, 57, 1.0f), 0);
                midiB.addEvent(juce::MidiMessage::noteOn(1, 57, 1.0f), 0);
            }
            still->processBlock(a, midiA);
            moved->processBlock(b, midiB);
            // The search ends at the first difference, so the recorded block and sample are not
            // overwritten by later ones.
            for (int i = 0; i < 128 && firstDifferentBlock < 0; ++i)
            {
                // The samples are compared exactly. Up to block 30 both instances have had the
                // same input, so any difference would mean that the rendering itself is not
                // repeatable.
                if (a.getSample(0, i) != b.getSample(0, i))
                {
                    differedBefore = block < 30;
                    firstDifferentBlock = block;
                    firstDifferentSample = i;
                }
            }
        }
        EXPECT_FALSE(differedBefore);
        EXPECT_EQ(firstDifferentBlock, 30);
        // The ramp starts where the value stood, at the block's first frame.
        EXPECT_GE(firstDifferentSample, 0);
        // For the volume the limit of 2 admits frames 0 and 1: the first frame may still hold the
        // old level, the second must not. For the others the limit of 128 only asks for a change
        // somewhere in block 30.
        EXPECT_LT(firstDifferentSample, change.showsBy);
    }
}
} // namespace
