/*
 * Tests the processor from the host's side: cutting blocks at notes, MIDI order, transport data,
 * parameters, undo, presets and calls arriving from other threads. Many tests use a recording
 * kernel that notes render calls, messages and updates; those about exact engine values or
 * concurrency use processors made by the shared helpers, some with the real kernel. Continuous
 * values reach the kernel at once, stepped ones at the next render call, so tests render a block
 * before looking at the latter. The later tests call into the plug-in from inside its own
 * notifications, where a held lock or a half-finished change would show.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "AllocationGuard.h"
#include "ProcessorTestSupport.h"
#include "UI/Controls/ParameterBinding.h"

using namespace quarzel::test;

namespace
{
// Gives each test a processor that has already rendered once, with the kernel's records emptied,
// so a test counts only what it causes itself. The kernel pointer is for looking only: TearDown
// destroys the processor and does not delete the kernel.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kernel = new RecordingKernel();
        processor = makeProcessor(kernel);
        processor->prepareToPlay(48000.0, 512);
        // The first render call takes over the stepped values of start-up.
        juce::AudioBuffer<float> buffer(2, 16);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        kernel->renders.clear();
        kernel->midi.clear();
        kernel->updates.clear();
    }

    void TearDown() override { processor.reset(); }

    // Renders one block of `frames` with the given MIDI; the buffer starts filled with NaN so
    // every frame the kernel does not write shows.
    juce::AudioBuffer<float> render(int frames, juce::MidiBuffer& midi)
    {
        // The MIDI buffer comes in by reference and processBlock empties it, so a caller that
        // renders twice sends its events only the first time.
        juce::AudioBuffer<float> buffer(2, frames);
        for (int c = 0; c < 2; ++c)
            std::fill(buffer.getWritePointer(c), buffer.getWritePointer(c) + frames, std::nanf(""));
        processor->processBlock(buffer, midi);
        return buffer;
    }

    TemporaryHome home;
    RecordingKernel* kernel = nullptr;
    std::unique_ptr<KivoProcessor> processor;
};

// One block with its events, and the render calls it must lead to.
struct SplitCase
{
    const char* name;
    int frames;
    // Each event is a frame position followed by its message.
    std::vector<std::pair<int, juce::MidiMessage>> events;
    // Expected render calls: offset, frames, MIDI messages handed over before the call.
    std::vector<std::array<unsigned long, 3>> renders;
};

std::vector<SplitCase> splitCases()
{
    using M = juce::MidiMessage;
    // Notes cut a block, controllers, pitch bend and pressure do not. A note at 100 of 256 gives
    // calls of 100 and 156 frames, and the controller at 50 is handed over before the first. The
    // last column is a running total: with one note at 5000 of 10,000 frames it goes 0, 0, 1, 1.
    // No call exceeds 4096 frames, so each half becomes 4096 + 904. An event at 300 is moved to
    // the last frame, 255.
    return {
        {"no MIDI", 512, {}, {{0, 512, 0}}},
        {"note-on at frame 0 joins the first block", 512, {{0, M::noteOn(1, 60, 0.8f)}}, {{0, 512, 1}}},
        {"controller at 50, note-on at 100", 256,
         {{50, M::controllerEvent(1, 1, 64)}, {100, M::noteOn(1, 60, 0.8f)}},
         {{0, 100, 1}, {100, 156, 2}}},
        {"note-on and note-off at one frame share a block", 256,
         {{64, M::noteOn(1, 60, 0.8f)}, {64, M::noteOff(1, 60)}},
         {{0, 64, 0}, {64, 192, 2}}},
        {"note-on with velocity 0 splits like a note-off", 256,
         {{30, M::noteOn(1, 60, static_cast<juce::uint8>(0))}},
         {{0, 30, 0}, {30, 226, 1}}},
        {"pitch bend and pressure do not split", 256,
         {{20, M::pitchWheel(1, 9000)}, {40, M::channelPressureChange(1, 30)}},
         {{0, 256, 2}}},
        {"8192 frames render in two calls", 8192, {}, {{0, 4096, 0}, {4096, 4096, 0}}},
        {"long stretches on both sides of a note", 10000, {{5000, M::noteOn(1, 60, 0.8f)}},
         {{0, 4096, 0}, {4096, 904, 0}, {5000, 4096, 1}, {9096, 904, 1}}},
        {"an event beyond the block acts at its last frame", 256, {{300, M::noteOn(1, 60, 0.8f)}},
         {{0, 255, 0}, {255, 1, 1}}},
        {"one frame", 1, {{0, M::noteOn(1, 60, 0.8f)}}, {{0, 1, 1}}},
    };
}

TEST_F(ProcessorTest, SplitsBlocksIntoEventBlocksAndRendersEveryFrame)
{
    for (const auto& c : splitCases())
    {
        SCOPED_TRACE(c.name);
        kernel->renders.clear();
        kernel->midi.clear();
        // The cases share one processor, so the records are cleared and a new MIDI buffer is
        // filled for each.
        juce::MidiBuffer midi;
        for (const auto& [position, message] : c.events)
            midi.addEvent(message, position);

        const auto buffer = render(c.frames, midi);

        // Ends the test on a wrong number of calls, since the loop below indexes both lists.
        ASSERT_EQ(kernel->renders.size(), c.renders.size());
        for (std::size_t i = 0; i < c.renders.size(); ++i)
        {
            EXPECT_EQ(kernel->renders[i].offset, c.renders[i][0]) << "render " << i;
            EXPECT_EQ(kernel->renders[i].frames, c.renders[i][1]) << "render " << i;
            EXPECT_EQ(kernel->renders[i].midiBefore, c.renders[i][2]) << "render " << i;
        }
        EXPECT_EQ(kernel->midi.size(), c.events.size());
        // The buffer started as NaN, and NaN is unequal to everything, so a frame left out by any
        // call fails here.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), RecordingKernel::level) << "channel " << ch << " frame " << i;
        EXPECT_TRUE(midi.isEmpty());
    }
}

// A controller does not cut the block, so it is handed over before the call that starts at frame
// 0. It still carries its own position, 50, and not the start of that call.
TEST_F(ProcessorTest, ControllerActsBeforeFirstFrameWithItsOwnPosition)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 50);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 100);
    render(256, midi);

    ASSERT_EQ(kernel->midi.size(), 2u);
    EXPECT_EQ(kernel->midi[0].bytes[0], 0xB0);
    EXPECT_EQ(kernel->midi[0].sampleOffset, 50);
    EXPECT_EQ(kernel->midi[1].bytes[0], 0x90);
    EXPECT_EQ(kernel->midi[1].sampleOffset, 100);
    EXPECT_EQ(kernel->modWheel, 64.0f / 127.0f);
}

TEST_F(ProcessorTest, KeyboardMidiReachesTheKernelBeforeTheHostsMidi)
{
    // The queued note arrives at sample offset 0 although it was queued with the time 17, and it
    // comes ahead of the host's note at frame 0. Rendering one block empties the queue.
    processor->enqueueInterfaceMidi(juce::MidiMessage::noteOn(1, 72, 0.5f), 17);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    render(128, midi);

    ASSERT_EQ(kernel->midi.size(), 2u);
    EXPECT_EQ(kernel->midi[0].bytes[1], 72);
    EXPECT_EQ(kernel->midi[0].sampleOffset, 0);
    EXPECT_EQ(kernel->midi[1].bytes[1], 60);
    EXPECT_EQ(processor->interfaceMidi.getNumReady(), 0);
}

// Checks the fixed size of the queue: a push that does not fit returns false and leaves the stored
// entries alone.
TEST(InterfaceMidiQueue, DropsWhatDoesNotFit)
{
    InterfaceMidiQueue queue;
    // The remainder keeps the note number within 0 to 127 whatever the capacity is. The running
    // time i lets the drain below prove the order.
    for (int i = 0; i < InterfaceMidiQueue::capacity; ++i)
        ASSERT_TRUE(queue.push(juce::MidiMessage::noteOn(1, i % 128, 0.5f), i));
    EXPECT_FALSE(queue.push(juce::MidiMessage::noteOn(1, 1, 0.5f), 0));
    const juce::uint8 sysex[] = {1, 2, 3, 4};
    InterfaceMidiQueue other;
    // Framed with its start and end bytes, this message is 6 bytes long. It is refused by an empty
    // queue, so the reason is its size and not a lack of room.
    EXPECT_FALSE(other.push(juce::MidiMessage::createSysExMessage(sysex, 4), 0));

    long long expected = 0;
    // Entries come out oldest first, each exactly once, and draining makes room for another push.
    queue.drain([&](const InterfaceMidiQueue::Entry& e) { EXPECT_EQ(e.noteTime, expected++); });
    EXPECT_EQ(expected, InterfaceMidiQueue::capacity);
    EXPECT_TRUE(queue.push(juce::MidiMessage::noteOn(1, 1, 0.5f), 0));
}

TEST_F(ProcessorTest, ProcessBlockDoesNotAllocate)
{
    juce::AudioBuffer<float> buffer(2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    // Refills the same buffer before each run, because processBlock leaves it empty.
    auto fill = [&] {
        midi.clear();
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 20), 10);
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 100);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3000);
    };
    // The first run is not measured, so anything set up once on first use is done before the
    // guarded call.
    fill();
    processor->processBlock(buffer, midi);
    fill();
    processor->enqueueInterfaceMidi(juce::MidiMessage::noteOn(1, 64, 0.5f), 0);
    kernel->renders.clear();
    kernel->midi.clear();

    EXPECT_NO_ALLOC(processor->processBlock(buffer, midi));
    // Notes at 100 and 3000 cut the 4096 frames into 100, 2900 and 1096. The measured call
    // therefore covers block cutting and the interface queue as well as plain rendering.
    EXPECT_EQ(kernel->renders.size(), 3u);
    EXPECT_TRUE(midi.isEmpty());
}

// Starts without a position, which stands for a host that has a play head but nothing to report.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

TEST_F(ProcessorTest, CopiesWhatThePlayHeadReports)
{
    juce::MidiBuffer midi;
    // Without a play head the kernel sees 120 beats per minute in 4/4.
    render(64, midi);
    EXPECT_EQ(kernel->musicalContext.tempo, 120.0);
    EXPECT_EQ(kernel->musicalContext.timeSignatureNumerator, 4.0);
    EXPECT_EQ(kernel->musicalContext.timeSignatureDenominator, 4);

    FakePlayHead head;
    processor->setPlayHead(&head);
    // A play head without a position changes nothing.
    render(64, midi);
    EXPECT_EQ(kernel->musicalContext.tempo, 120.0);

    // Only the playing flag is filled in. It must be taken over while the tempo, which is not
    // reported, keeps its earlier value.
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying(true);
    head.position = info;
    render(64, midi);
    EXPECT_TRUE(kernel->transportState.isPlaying);
    EXPECT_EQ(kernel->musicalContext.tempo, 120.0);

    info.setBpm(93.5);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature{7, 8});
    info.setPpqPosition(12.25);
    info.setTimeInSamples(44100);
    info.setLoopPoints(juce::AudioPlayHead::LoopPoints{4.0, 8.0});
    // The flag goes back to false after having been true, so the last check shows a new copy and
    // not a starting value.
    info.setIsPlaying(false);
    head.position = info;
    render(64, midi);
    EXPECT_EQ(kernel->musicalContext.tempo, 93.5);
    EXPECT_EQ(kernel->musicalContext.timeSignatureNumerator, 7.0);
    EXPECT_EQ(kernel->musicalContext.timeSignatureDenominator, 8);
    EXPECT_EQ(kernel->musicalContext.ppqPosition, 12.25);
    EXPECT_EQ(kernel->transportState.samplePosition, 44100.0);
    EXPECT_EQ(kernel->transportState.loopStart, 4.0);
    EXPECT_EQ(kernel->transportState.loopEnd, 8.0);
    EXPECT_FALSE(kernel->transportState.isPlaying);
    // The play head is a local object and the processor outlives this test body, so the pointer
    // has to be withdrawn.
    processor->setPlayHead(nullptr);
}

// The order of the published list must be the engine's: other code pairs the two by position.
TEST_F(ProcessorTest, PublishesEveryEngineParameterInListOrder)
{
    const auto& hostParameters = processor->juce::AudioProcessor::getParameters();
    const auto& engine = processor->getParameters()->dspParameters;
    ASSERT_EQ(hostParameters.size(), 75);
    ASSERT_EQ(engine.size(), 75u);
    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const Parameter* p = engine[static_cast<std::size_t>(i)];
        SCOPED_TRACE(p->name);
        auto* host = dynamic_cast<juce::RangedAudioParameter*>(hostParameters[i]);
        ASSERT_NE(host, nullptr);
        // The id is the engine's parameter name. Saved states find their values by it, so a
        // renamed parameter would no longer match older projects.
        EXPECT_EQ(host->getParameterID(), juce::String(p->name));
        EXPECT_EQ(host->getName(100), juce::String(p->name));
        EXPECT_EQ(host->getVersionHint(), 1);
        auto* exact = dynamic_cast<HostParameter*>(host);
        ASSERT_NE(exact, nullptr);
        const auto& range = host->getNormalisableRange();
        if (p->unit == UnitInteger)
        {
            EXPECT_EQ(exact->getKind(), HostParameter::Kind::Integer);
            EXPECT_EQ(range.start, std::trunc(p->minimum));
            EXPECT_EQ(range.end, std::trunc(p->maximum));
            EXPECT_TRUE(host->isDiscrete());
            // Both ends count as steps, hence the 1: a range from 0 to 3 has four.
            EXPECT_EQ(host->getNumSteps(), static_cast<int>(p->maximum) - static_cast<int>(p->minimum) + 1);
        }
        else if (p->unit == UnitOnOff)
        {
            EXPECT_EQ(exact->getKind(), HostParameter::Kind::OnOff);
            EXPECT_TRUE(host->isDiscrete());
            EXPECT_TRUE(host->isBoolean());
            EXPECT_EQ(host->getNumSteps(), 2);
        }
        else
        {
            EXPECT_EQ(exact->getKind(), HostParameter::Kind::Continuous);
            EXPECT_EQ(range.start, p->minimum);
            EXPECT_EQ(range.end, p->maximum);
            // A continuous parameter keeps the engine's limits as they are, whereas an integer one
            // has them cut to whole numbers.
            EXPECT_FALSE(host->isDiscrete());
        }
    }
}

TEST_F(ProcessorTest, ShowsDefaultsWithTheParameterTexts)
{
    // A fresh state: the factory's default preset would move some of them.
    processor->replaceTreeState(processor->presetManager->defaultState);
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"Volume", "-6dB"},           {"VibratoSpeed", "125ms"},       {"Glide", "0ms"},
        {"UnisonTarget", "Osc 1 & 2"}, {"ModWheelDestination1", "VibratoAmount"},
        {"ArpeggiatorSyncRate", "1/16"}, {"ArpeggiatorFreeRate", "250ms"}, {"ArpeggiatorRepeat", "1"},
        {"Osc1PulseWidth", ".50"},     {"AmpAttack", "4ms"},            {"AmpSustain", "0.9"},
        {"FilterCutoff", "6000Hz"},    {"FilterState", "On"},           {"LfoSyncRate", "1/2"},
        {"LfoFreeRate", "1.0s"},       {"EnvelopeDestination1", "FilterCutoff"},
    };
    // The text is read twice, from the value held now and from the default. A mismatch in one
    // alone tells a wrong state from a wrong default.
    for (const auto& [id, text] : texts)
    {
        auto& p = hostParameter(*processor, id);
        EXPECT_EQ(p.getCurrentValueAsText(), juce::String(text)) << id;
        EXPECT_EQ(p.getText(p.getDefaultValue(), 100), juce::String(text)) << id;
    }
}

TEST_F(ProcessorTest, TypedTextsPickTheEntryTheyName)
{
    // A host's text entry: list and sync-rate parameters take the entry whose text matches.
    const std::vector<std::pair<const char*, const char*>> typed = {
        {"ArpeggiatorSyncRate", "1/16"}, {"ArpeggiatorSyncRate", "1/32"}, {"LfoSyncRate", "1/2"},
        {"UnisonTarget", "Osc 1"},       {"UnisonTarget", "osc 1 & 2"},   {"ModWheelDestination1", "VibratoAmount"},
        {"ArpeggiatorRepeat", "3"},
    };
    // The text is turned into a normalised value and back. The comparison ignores case, so "osc 1
    // & 2" may come back in the parameter's own spelling.
    for (const auto& [id, text] : typed)
    {
        auto& p = hostParameter(*processor, id);
        EXPECT_TRUE(p.getText(p.getValueForText(text), 100).equalsIgnoreCase(text)) << id << " " << text;
    }
}

TEST_F(ProcessorTest, ForwardsParameterChangesToTheKernel)
{
    // Setting -12 may land slightly beside it, so the parameter gets a tolerance of 0.1. The
    // kernel is then compared with the value the parameter really holds.
    setPlain(*processor, "Volume", -12.0f);
    EXPECT_NEAR(plainValue(*processor, "Volume"), -12.0f, 0.1f);
    EXPECT_FLOAT_EQ(kernel->getParameter(KivoParameterList::Volume), plainValue(*processor, "Volume"));

    // Stepped values take effect at the start of the next render call.
    setPlain(*processor, "FilterType", 2.0f);
    // The parameter has changed, but the kernel must not have been told before a render call.
    EXPECT_TRUE(kernel->updates.empty());
    juce::MidiBuffer midi;
    render(32, midi);
    ASSERT_FALSE(kernel->updates.empty());
    EXPECT_EQ(kernel->updates.back().first, static_cast<unsigned long>(KivoParameterList::FilterType));
    EXPECT_EQ(kernel->updates.back().second, 2.0f);
    EXPECT_TRUE(processor->presetManager->presetModified.load());
}

// Randomising changes many parameters, yet one undo has to bring back the whole tree and leave the
// history empty.
TEST_F(ProcessorTest, RandomiseIsOneUndoStep)
{
    const auto before = processor->getCurrentTreeState();
    // An earlier step in the history would make the later check for an empty history meaningless.
    ASSERT_FALSE(processor->undoManager.canUndo());

    processor->randomize();
    const auto randomised = processor->getCurrentTreeState();
    EXPECT_FALSE(randomised.isEquivalentTo(before));
    EXPECT_TRUE(kernel->clearRequested.load());
    // Unrandomisable parameters keep their values.
    for (const auto index : processor->getParameters()->getUnrandomizable())
    {
        // getUnrandomizable gives positions in items, from which the id in the tree is looked up.
        const juce::String id(processor->getParameters()->items[index]->name);
        EXPECT_EQ(randomised.getChildWithProperty("id", id).getProperty("value"),
                  before.getChildWithProperty("id", id).getProperty("value")) << id;
    }

    processor->undo();
    EXPECT_TRUE(processor->getCurrentTreeState().isEquivalentTo(before));
    EXPECT_FALSE(processor->undoManager.canUndo());
    // The kernel follows the undo.
    for (auto* p : processor->getParameters()->dspParameters)
    {
        // Stepped values would reach the kernel only with another render call, and none is made
        // here.
        if (p->isStepped())
            continue;
        const auto saved = static_cast<float>(before.getChildWithProperty("id", juce::String(p->name)).getProperty("value"));
        EXPECT_NEAR(kernel->getParameter(static_cast<unsigned long>(p->index)), saved, 1e-3f * std::max(1.0f, std::abs(saved)))
            << p->name;
    }

    // The redo is compared with the tree saved after randomising, so it has to repeat those values
    // and not draw new ones.
    processor->redo();
    EXPECT_TRUE(processor->getCurrentTreeState().isEquivalentTo(randomised));
}

TEST_F(ProcessorTest, PresetLoadThroughTheDelegateClearsModifiedAndUndo)
{
    auto* library = processor->presetManager;
    setPlain(*processor, "FilterCutoff", 300.0f);
    // Called for its effect and not its result: it brings the changed parameter into the tree,
    // where the undo manager records it. The check of canUndo below depends on that.
    processor->getCurrentTreeState();
    EXPECT_TRUE(library->presetModified.load());
    EXPECT_TRUE(processor->undoManager.canUndo());

    ASSERT_TRUE(library->setPreset("Pulse Bass", true));
    EXPECT_FALSE(library->presetModified.load());
    EXPECT_FALSE(processor->undoManager.canUndo());
    EXPECT_TRUE(kernel->clearRequested.load());
    std::lock_guard<std::recursive_mutex> lock(library->presetsLock);
    ASSERT_NE(library->currentPreset, nullptr);
    // The library holds the name in capitals, although the preset was asked for as "Pulse Bass".
    EXPECT_EQ(library->currentPreset->name, "PULSE BASS");
}

// setParameterValue does not set a parameter directly. It puts the value in a queue keyed by
// engine index, and updateParameters later applies the queue and empties it.
TEST_F(ProcessorTest, HostQueueKeepsTheLastValueAndHonoursSkip)
{
    const int volume = KivoParameterList::Volume;
    const int cutoff = KivoParameterList::FilterCutoff;
    const float cutoffBefore = processor->getParameterValue(cutoff);
    // The second volume value replaces the first under the same key. The cutoff call passes an
    // index to skip where the others pass -1, and nothing is queued for it, so one entry remains.
    processor->setParameterValue(volume, -20.0f, -1);
    processor->setParameterValue(volume, -30.0f, -1);
    processor->setParameterValue(cutoff, 500.0f, volume);
    EXPECT_EQ(processor->hostQueue.size(), 1u);

    processor->updateParameters();
    EXPECT_TRUE(processor->hostQueue.empty());
    EXPECT_NEAR(processor->getParameterValue(volume), -30.0f, 0.1f);
    // Exact equality is right here, since the skipped value must not have touched the parameter at
    // all.
    EXPECT_EQ(processor->getParameterValue(cutoff), cutoffBefore);

    // Puts the parameter's present value in the queue although nothing changed it.
    processor->forceParameterRefresh(cutoff);
    ASSERT_EQ(processor->hostQueue.count(cutoff), 1u);
    // Reading the map with [] would insert a 0 for a missing key, so the entry's presence is
    // asserted first.
    EXPECT_NEAR(processor->hostQueue[cutoff], processor->getParameterValue(cutoff), 1e-3f);

    // Indices that name no engine parameter read as 0 and queue harmlessly.
    EXPECT_EQ(processor->getParameterValue(KivoParameterList::Peak), 0.0f);
    EXPECT_EQ(processor->getParameterValue(1000), 0.0f);
    EXPECT_TRUE(processor->idMatchesParameter("Volume", volume));
    EXPECT_FALSE(processor->idMatchesParameter("Volume", cutoff));
    EXPECT_FALSE(processor->idMatchesParameter("Volume", -1));
    // An unknown index can be queued, and updating must then discard the entry. One left behind
    // would stay in the queue for good.
    processor->setParameterValue(1000, 1.0f, -1);
    processor->updateParameters();
    EXPECT_TRUE(processor->hostQueue.empty());
}

TEST_F(ProcessorTest, AnswersTheHost)
{
    EXPECT_EQ(processor->getName(), "VARNIK Quarzel");
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_TRUE(processor->supportsMPE());
    EXPECT_TRUE(processor->hasKeyboard());
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getProgramName(0), "None");
    EXPECT_EQ(processor->getLatencySamples(), 0);
    EXPECT_EQ(processor->currentPage, 1);
    EXPECT_EQ(processor->getBusCount(true), 0);
    ASSERT_EQ(processor->getBusCount(false), 1);
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor->getBus(false, 0)->getNumberOfChannels(), 2);

    juce::AudioProcessor::BusesLayout layout;
    // Mono and stereo are the layouts accepted; more channels or a disabled output are refused.
    // The layout names no input bus, in keeping with an instrument.
    for (const auto& [set, supported] : std::vector<std::pair<juce::AudioChannelSet, bool>>{
             {juce::AudioChannelSet::mono(), true},
             {juce::AudioChannelSet::stereo(), true},
             {juce::AudioChannelSet::create5point1(), false},
             {juce::AudioChannelSet::disabled(), false}})
    {
        layout.outputBuses = {set};
        EXPECT_EQ(processor->isBusesLayoutSupported(layout), supported) << set.getDescription();
    }
}

TEST_F(ProcessorTest, RendersMonoOutput)
{
    // The layout is changed before prepareToPlay, because that is where the kernel learns its
    // number of channels.
    processor->setPlayConfigDetails(0, 1, 48000.0, 512);
    ASSERT_TRUE(processor->setChannelLayoutOfBus(false, 0, juce::AudioChannelSet::mono()));
    processor->prepareToPlay(48000.0, 512);
    EXPECT_EQ(kernel->channels, 1);
    juce::AudioBuffer<float> buffer(1, 300);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(buffer.getSample(0, i), RecordingKernel::level);
}
} // namespace

namespace
{
// A host that sets a parameter again while the value tree takes in its previous value: a tree
// listener added after the processor's (the tree calls the last added first) sets the second
// value inside the notification of the first, as a host's thread can between the copy and the
// processor's look at it.
struct HostChangeDuringCopy : juce::ValueTree::Listener
{
    HostChangeDuringCopy(juce::RangedAudioParameter& p, float value) : parameter(p), second(value) {}

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // Reacts once, and only to the value property of the one parameter under test. Other
        // parameters written in the same copy pass by.
        if (done || property.toString() != "value" || tree["id"].toString() != parameter.paramID)
            return;
        // Set before the parameter is touched, so that a notification caused by the change itself
        // cannot start another.
        done = true;
        parameter.setValue(second);
        parameter.sendValueChangedMessageToListeners(second);
    }

    juce::RangedAudioParameter& parameter;
    float second;
    bool done = false;
};

// What the plug-in tells its listeners (the host among them) about one parameter.
struct ReportedValues : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override { values.push_back(value); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> values;
};

// A parameter with the two values a host sends, the second while the first is being copied into
// the tree.
struct EchoCase
{
    const char* id;
    KivoParameterList::Index index;
    float first;  // normalised
    float second; // normalised
};
} // namespace

// Copying the state writes the first value into the tree while the host already sets the second.
// The processor must not take the tree's older value for a change and push it back into the
// parameter or the engine.
TEST(ParameterEcho, AHostsChangeDuringTheTreesCopyStands)
{
    // Covers continuous, list and on/off parameters, since they reach the engine in different
    // ways.
    const EchoCase cases[] = {
        {"FmAmount", KivoParameterList::FmAmount, 0.465f, 0.963f},
        {"FilterCutoff", KivoParameterList::FilterCutoff, 0.2f, 0.8f},
        {"LfoDestination1", KivoParameterList::LfoDestination1, 0.0f, 1.0f},
        {"FilterState", KivoParameterList::FilterState, 0.0f, 1.0f},
    };
    TemporaryHome home;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* kernel = createKivoDSPKernel();
        auto processor = makeProcessor(kernel);
        processor->prepareToPlay(48000.0, 64);
        auto& parameter = hostParameter(*processor, c.id);
        const float secondPlain = parameter.convertFrom0to1(c.second);

        // The host's first value, as JUCE's VST3 client hands it on.
        parameter.setValue(c.first);
        parameter.sendValueChangedMessageToListeners(c.first);
        // If both values came out as the same plain value, losing the second could not be noticed.
        ASSERT_NE(plainValue(*processor, c.id), secondPlain);

        HostChangeDuringCopy host(parameter, c.second);
        ReportedValues reported;
        // Registered only now, after the processor has added its own listener, which the order of
        // the calls depends on.
        processor->parameters.state.addListener(&host);
        parameter.addListener(&reported);
        // Brings the first value into the tree and so triggers the listener above within this
        // call, on this thread.
        processor->parameters.copyState();
        // Removed before anything else can write to the tree, and before the listener goes out of
        // scope.
        processor->parameters.state.removeListener(&host);
        ASSERT_TRUE(host.done);

        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        parameter.removeListener(&reported);

        // The engine holds what it holds when the host sets the second value alone.
        auto* referenceKernel = createKivoDSPKernel();
        // A second instance never sees the first value. Its engine gives the expected number, so
        // the test need not know how the engine converts the parameter.
        auto reference = makeProcessor(referenceKernel);
        reference->prepareToPlay(48000.0, 64);
        auto& referenceParameter = hostParameter(*reference, c.id);
        referenceParameter.setValue(c.second);
        referenceParameter.sendValueChangedMessageToListeners(c.second);
        reference->processBlock(buffer, midi);

        EXPECT_EQ(plainValue(*processor, c.id), secondPlain);
        EXPECT_EQ(processor->getParameterValue(static_cast<int>(c.index)), secondPlain);
        // Exact equality, as both engines were given the same plain value in the end.
        EXPECT_EQ(kernel->getParameter(c.index), referenceKernel->getParameter(c.index));
        // Only the host's own change was told; the plug-in reported nothing of its own.
        EXPECT_EQ(reported.values, std::vector<float>{c.second});
    }
}

// A host may restore a state on a thread of its own while the user edits, undoes and redoes in
// the editor: the restore clears the undo history while the editor records steps in it.
TEST(UndoHistory, StateRestoresOnTheHostsThreadWhileTheEditorRecordsSteps)
{
    TemporaryHome home;
    auto processor = makeProcessor();
    juce::MemoryBlock saved;
    // The host thread restores this starting state over and over while the edits go on.
    processor->getStateInformation(saved);

    std::atomic<bool> editing{true};
    std::thread host([&] {
        // The count is an upper limit, so the thread ends even if the flag is never cleared.
        // Normally the flag stops it first.
        for (int i = 0; i < 100000 && editing; ++i)
            processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    });
    ParameterEdit edit;
    ASSERT_TRUE(edit.bind(processor->parameters, "FmAmount"));
    for (int i = 0; i < 2000; ++i)
    {
        // The plain values run from 1 to 90 and start again. Neighbouring edits differ, so each
        // one has something to record.
        edit.setPlainValue(static_cast<float>(i % 90) + 1.0f);
        // Every third pass undoes, every fifth redoes, and every fifteenth does both. Nothing is
        // checked in the loop, because the restores can clear the history at any moment; what
        // counts is that the calls get through.
        if (i % 3 == 0)
            processor->undo();
        if (i % 5 == 0)
            processor->redo();
        processor->canUndo();
        processor->canRedo();
    }
    // The thread uses the processor, the saved block and the flag by reference, so it is joined
    // before they go away and before the history is checked.
    editing = false;
    host.join();

    // The history still works: an edit is one step back to the value before it.
    edit.setPlainValue(20.0f);
    // Two edits of the same parameter in a row must stay two steps. If they were merged, the undo
    // would go back past 20.
    edit.setPlainValue(40.0f);
    ASSERT_TRUE(processor->canUndo());
    processor->undo();
    EXPECT_EQ(plainValue(*processor, "FmAmount"), 20.0f);
    processor->redo();
    EXPECT_EQ(plainValue(*processor, "FmAmount"), 40.0f);
}

namespace
{
// A host that serialises its calls into the plug-in with a lock of its own takes that lock in
// its edit handler, and holds it while another of its threads calls the plug-in (asks for the
// state, say). The stand-in: the first edit the plug-in reports makes such a call on another
// thread and waits for it, with a limit.
struct HostCallingInDuringAnEdit : juce::AudioProcessorListener
{
    explicit HostCallingInDuringAnEdit(std::function<void()> callFromItsThread) : call(std::move(callFromItsThread)) {}

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // Recorded before the early return, so later changes are kept as well as the one that
        // makes the call.
        told.emplace_back(index, value);
        if (called)
            return;
        // Set first, so that a further notification cannot launch a second call.
        called = true;
        done = std::async(std::launch::async, call);
        // If the plug-in held a lock of its own while telling the host, the other thread would
        // wait for this handler to return. The limit of five seconds turns that deadlock into a
        // false cameBack and a failed check.
        cameBack = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // The value the host was told last for a parameter, or -1.
    float lastTold(const juce::RangedAudioParameter& parameter) const
    {
        // Searches from the newest entry back, since a parameter can be reported more than once.
        // The values are normalised, so -1 cannot be taken for one.
        for (auto it = told.rbegin(); it != told.rend(); ++it)
            if (it->first == parameter.getParameterIndex())
                return it->second;
        return -1.0f;
    }

    std::function<void()> call;
    std::vector<std::pair<int, float>> told;
    bool called = false;
    bool cameBack = false;
    // A future from std::async waits for its task when it is destroyed, so the call cannot outlive
    // this object.
    std::future<void> done;
};

// One operation to run while the host calls in. prepare runs before the host listens, act while it
// does, and check once it has been removed.
struct HostCallCase
{
    const char* name;
    void (*prepare)(KivoProcessor&, ParameterEdit&);
    void (*act)(KivoProcessor&);
    // What the plug-in then holds, and what the host was told.
    void (*check)(KivoProcessor&, const HostCallingInDuringAnEdit&);
};

// Leaves two steps in the history, so that an undo lands on 20 and a redo on 40.
void editTwice(KivoProcessor&, ParameterEdit& edit)
{
    edit.setPlainValue(20.0f);
    edit.setPlainValue(40.0f);
}

// The host is told normalised values, so the plain one is converted before it is compared with the
// last report.
void expectFmAmountTold(KivoProcessor& processor, const HostCallingInDuringAnEdit& host, float plain)
{
    auto& parameter = hostParameter(processor, "FmAmount");
    EXPECT_EQ(plainValue(processor, "FmAmount"), plain);
    EXPECT_EQ(host.lastTold(parameter), parameter.convertTo0to1(plain));
}
} // namespace

TEST(HostCalls, TheStateComesBackWhileTheHostHearsOfAChange)
{
    const HostCallCase cases[] = {
        {"undo", editTwice, [](KivoProcessor& p) { p.undo(); },
         [](KivoProcessor& p, const HostCallingInDuringAnEdit& host) {
             expectFmAmountTold(p, host, 20.0f);
             // The history is whole: the step undone can be redone.
             p.redo();
             EXPECT_EQ(plainValue(p, "FmAmount"), 40.0f);
         }},
        {"redo",
         [](KivoProcessor& p, ParameterEdit& edit) {
             editTwice(p, edit);
             p.undo();
         },
         [](KivoProcessor& p) { p.redo(); },
         [](KivoProcessor& p, const HostCallingInDuringAnEdit& host) {
             expectFmAmountTold(p, host, 40.0f);
             p.undo();
             EXPECT_EQ(plainValue(p, "FmAmount"), 20.0f);
         }},
        {"randomise", [](KivoProcessor&, ParameterEdit&) {}, [](KivoProcessor& p) { p.randomize(); },
         [](KivoProcessor& p, const HostCallingInDuringAnEdit& host) {
             // Every value the host was told is the value the parameter holds.
             for (auto* engineParameter : p.getParameters()->dspParameters)
             {
                 auto& parameter = hostParameter(p, juce::String(engineParameter->name));
                 // A result of -1 means the host heard nothing about this parameter, which leaves
                 // nothing to compare.
                 if (const float told = host.lastTold(parameter); told >= 0.0f)
                 {
                     EXPECT_EQ(told, parameter.getValue()) << engineParameter->name;
                 }
             }
             // Still one step.
             p.undo();
             // The processor is new and nothing was prepared, so one undo must empty the history.
             EXPECT_FALSE(p.canUndo());
         }},
        {"preset load", [](KivoProcessor&, ParameterEdit&) {},
         [](KivoProcessor& p) { ASSERT_TRUE(p.presetManager->setPreset("Pulse Bass", true)); },
         [](KivoProcessor& p, const HostCallingInDuringAnEdit&) {
             std::lock_guard<std::recursive_mutex> lock(p.presetManager->presetsLock);
             ASSERT_NE(p.presetManager->currentPreset, nullptr);
             EXPECT_EQ(p.presetManager->currentPreset->name, "PULSE BASS");
         }},
    };
    TemporaryHome home;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto processor = makeProcessor();
        ParameterEdit edit;
        ASSERT_TRUE(edit.bind(processor->parameters, "FmAmount"));
        c.prepare(*processor, edit);

        juce::MemoryBlock state;
        // Saves on the other thread while the operation waits in the host's handler. The block is
        // read here only after that thread has finished.
        HostCallingInDuringAnEdit host([&] { state = saveState(*processor); });
        processor->addListener(&host);
        c.act(*processor);
        processor->removeListener(&host);

        // Has to come before the wait: without a notification no task was started, and a future
        // without a task must not be waited for.
        ASSERT_TRUE(host.called) << "the host was told of no change";
        EXPECT_TRUE(host.cameBack) << "the state waited for the edit's end";
        // The handler may have given up after its limit, so the task is waited for here before the
        // state is read.
        host.done.wait();
        EXPECT_GT(state.getSize(), 0u);
        c.check(*processor, host);
    }
}

namespace
{
// A host that restores a project from its edit handler, while the plug-in still sets values.
struct HostRestoringDuringAnEdit : juce::AudioProcessorListener
{
    // Keeps a reference to the state, so the block must outlive the listener.
    HostRestoringDuringAnEdit(PluginProcessor& p, const juce::MemoryBlock& state) : processor(p), project(state) {}

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        if (restored)
            return;
        // Set before the restore, which changes parameters itself and would otherwise call this
        // handler again without end.
        restored = true;
        processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    PluginProcessor& processor;
    const juce::MemoryBlock& project;
    bool restored = false;
};
} // namespace

// A project the host restores while it hears of a change comes whole: what the plug-in was
// still setting gives way to it, as it would to a restore after the change.
TEST(HostCalls, AProjectRestoredWhileTheHostHearsOfAChangeComesWhole)
{
    struct Case
    {
        const char* name;
        void (*prepare)(KivoProcessor&);
        void (*act)(KivoProcessor&);
    };
    // Undo and redo are prepared with a randomise, so that they touch many parameters. The restore
    // then comes in at the first of them, while most are still to be set.
    const Case cases[] = {
        {"undo", [](KivoProcessor& p) { p.randomize(); }, [](KivoProcessor& p) { p.undo(); }},
        {"redo",
         [](KivoProcessor& p) {
             p.randomize();
             p.undo();
         },
         [](KivoProcessor& p) { p.redo(); }},
        {"randomise", [](KivoProcessor&) {}, [](KivoProcessor& p) { p.randomize(); }},
        {"preset load", [](KivoProcessor&) {}, [](KivoProcessor& p) { p.presetManager->setPreset("Pulse Bass", true); }},
    };
    TemporaryHome home;
    // Values of neither the defaults, the preset nor any step.
    auto source = makeProcessor();
    // Random values make it all but certain that a value left over from the interrupted operation
    // differs from the project's.
    source->randomize();
    const auto project = saveState(*source);
    const auto projectValues = allPlainValues(*source);
    // The engine of an instance that only restores the project.
    auto* referenceKernel = createKivoDSPKernel();
    // Gives the engine values that belong to the project, so the other engines can be compared
    // exactly without converting anything here.
    auto reference = makeProcessor(referenceKernel);
    reference->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* kernel = createKivoDSPKernel();
        auto processor = makeProcessor(kernel);
        c.prepare(*processor);
        // If the processor already held the project's values, the restore could fail unnoticed.
        ASSERT_NE(allPlainValues(*processor), projectValues);

        HostRestoringDuringAnEdit host(*processor, project);
        processor->addListener(&host);
        c.act(*processor);
        processor->removeListener(&host);

        ASSERT_TRUE(host.restored) << "the host was told of no change";
        // The listener is gone by now and the operation has returned, so this also catches values
        // it went on to set after the restore.
        expectSameValues(*processor, allPlainValues(*processor), projectValues);
        // The engine holds them too (stepped values reach it at the next render call).
        for (auto* p : processor->getParameters()->dspParameters)
        {
            const auto index = static_cast<unsigned long>(p->index);
            // No block is rendered in this test, so the stepped values may not have arrived in the
            // engine yet.
            if (!p->isStepped())
            {
                EXPECT_EQ(kernel->getParameter(index), referenceKernel->getParameter(index)) << p->name;
            }
        }
        // The restore clears the history, and the interrupted operation must not add its own step
        // to it afterwards.
        EXPECT_FALSE(processor->canUndo());
        EXPECT_FALSE(processor->canRedo());
    }
}

namespace
{
// Holds a project restore on the host's thread at its last parameter until a preset load on the
// message thread is under way, and that load at its first parameter until the restore has
// ended, each with a limit: the two run at once as far as the plug-in lets them.
struct RestoreMeetsPresetLoad : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // The handler runs on whichever thread makes the change, so the thread's id tells the
        // restore from the preset load.
        const auto thread = std::this_thread::get_id();
        if (thread == hostThread && index == lastIndex && !restoreHeld.exchange(true))
            loadUnderWay.wait_for(std::chrono::seconds(1));
        else if (thread == messageThread && !loadHeld.exchange(true))
        {
            // The exchange above lets only the first call through. That matters for the promise
            // too, as setting it twice would throw.
            loadUnderWaySet.set_value();
            // If the plug-in makes one operation wait for the other, neither signal can arrive.
            // The limit of one second then lets both go on.
            restoreEnded.wait_for(std::chrono::seconds(1));
        }
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // The message thread is the one that creates this object. The host thread enters its own id
    // when it starts.
    std::thread::id hostThread, messageThread = std::this_thread::get_id();
    // No parameter has the index -1, so the restore is not held until the test has filled this in.
    int lastIndex = -1;
    std::atomic<bool> restoreHeld{false}, loadHeld{false};
    // Declared before the future that is taken from it, because members are initialised in the
    // order of their declaration.
    std::promise<void> loadUnderWaySet;
    std::shared_future<void> loadUnderWay = loadUnderWaySet.get_future().share();
    std::shared_future<void> restoreEnded;
};
} // namespace

TEST(HostCalls, ARestoreOnTheHostsThreadAndAPresetLoadAtOnceEndInTheLaterWhole)
{
    TemporaryHome home;
    auto source = makeProcessor();
    source->randomize();
    const auto project = saveState(*source);
    // Shows what the preset gives on an instance that met no restore.
    auto reference = makeProcessor();
    ASSERT_TRUE(reference->presetManager->setPreset("Pulse Bass", true));

    auto processor = makeProcessor();
    RestoreMeetsPresetLoad meeting;
    const auto& list = processor->getParameters()->dspParameters;
    // Holding the restore at the last engine parameter means that the values before it have been
    // set, so the load has something to overwrite.
    meeting.lastIndex = hostParameter(*processor, juce::String(list.back()->name)).getParameterIndex();
    processor->addListener(&meeting);
    std::promise<void> restoreEnded;
    // Handed over before the thread starts, since the handler may wait on it as soon as the
    // restore is running.
    meeting.restoreEnded = restoreEnded.get_future().share();
    std::thread host([&] {
        // Written before the restore begins. The message thread starts its load only after it has
        // seen the restore held or ended, so its handler reads a finished id.
        meeting.hostThread = std::this_thread::get_id();
        processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        // Signals the end after the restore has returned, which frees a load still held in the
        // handler.
        restoreEnded.set_value();
    });
    // The restore is under way once it holds at its last parameter (or has ended).
    while (!meeting.restoreHeld && meeting.restoreEnded.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    {
    }
    // Runs on the message thread and starts once the restore is held or over, which makes the load
    // the later of the two.
    ASSERT_TRUE(processor->presetManager->setPreset("Pulse Bass", true));
    // The restore may still be finishing when the load returns, so the values are compared only
    // after the thread has ended.
    host.join();
    processor->removeListener(&meeting);

    // The load began last: its values stand, every one of them.
    expectSameValues(*processor, allPlainValues(*processor), allPlainValues(*reference));
    // Values go to the host again.
    processor->setParameterValue(0, 1.0f, -1);
    // An entry in the queue shows that whatever holds values back during a restore or a load has
    // been lifted after the two overlapped.
    EXPECT_FALSE(processor->hostQueue.empty());
}
