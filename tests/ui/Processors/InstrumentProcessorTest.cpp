/*
 * Checks which MIDI messages the processor mirrors to a keyboard delegate and to its axis hooks on
 * their way to the kernel. A fake delegate and a processor subclass turn each callback into a line
 * of text, and the tests compare those lines with the expected ones after playing messages through
 * one audio block. Mirroring depends on a delegate being set: without one neither the strip nor
 * the hooks are called, while the kernel still receives the messages. The delegate has to be
 * detached before it is destroyed.
 */
#include "ProcessorTestSupport.h"
#include "Processors/InstrumentProcessorDelegate.h"

using namespace quarzel::test;

namespace
{
// Records what the keyboard strip is told, as text lines.
class FakeStrip : public InstrumentProcessorDelegate
{
public:
    void noteOnMIDI(int note, bool secondary) override { calls.push_back("on " + std::to_string(note) + (secondary ? " s" : "")); }
    void noteOffMIDI(int note, bool secondary) override { calls.push_back("off " + std::to_string(note) + (secondary ? " s" : "")); }
    void pitchWheelMIDI(float position) override { calls.push_back("pitch " + std::to_string(position)); }
    void modWheelMIDI(float position) override { calls.push_back("mod " + std::to_string(position)); }
    std::vector<std::string> calls;
};

// Records the axis hooks the processor calls.
class AxisProcessor : public KivoProcessor
{
public:
    // Constructs the base directly, since the axis hooks can only be overridden in a subclass. The
    // kernel, the preset manager and the parser are handed over as raw pointers and are not
    // deleted here.
    AxisProcessor(InstrumentDSPKernel* k)
        : KivoProcessor(k, "TESTPRODUCT", new PresetManager("kvprs", testArchive(), "Electricity", new PresetParser()),
                        busesProperties())
    {
    }
    // The pad number follows the letter and to_string writes six decimals, so pad 1 at full value
    // reads "x1 1.000000". The expected lines are built with to_string as well.
    void xAxisValueChanged(float value, unsigned long pad) override { axes.push_back("x" + std::to_string(pad) + " " + std::to_string(value)); }
    void yAxisValueChanged(float value, unsigned long pad) override { axes.push_back("y" + std::to_string(pad) + " " + std::to_string(value)); }
    std::vector<std::string> axes;
};

class InstrumentProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kernel = new RecordingKernel();
        processor = std::make_unique<AxisProcessor>(kernel);
        processor->prepareToPlay(48000.0, 256);
    }
    // The strip is declared after the processor and would therefore be destroyed before it.
    // Detaching it and destroying the processor here keeps the processor from holding a pointer to
    // a dead strip.
    void TearDown() override
    {
        processor->setKeyboardDelegate(nullptr);
        processor.reset();
    }

    // Each message gets its own frame, 0, 1, 2 and so on, so the buffer keeps the order of the
    // list. With 256 frames to a block, a longer list would run past its end.
    void play(const std::vector<juce::MidiMessage>& messages)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent(m, position++);
        processor->processBlock(buffer, midi);
    }

    TemporaryHome home;
    RecordingKernel* kernel = nullptr;
    std::unique_ptr<AxisProcessor> processor;
    FakeStrip strip;
};

TEST_F(InstrumentProcessorTest, MirrorsNotesAndChannelOneWheels)
{
    using M = juce::MidiMessage;
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        std::vector<std::string> strip;
        std::vector<std::string> axes;
    };
    // Notes are mirrored from channel 5 too, wheels from channel 1 but not from 2 or 3. The pitch
    // wheel is divided by its highest value: 8192 / 16383 is about 0.50003, so the centre is not
    // quite one half. Controllers 113 and 114 are x and y of pad 0, 115 and 116 those of pad 1;
    // they map 0 to -1 and 127 to 1, and 113 counts on channel 2 as well.
    const std::vector<Case> cases = {
        {"note-on on channel 5 lights its key", M::noteOn(5, 60, 0.5f), {"on 60"}, {}},
        {"note-off", M::noteOff(5, 60), {"off 60"}, {}},
        {"note-on with velocity 0 is a note-off", M::noteOn(1, 61, static_cast<juce::uint8>(0)), {"off 61"}, {}},
        {"pitch wheel of channel 1", M::pitchWheel(1, 8192), {"pitch " + std::to_string(8192.0f / 16383.0f)}, {}},
        {"pitch wheel of channel 2 is not mirrored", M::pitchWheel(2, 100), {}, {}},
        {"mod wheel of channel 1", M::controllerEvent(1, 1, 127), {"mod " + std::to_string(1.0f)}, {}},
        {"mod wheel of channel 3 is not mirrored", M::controllerEvent(3, 1, 127), {}, {}},
        {"controller 113", M::controllerEvent(2, 113, 127), {}, {"x0 " + std::to_string(1.0f)}},
        {"controller 114", M::controllerEvent(1, 114, 0), {}, {"y0 " + std::to_string(-1.0f)}},
        {"controller 115", M::controllerEvent(1, 115, 127), {}, {"x1 " + std::to_string(1.0f)}},
        {"controller 116", M::controllerEvent(1, 116, 0), {}, {"y1 " + std::to_string(-1.0f)}},
        {"sustain pedal is not mirrored", M::controllerEvent(1, 64, 127), {}, {}},
        {"channel pressure is not mirrored", M::channelPressureChange(1, 64), {}, {}},
    };

    processor->setKeyboardDelegate(&strip);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        strip.calls.clear();
        processor->axes.clear();
        // The kernel's record grows over the cases, so each one checks for exactly one message
        // more. That holds for mirrored messages and for those that are not.
        const auto received = kernel->midi.size();
        play({c.message});
        EXPECT_EQ(kernel->midi.size(), received + 1);
        EXPECT_EQ(strip.calls, c.strip);
        EXPECT_EQ(processor->axes, c.axes);
    }
}

TEST_F(InstrumentProcessorTest, MirrorsNothingWithoutAStrip)
{
    // Controller 113 would move pad 0 if a strip were set, so the empty list shows that the hooks
    // depend on it too.
    play({juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::controllerEvent(1, 113, 10)});
    EXPECT_EQ(kernel->midi.size(), 2u);
    EXPECT_TRUE(processor->axes.empty());

    // Setting a strip and taking it away again must leave no trace of it.
    processor->setKeyboardDelegate(&strip);
    processor->setKeyboardDelegate(nullptr);
    play({juce::MidiMessage::noteOn(1, 60, 0.5f)});
    EXPECT_TRUE(strip.calls.empty());
}

TEST_F(InstrumentProcessorTest, MirrorsInBufferOrder)
{
    processor->setKeyboardDelegate(&strip);
    play({juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::noteOn(1, 64, 0.5f), juce::MidiMessage::noteOff(1, 60)});
    EXPECT_EQ(strip.calls, (std::vector<std::string>{"on 60", "on 64", "off 60"}));
}

// The kernel's panic runs with or without a strip. With one, a note-off follows for each of the
// 128 note numbers from 0 up, whether or not the key was down.
TEST_F(InstrumentProcessorTest, PanicReleasesEveryKey)
{
    processor->midiPanic();
    EXPECT_EQ(kernel->panics, 1);
    EXPECT_TRUE(strip.calls.empty());

    processor->setKeyboardDelegate(&strip);
    processor->midiPanic();
    EXPECT_EQ(kernel->panics, 2);
    ASSERT_EQ(strip.calls.size(), 128u);
    EXPECT_EQ(strip.calls.front(), "off 0");
    EXPECT_EQ(strip.calls.back(), "off 127");
}
} // namespace
