// The host's bypass through the product processor: the output fades out and in over 5 ms, and
// while bypassed the instrument follows the keys without starting notes, so that afterwards it
// plays exactly what a processor that was never bypassed plays without the notes struck during
// the bypass.

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace quarzel::test;

namespace
{
constexpr double renderRate = 48000.0;
constexpr int fadeFrames = 240;

struct FrameEvent
{
    int frame;
    juce::MidiMessage message;
};

// Renders `blocks` host blocks; the blocks in [bypassFrom, bypassTo) go through the host's
// bypassed path. Returns both channels, after checking that they agree.
std::vector<float> render(KivoProcessor& processor, int blockSize, int blocks, std::vector<FrameEvent> events,
                          int bypassFrom = -1, int bypassTo = -1)
{
    std::stable_sort(events.begin(), events.end(), [](const FrameEvent& a, const FrameEvent& b) { return a.frame < b.frame; });
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    std::size_t next = 0;
    for (int block = 0; block < blocks; ++block)
    {
        midi.clear();
        for (; next < events.size() && events[next].frame < (block + 1) * blockSize; ++next)
            midi.addEvent(events[next].message, events[next].frame - block * blockSize);
        buffer.clear();
        if (block >= bypassFrom && block < bypassTo)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            EXPECT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
            out.push_back(buffer.getSample(0, i));
        }
    }
    return out;
}

std::unique_ptr<KivoProcessor> preparedProcessor(int blockSize)
{
    auto processor = makeProcessor();
    processor->prepareToPlay(renderRate, blockSize);
    return processor;
}

using M = juce::MidiMessage;

float peakOf(const std::vector<float>& signal, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(signal[static_cast<std::size_t>(i)]));
    return peak;
}

class Bypass : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ::setenv(KivoWebService::disableVariable, "1", 1);
        // The two processors of a test draw the same noise.
        ::setenv("QUARZEL_RANDOM_SEED", "1", 1);
    }

    int blockSize() const { return GetParam(); }
    // Host blocks, and their first frame, covering at least `seconds` from the start.
    int blocksFor(double seconds) const { return static_cast<int>(std::ceil(seconds * renderRate / blockSize())); }
    int frameOf(int block) const { return block * blockSize(); }

    TemporaryHome home;
};

// Entering the bypass with a note held: the output is the unbypassed one times a line from 1 to
// 0 over 5 ms, then silence; leaving it: times a line from 0 to 1, then the same again.
TEST_P(Bypass, EnteringAndLeavingFadeOverFiveMilliseconds)
{
    auto played = preparedProcessor(blockSize());
    auto bypassed = preparedProcessor(blockSize());
    const int from = blocksFor(0.3);
    const int to = blocksFor(0.6);
    const int blocks = blocksFor(0.9);
    const std::vector<FrameEvent> events = {{0, M::noteOn(1, 57, 1.0f)}};
    const auto reference = render(*played, blockSize(), blocks, events);
    const auto out = render(*bypassed, blockSize(), blocks, events, from, to);

    const int enter = frameOf(from);
    const int leave = frameOf(to);
    ASSERT_GT(peakOf(reference, enter, enter + fadeFrames), 0.01f);
    for (int i = 0; i < enter; ++i)
        ASSERT_EQ(out[i], reference[i]) << i;
    for (int i = 0; i < fadeFrames; ++i)
    {
        const float down = reference[enter + i] * (1.0f - static_cast<float>(i + 1) / fadeFrames);
        ASSERT_NEAR(out[enter + i], down, 1e-4f * std::abs(reference[enter + i]) + 1e-7f) << i;
        const float up = reference[leave + i] * (static_cast<float>(i + 1) / fadeFrames);
        ASSERT_NEAR(out[leave + i], up, 1e-4f * std::abs(reference[leave + i]) + 1e-7f) << i;
    }
    for (int i = enter + fadeFrames; i < leave; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (int i = leave + fadeFrames; i < static_cast<int>(out.size()); ++i)
        ASSERT_EQ(out[i], reference[i]) << i;
}

// The progression of the report: D held throughout, C held into the bypass and released in it,
// F struck during it and released after it. Once the bypass has faded out again the output is
// that of a processor never bypassed that got neither F's note-on nor its note-off: C does not
// hang, F never sounds, and F's late note-off leaves D alone.
TEST_P(Bypass, NotesFollowTheKeysWithoutStartingDuringTheBypass)
{
    auto played = preparedProcessor(blockSize());
    auto bypassed = preparedProcessor(blockSize());
    const int from = blocksFor(0.5);
    const int to = blocksFor(1.5);
    const int blocks = blocksFor(3.0);
    const std::vector<FrameEvent> keys = {{0, M::noteOn(1, 62, 0.8f)},
                                          {frameOf(blocksFor(0.2)) + 17, M::noteOn(1, 60, 0.8f)},
                                          {frameOf(blocksFor(0.8)) + 5, M::noteOff(1, 60)},
                                          {static_cast<int>(2.5 * renderRate), M::noteOff(1, 62)}};
    std::vector<FrameEvent> withF = keys;
    withF.push_back({frameOf(blocksFor(1.0)) + 3, M::noteOn(1, 65, 0.8f)});
    withF.push_back({frameOf(blocksFor(2.0)) + 11, M::noteOff(1, 65)});

    const auto reference = render(*played, blockSize(), blocks, keys);
    const auto out = render(*bypassed, blockSize(), blocks, withF, from, to);

    const int leave = frameOf(to);
    ASSERT_GT(peakOf(reference, leave, leave + 4800), 0.01f) << "D sounds after the bypass";
    for (int i = leave + fadeFrames; i < static_cast<int>(out.size()); ++i)
        ASSERT_EQ(out[i], reference[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, Bypass, ::testing::Values(64, 512, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "Frames"; });
} // namespace
