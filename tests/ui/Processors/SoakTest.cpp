/*
 * Drives one processor from two threads: an automation thread keeps setting random parameters
 * while the test thread renders blocks and scans the output for NaN and infinity. They share the
 * processor and two atomics, one counting the changes made and one that ends the automation. Both
 * random engines have fixed seeds, so the values drawn repeat from run to run, but the
 * interleaving of the threads does not.
 */
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "ProcessorTestSupport.h"

using namespace quarzel::test;

namespace
{
// Host automation from a second thread, every parameter to random values and range ends,
// while blocks of random sizes render a few seconds of audio with notes playing.
TEST(ProcessorSoak, RandomAutomationWhileRendering)
{
    TemporaryHome home;
    auto processor = makeProcessor();
    processor->prepareToPlay(48000.0, 8192);

    std::vector<juce::AudioProcessorParameter*> parameters;
    // Qualified so that the base class's list is used even if a derived class has its own
    // getParameters().
    for (auto* p : processor->juce::AudioProcessor::getParameters())
        parameters.push_back(p);

    std::atomic<bool> done{false};
    std::atomic<long> changes{0};
    std::thread automation([&] {
        std::mt19937 random(7);
        // Both ends are included, so the list must not be empty: size() - 1 would wrap round to a
        // huge index.
        std::uniform_int_distribution<std::size_t> pick(0, parameters.size() - 1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> kind(0, 3);
        while (!done.load())
        {
            auto* p = parameters[pick(random)];
            const int k = kind(random);
            p->setValueNotifyingHost(k == 0 ? 0.0f : k == 1 ? 1.0f : unit(random));
            ++changes;
            if (changes % 64 == 0)
                std::this_thread::yield();
        }
    });

    std::mt19937 random(11);
    std::uniform_int_distribution<int> blockSize(1, 8192);
    std::uniform_int_distribution<int> note(36, 96);
    juce::AudioBuffer<float> buffer(2, 8192);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    long long frames = 0;
    const long long total = 48000LL * 6;
    int block = 0;
    bool finite = true;
    // Renders for at least 6 s of audio and until the automation thread has really run alongside.
    while (frames < total || changes.load() < 2000)
    {
        const int n = blockSize(random);
        // Keeps the memory allocated for 8192 frames; old samples are neither preserved nor
        // cleared.
        buffer.setSize(2, n, false, false, true);
        midi.clear();
        std::uniform_int_distribution<int> position(0, n - 1);
        if (block % 3 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1 + block % 4, note(random), 0.8f), position(random));
        if (block % 5 == 0)
            midi.addEvent(juce::MidiMessage::allNotesOff(1 + block % 4), position(random));
        if (block % 7 == 0)
            midi.addEvent(juce::MidiMessage::pitchWheel(1, position(random) % 16384), position(random));
        processor->processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty());
        // Scanning ends for good at the first bad sample, so one fault gives one message instead
        // of thousands.
        for (int c = 0; c < 2 && finite; ++c)
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(buffer.getSample(c, i)))
                {
                    finite = false;
                    ADD_FAILURE() << "non-finite sample in block " << block << " channel " << c << " frame " << i;
                    break;
                }
        frames += n;
        ++block;
        if (block % 50 == 0)
            processor->randomize();
    }
    // The thread uses locals by reference, so it must be joined before they go.
    done = true;
    automation.join();
    EXPECT_GT(changes.load(), 0);
    EXPECT_TRUE(finite);
}
} // namespace
