#include "Stages/ArpStage.h"

#include "AllocationGuard.h"
#include "StepTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using VarnikDSP::ArpeggiatorPlayModeList;
namespace Modes = VarnikDSP::ArpeggiatorPlayModes;

namespace
{
constexpr uint64_t kSyncModeIndex = 24;
constexpr uint64_t kPlayModeIndex = 27;
constexpr uint64_t kGateIndex = 28;
constexpr uint64_t kOctaveRangeIndex = 29;
constexpr uint64_t kRepeatIndex = 30;

struct StageEvent
{
    int64_t time;
    uint32_t note;
    uint32_t velocity; // 0: note-off
};

// The stage as the product kernel drives it: built over the product's five modes with the product's
// parameter map, given the host context and the rate buffers every render call.
class StageRig
{
public:
    explicit StageRig(double sampleRate = 44100.0)
        : stage(ArpeggiatorPlayModeList{Modes::Normal, Modes::Up, Modes::Down, Modes::UpAndDown, Modes::Random}),
          rate(4096, 0.0625f),
          freeRate(4096, 250.0f)
    {
        stage.parameterMap = {{24, 0}, {28, 1}, {27, 2}, {29, 3}, {30, 4}};
        stage.init(sampleRate);
        this->sampleRate = sampleRate;
        stage.isOn = true;
    }

    void hold(std::initializer_list<uint32_t> notes)
    {
        for (auto note : notes)
            held.addNote(note, 100, 0, 0);
        stage.arpeggiator->setNotesState(&held);
    }

    // What the kernel does at the first key after silence.
    void restart()
    {
        stage.clock->counter = 0;
        auto& arp = *stage.arpeggiator;
        arp.position = 0;
        arp.cycleCount = 0;
        arp.finished = false;
        arp.repeatCount = 99;
    }

    void setSyncRate(float value) { std::fill(rate.begin(), rate.end(), value); }
    void setFreeRate(float value) { std::fill(freeRate.begin(), freeRate.end(), value); }

    // Renders `total` samples in host blocks of `block` frames; each block is one render call at
    // offset 0, with the host position of its first sample.
    void run(int64_t total, int64_t block)
    {
        for (int64_t start = now; start < now + total; start += block)
        {
            const auto n = std::min(block, now + total - start);
            MusicalContextStruct context;
            context.tempo = tempo;
            context.ppqPosition = startPosition + static_cast<double>(start) * tempo / 60.0 / sampleRate;
            TransportStateStruct transport;
            transport.isPlaying = playing;
            stage.updateContext(context, transport);
            stage.process(static_cast<uint64_t>(n), 0, rate.data(), freeRate.data(), nullptr, nullptr);
            collect(start);
        }
        now += total;
    }

    void collect(int64_t start)
    {
        auto& out = stage.arpeggiator->outputNotes;
        for (const auto& note : out.notes)
            events.push_back({start + note.time, note.note, note.velocity});
        out.notesProcessed();
    }

    std::vector<int64_t> times(bool noteOn) const
    {
        std::vector<int64_t> result;
        for (const auto& e : events)
            if ((e.velocity > 0) == noteOn)
                result.push_back(e.time);
        return result;
    }

    std::vector<uint32_t> noteOnNumbers() const
    {
        std::vector<uint32_t> result;
        for (const auto& e : events)
            if (e.velocity > 0)
                result.push_back(e.note);
        return result;
    }

    ArpStage stage;
    NotesState held;
    std::vector<float> rate;
    std::vector<float> freeRate;
    std::vector<StageEvent> events;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double startPosition = 0.0;
    bool playing = true;
    int64_t now = 0;
};

std::vector<int64_t> stepGaps(const std::vector<int64_t>& positions)
{
    std::vector<int64_t> result;
    for (std::size_t i = 1; i < positions.size(); ++i)
        result.push_back(positions[i] - positions[i - 1]);
    return result;
}
} // namespace

TEST(ArpStageTest, StartsWithItsDefaults)
{
    ArpStage stage(ArpeggiatorPlayModeList{Modes::Up});
    EXPECT_TRUE(stage.parameterMap.empty());
    EXPECT_FALSE(stage.isOn);
    EXPECT_EQ(stage.syncMode, 0);
    EXPECT_FALSE(stage.isPlaying);
    EXPECT_EQ(stage.tempo, 120.0);
    EXPECT_EQ(stage.bufferSize, 4096u);
    EXPECT_TRUE(stage.clock->sync);
    EXPECT_EQ(stage.clock->sampleRate, 44100.0);
    for (uint64_t i = 0; i < stage.bufferSize; ++i)
        ASSERT_EQ(stage.triggerBuffer[i], 0.0f);

    stage.init(48000.0);
    EXPECT_EQ(stage.clock->sampleRate, 48000.0);
    EXPECT_EQ(stage.clock->channels, 1);
    EXPECT_EQ(stage.arpeggiator->sampleRate, 48000.0);
    EXPECT_EQ(stage.arpeggiator->channels, 1);
}

// Tempo mode, 1/16 at 120 BPM and 44.1 kHz: a step every 125 ms, 5512 samples; gate 50 % ends each
// note 2755 samples after it starts.
TEST(ArpStageTest, TempoModeStepsEvery5512Samples)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 1.0f);
    rig.stage.updateParameter(kGateIndex, 50.0f);
    rig.hold({60, 64, 67});
    rig.restart();
    rig.run(44100, 512);

    const auto ons = rig.times(true);
    const auto offs = rig.times(false);
    ASSERT_EQ(ons.size(), 9u);
    EXPECT_EQ(ons[0], 0);
    for (auto step : stepGaps(ons))
        EXPECT_EQ(step, 5512);
    ASSERT_GE(offs.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(offs[k] - ons[k], 2755);
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 64, 67, 60, 64, 67, 60, 64, 67}));
}

// Beat mode while the host plays: steps on the host's 1/16 grid, 5512.5 samples apart on average.
TEST(ArpStageTest, BeatModeFollowsTheHostGrid)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 2.0f);
    rig.stage.updateParameter(kPlayModeIndex, 1.0f); // Up
    rig.hold({60, 64, 67});
    rig.restart();
    rig.run(44100, 512);

    const auto ons = rig.times(true);
    ASSERT_EQ(ons.size(), 9u);
    for (std::size_t k = 0; k < ons.size(); ++k)
        EXPECT_NEAR(static_cast<double>(ons[k]), 5512.5 * static_cast<double>(k), 1.0) << k;
    for (auto step : stepGaps(ons))
        EXPECT_TRUE(step == 5512 || step == 5513) << step;
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 64, 67, 60, 64, 67, 60, 64, 67}));

    // The gate follows the same tempo: floor(5512.5) samples at 50 %.
    const auto offs = rig.times(false);
    ASSERT_GE(offs.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_EQ(offs[k] - ons[k], 2755);
}

TEST(ArpStageTest, BeatModeWhileStoppedRunsOnItsOwnUntilTheHostStarts)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 2.0f);
    rig.playing = false;
    rig.startPosition = 10.1; // quarter notes; the host does not move while stopped
    rig.hold({60});
    rig.restart();
    rig.tempo = 120.0;
    rig.run(11025, 441); // as tempo mode: a step every 5512 samples
    EXPECT_EQ(rig.times(true), (std::vector<int64_t>{0, 5512, 11024}));

    // The host starts at position 10.1 + 11025 samples = 10.6 quarters: the next grid point, 10.75,
    // lies 0.15 quarters (3307.5 samples) ahead.
    rig.playing = true;
    rig.run(11025, 441);
    const auto ons = rig.times(true);
    ASSERT_EQ(ons.size(), 5u);
    EXPECT_NEAR(static_cast<double>(ons[3]), 11025.0 + 3307.5, 1.0);
    EXPECT_NEAR(static_cast<double>(ons[4]), 11025.0 + 3307.5 + 5512.5, 1.0);
}

TEST(ArpStageTest, FreeModeFollowsTheFreeRateWhateverTheTempo)
{
    for (double tempo : {60.0, 120.0, 200.0})
    {
        SCOPED_TRACE(tempo);
        StageRig rig;
        rig.tempo = tempo;
        rig.setFreeRate(20.0f); // 882 samples
        rig.hold({60, 62});
        rig.restart();
        rig.run(44100, 1024);
        const auto ons = rig.times(true);
        EXPECT_EQ(ons.size(), 50u);
        for (auto step : stepGaps(ons))
            EXPECT_EQ(step, 882);
    }
}

TEST(ArpStageTest, DefaultsWithoutRateBuffers)
{
    // No sync rate: a whole note; no free rate: 250 ms.
    ArpStage stage(ArpeggiatorPlayModeList{Modes::Up});
    stage.init(1000.0);
    stage.process(16, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(stage.clock->periodMs, 250.0f);
    EXPECT_EQ(stage.clock->stepsPerBeat, 0.25);
    stage.syncMode = 1;
    stage.process(16, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(stage.clock->periodMs, 2000.0f);
    EXPECT_FALSE(stage.clock->sync);
    EXPECT_EQ(stage.arpeggiator->periodMs, 2000.0f);
}

TEST(ArpStageTest, SwingAndChanceBuffers)
{
    ArpStage stage(ArpeggiatorPlayModeList{Modes::Up});
    struct Case
    {
        float swing;
        double clockSwing;
        float chance;
        double arpChance;
    };
    for (const Case& c : {Case{50.0f, 0.0, 40.0f, 40.0}, Case{75.0f, 0.5, 150.0f, 100.0},
                          Case{0.0f, -1.0, -5.0f, 0.0}, Case{100.0f, 1.0, 100.0f, 100.0}})
    {
        SCOPED_TRACE(c.swing);
        // Each call reads its inputs afresh, at their first sample.
        const std::vector<float> swing{c.swing, 50.0f};
        const std::vector<float> chance{c.chance, 100.0f};
        stage.process(64, 0, nullptr, nullptr, swing.data(), chance.data());
        EXPECT_DOUBLE_EQ(stage.clock->swing, c.clockSwing);
        EXPECT_DOUBLE_EQ(stage.arpeggiator->chance, c.arpChance);
    }
}

TEST(ArpStageTest, UpdateParameter)
{
    StageRig rig;
    auto& arp = *rig.stage.arpeggiator;

    rig.stage.updateParameter(kGateIndex, 0.0f);
    EXPECT_DOUBLE_EQ(arp.gate, 0.01);
    rig.stage.updateParameter(kGateIndex, 75.0f);
    EXPECT_DOUBLE_EQ(arp.gate, 0.75);
    rig.stage.updateParameter(kSyncModeIndex, 1.5f); // halves round away from zero
    EXPECT_EQ(rig.stage.syncMode, 2);
    rig.stage.updateParameter(kRepeatIndex, 3.0f);
    EXPECT_EQ(arp.repeat, 3);

    // Indices outside the map, and values that are no number, change nothing.
    rig.stage.updateParameter(63, 3.0f);
    rig.stage.updateParameter(kGateIndex, std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ(arp.gate, 0.75);
    EXPECT_EQ(rig.stage.syncMode, 2);
    EXPECT_EQ(arp.playModeIndex, 0);
}

// Repeat does not rebuild the sequence; play mode and octave range do, and the position stays.
TEST(ArpStageTest, WhichParametersRebuildTheSequence)
{
    StageRig rig;
    auto& arp = *rig.stage.arpeggiator;
    rig.stage.updateParameter(kPlayModeIndex, 1.0f); // Up
    rig.hold({60, 64});
    arp.position = 1;

    // Notes that changed without a rebuild show which settings rebuild.
    rig.held.addNote(67, 100, 0, 0);
    rig.stage.updateParameter(kRepeatIndex, 2.0f);
    EXPECT_EQ(arp.sequence.size(), 2u);

    rig.stage.updateParameter(kPlayModeIndex, 2.0f); // Down
    ASSERT_EQ(arp.sequence.size(), 3u);
    EXPECT_EQ(arp.notesOf(arp.sequence[0])[0].note, 67u);
    EXPECT_EQ(arp.position, 1);

    rig.held.addNote(72, 100, 0, 0);
    rig.stage.updateParameter(kOctaveRangeIndex, 1.0f);
    EXPECT_EQ(arp.sequence.size(), 8u);
    EXPECT_EQ(arp.octaveRange, 1);
    EXPECT_EQ(arp.position, 1);

    // The same value again rebuilds nothing.
    rig.held.addNote(74, 100, 0, 0);
    rig.stage.updateParameter(kOctaveRangeIndex, 1.0f);
    rig.stage.updateParameter(kPlayModeIndex, 2.0f);
    EXPECT_EQ(arp.sequence.size(), 8u);
}

TEST(ArpStageTest, OffStageRunsTheClockButNotTheArpeggiator)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 1.0f);
    rig.hold({60});
    rig.restart();
    rig.stage.isOn = false;
    rig.run(10000, 1000);
    EXPECT_TRUE(rig.events.empty());
    EXPECT_EQ(rig.stage.clock->counter, 10000 - 5512);
}

// The same arpeggio rendered in render calls of 32, 512 and 4096 frames starts and ends every note
// at the same samples, also when several steps fall into one call.
TEST(ArpStageTest, NoteTimesDoNotDependOnTheBlockSize)
{
    struct Case
    {
        int syncMode;
        float syncRate;
        float freeRate;
    };
    for (const Case& c : {Case{0, 0.0625f, 20.0f}, Case{1, 1.0f / 64.0f, 250.0f}, Case{2, 1.0f / 64.0f, 250.0f},
                          Case{2, 3.0f / 16.0f, 250.0f}})
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.syncMode << " rate " << c.syncRate);
        std::vector<std::vector<StageEvent>> renders;
        for (int64_t block : {32, 512, 4096})
        {
            StageRig rig;
            rig.stage.updateParameter(kSyncModeIndex, static_cast<float>(c.syncMode));
            rig.stage.updateParameter(kPlayModeIndex, 3.0f); // Up & Down
            rig.stage.updateParameter(kOctaveRangeIndex, 1.0f);
            rig.setSyncRate(c.syncRate);
            rig.setFreeRate(c.freeRate);
            rig.hold({60, 63, 67});
            rig.restart();
            rig.run(4096 * 24, block);
            renders.push_back(rig.events);
        }
        ASSERT_GE(renders[0].size(), 10u);
        for (std::size_t r = 1; r < renders.size(); ++r)
        {
            ASSERT_EQ(renders[r].size(), renders[0].size()) << r;
            for (std::size_t k = 0; k < renders[0].size(); ++k)
            {
                EXPECT_NEAR(static_cast<double>(renders[r][k].time), static_cast<double>(renders[0][k].time), 1.0)
                    << r << " " << k;
                EXPECT_EQ(renders[r][k].note, renders[0][k].note);
                EXPECT_EQ(renders[r][k].velocity, renders[0][k].velocity);
            }
        }
    }
}

// A new rate never drops the step that is due: that step plays where it was due (on the host's grid
// in beat mode, at the end of the running step in tempo and free mode) unless the new rate puts one
// earlier, and the new rate goes on from there. The note of the running step keeps the gate of its
// own step length, so it ends before the step kept (a longer one would run into it and merge with
// it). 120 BPM at 48 kHz, the song starting at beat 6 (3 s), the rate changed at the start of the
// render call at an offset from the step at 4 s, in calls of 1 to 4096 frames.
TEST(ArpStageTest, ANewRateNeverDropsTheDueStep)
{
    using steptimes::Timing;
    constexpr int64_t stepAt4s = 48000;
    constexpr int64_t total = 2 * 48000;
    struct Case
    {
        int syncMode;
        const char* change;
        float before;   // sync rate (a fraction of a whole note) or free rate (ms)
        float after;
        int64_t lengthBefore; // frames
        int64_t lengthAfter;
    };
    const Case cases[] = {
        {2, "1/8 -> 1/16", 0.125f, 0.0625f, 12000, 6000},  {2, "1/8 -> 1/4", 0.125f, 0.25f, 12000, 24000},
        {2, "1/16 -> 1/8", 0.0625f, 0.125f, 6000, 12000},  {1, "1/8 -> 1/16", 0.125f, 0.0625f, 12000, 6000},
        {1, "1/8 -> 1/4", 0.125f, 0.25f, 12000, 24000},    {1, "1/16 -> 1/8", 0.0625f, 0.125f, 6000, 12000},
        {0, "250 -> 125 ms", 250.0f, 125.0f, 12000, 6000}, {0, "250 -> 500 ms", 250.0f, 500.0f, 12000, 24000},
        {0, "125 -> 250 ms", 125.0f, 250.0f, 6000, 12000},  {2, "1/16 -> 1/4", 0.0625f, 0.25f, 6000, 24000},
        {1, "1/16 -> 1/4", 0.0625f, 0.25f, 6000, 24000},   {0, "125 -> 500 ms", 125.0f, 500.0f, 6000, 24000},
    };
    // 50 ms and 10 ms before, the frame before, on, the frame after, 10 and 50 ms after; and 3.875 s,
    // a step of 1/16 only.
    const int64_t offsets[] = {-2400, -480, -1, 0, 1, 480, 2400, -6000};
    for (const Case& c : cases)
    {
        const Timing timing = c.syncMode == 2 ? Timing::Grid : Timing::Running;
        for (int64_t offset : offsets)
        {
            const int64_t change = stepAt4s + offset;
            const auto expected = steptimes::expected(timing, c.lengthBefore, c.lengthAfter, change, total);
            for (int64_t block : {1, 32, 256, 4096})
            {
                SCOPED_TRACE(::testing::Message() << "mode " << c.syncMode << ", " << c.change << " at " << offset
                                                  << " frames, calls of " << block);
                StageRig rig(48000.0);
                rig.startPosition = 6.0;
                rig.stage.updateParameter(kSyncModeIndex, static_cast<float>(c.syncMode));
                auto setRate = [&](float value) {
                    if (c.syncMode == 0)
                        rig.setFreeRate(value);
                    else
                        rig.setSyncRate(value);
                };
                setRate(c.before);
                rig.hold({60});
                rig.restart();
                rig.run(change, block);
                setRate(c.after);
                rig.run(total - change, block);
                const auto ons = rig.times(true);
                const auto offs = rig.times(false);
                ASSERT_EQ(ons, expected);
                // Gate 50 %: every note ends before the next one begins.
                ASSERT_GE(offs.size() + 1, ons.size());
                for (std::size_t k = 0; k + 1 < ons.size(); ++k)
                    ASSERT_TRUE(offs[k] > ons[k] && offs[k] < ons[k + 1]) << "note " << k;
            }
        }
    }

    // The change of the report, on the beat at 4 s: 3.75, 4.0, 4.125, 4.25 s (the triggers on the
    // frames whose end reaches the grid).
    const auto onBeat = steptimes::expected(Timing::Grid, 12000, 6000, stepAt4s, total);
    EXPECT_EQ(std::vector<int64_t>(onBeat.begin() + 3, onBeat.begin() + 7),
              (std::vector<int64_t>{35999, 47999, 53999, 59999}));
}

// With a 1/64 rate and 4096-frame calls, about three steps fall into each call: all of them sound.
TEST(ArpStageTest, EveryStepOfALongRenderCallSounds)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 1.0f);
    rig.stage.updateParameter(kPlayModeIndex, 1.0f);
    rig.setSyncRate(1.0f / 64.0f); // 1378 samples
    rig.hold({60, 62, 64, 65, 67});
    rig.restart();
    rig.run(4096, 4096);
    EXPECT_EQ(rig.times(true), (std::vector<int64_t>{0, 1378, 2756}));
    EXPECT_EQ(rig.times(false), (std::vector<int64_t>{688, 2066, 3444}));
    EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60, 62, 64}));
}

TEST(ArpStageTest, EmptySequenceCases)
{
    // On without keys: the clock ticks, nothing plays.
    {
        StageRig rig;
        rig.stage.updateParameter(kSyncModeIndex, 1.0f);
        rig.run(20000, 512);
        EXPECT_TRUE(rig.events.empty());
    }
    // Switched on while keys are held: the held notes are handed over and play from the first step.
    {
        StageRig rig;
        rig.stage.updateParameter(kSyncModeIndex, 1.0f);
        rig.stage.isOn = false;
        rig.held.addNote(64, 100, 0, 0);
        rig.held.addNote(60, 100, 0, 0);
        rig.run(1000, 512);
        rig.stage.isOn = true;
        rig.stage.arpeggiator->setNotesState(&rig.held);
        rig.restart();
        rig.run(11000, 512);
        EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{64, 60}));
    }
    // All keys released between ticks, in every product mode.
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
    {
        SCOPED_TRACE(mode);
        StageRig rig;
        rig.stage.updateParameter(kSyncModeIndex, 1.0f);
        rig.stage.updateParameter(kPlayModeIndex, mode);
        rig.hold({60});
        rig.restart();
        rig.run(3000, 512);
        rig.held.removeNote(60, false);
        rig.run(8000, 512);
        rig.stage.arpeggiator->setNotesState(&rig.held);
        rig.run(8000, 512);
        EXPECT_EQ(rig.noteOnNumbers(), (std::vector<uint32_t>{60}));
        EXPECT_EQ(rig.times(false), (std::vector<int64_t>{2755}));
    }
}

// A tempo, sync rate or free rate that cannot time a step keeps the last usable timing.
TEST(ArpStageTest, UnusableTimingKeepsTheLastUsableOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int syncMode;
        double tempo;
        float syncRate;
        float freeRate;
    };
    for (const Case& c : {Case{1, 0.0, 0.0625f, 250.0f}, Case{1, -3.0, 0.0625f, 250.0f},
                          Case{1, std::nan(""), 0.0625f, 250.0f}, Case{1, 120.0, 0.0f, 250.0f},
                          Case{1, 120.0, nan, 250.0f}, Case{2, 0.0, 0.0625f, 250.0f}, Case{2, 120.0, 0.0f, 250.0f},
                          Case{0, 120.0, 0.0625f, 0.0f}, Case{0, 120.0, 0.0625f, nan}})
    {
        SCOPED_TRACE(::testing::Message() << c.syncMode << " " << c.tempo << " " << c.syncRate << " "
                                          << c.freeRate);
        StageRig rig;
        rig.stage.updateParameter(kSyncModeIndex, static_cast<float>(c.syncMode));
        rig.setFreeRate(125.0f);
        rig.hold({60});
        rig.restart();
        rig.run(11025, 512); // settles: 5512.5 samples per step in every mode

        rig.tempo = c.tempo;
        rig.setSyncRate(c.syncRate);
        rig.setFreeRate(c.freeRate);
        rig.run(44100, 512);

        for (const auto& e : rig.events)
            ASSERT_GE(e.time, 0);
        const auto ons = rig.times(true);
        ASSERT_GE(ons.size(), 9u);
        for (auto step : stepGaps(ons))
            EXPECT_NEAR(static_cast<double>(step), 5512.5, 1.0);
    }
}

TEST(ArpStageTest, NeverWritesPastTheTriggerBuffer)
{
    StageRig rig;
    rig.stage.updateParameter(kSyncModeIndex, 0.0f);
    rig.setFreeRate(20.0f);
    rig.hold({60});
    rig.restart();
    rig.stage.process(5000, 0, rig.rate.data(), rig.freeRate.data(), nullptr, nullptr);
    for (const auto& note : rig.stage.arpeggiator->outputNotes.notes)
        EXPECT_LT(note.time, 4096);
    EXPECT_EQ(rig.stage.clock->counter, 4096 % 882);
}

TEST(ArpStageTest, RenderPathAllocatesNothing)
{
    StageRig rig;
    rig.stage.updateParameter(kPlayModeIndex, 3.0f);
    rig.stage.updateParameter(kOctaveRangeIndex, 2.0f);
    rig.setSyncRate(1.0f / 64.0f);
    rig.hold({48, 52, 55, 60, 64, 67, 72});
    rig.restart();
    rig.run(8192, 4096);

    MusicalContextStruct context;
    TransportStateStruct transport;
    transport.isPlaying = true;
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        for (int call = 0; call < 30; ++call)
        {
            context.ppqPosition += 4096.0 * 2.0 / 44100.0;
            EXPECT_NO_ALLOC(rig.stage.updateParameter(kSyncModeIndex, static_cast<float>(mode)));
            EXPECT_NO_ALLOC(rig.stage.updateParameter(kGateIndex, 40.0f + static_cast<float>(call)));
            EXPECT_NO_ALLOC(rig.stage.updateContext(context, transport));
            EXPECT_NO_ALLOC(
                rig.stage.process(4096, 0, rig.rate.data(), rig.freeRate.data(), nullptr, nullptr));
            EXPECT_NO_ALLOC(rig.stage.arpeggiator->outputNotes.notesProcessed());
        }
        EXPECT_NO_ALLOC(rig.stage.updateParameter(kPlayModeIndex, static_cast<float>(4 - mode)));
    }
}
