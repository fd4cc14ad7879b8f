#include "ProcessorTestSupport.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace quarzel::test;

namespace
{
TEST(KivoProcessor, FactoryBuildsTheWholeProduct)
{
    TemporaryHome home;
    ::setenv(KivoWebService::disableVariable, "1", 1);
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
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        processor->processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
                peak = std::max(peak, std::abs(buffer.getSample(c, i)));
            }
    }
    EXPECT_GT(peak, 0.0f);
}

TEST(KivoProcessor, EveryEngineValueStartsAtItsDefault)
{
    TemporaryHome home;
    auto* kernel = createKivoDSPKernel();
    for (auto* p : kernel->getParameters()->dspParameters)
    {
        const float expected = std::max(p->minimum, std::min(p->defaultValue, p->maximum));
        EXPECT_NEAR(kernel->getParameter(static_cast<unsigned long>(p->index)), expected, 1e-3f * std::max(1.0f, std::abs(expected)))
            << p->name;
    }
    delete kernel;
}
} // namespace
