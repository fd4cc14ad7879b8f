// The product kernel: construction, output gain and volume, channels, meters and feedback, stepped
// parameters, randomise, the allocation-free render path and rendering across block sizes.

#include "AllocationGuard.h"
#include "EngineHarness.h"
#include "EnginePatches.h"
#include "ModulationDestinations.h"
#include "StepTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
using enginepatches::destinationPosition;

void worstCase(EngineHarness& h)
{
    enginepatches::applyWorstCase(h);
}

std::vector<MidiEvent> expressivePhrase()
{
    return {noteOn(0, 60, 100, 1),   controller(100, 1, 90),        channelPressure(200, 100, 1),
            controller(300, 74, 80, 1), noteOn(6000, 64, 120, 1), noteOff(12000, 64, 1),
            noteOff(14000, 60, 1)};
}

// The same arpeggio in host blocks of 32, 512 and 4096 frames gives the same onsets. With `ramped`
// its rates arrive the way a preset load hands them over, with their ramps, while it plays.
void checkArpeggioOnsetsAcrossBlocks(bool ramped, float syncMode)
{
    std::vector<std::vector<unsigned long>> onsets;
    for (unsigned long block : {32ul, 512ul, 4096ul})
    {
        EngineHarness h(44100.0);
        h.set(K::ArpeggiatorState, 1.0f);
        h.set(K::ArpeggiatorSyncMode, syncMode);
        const auto give = [&](unsigned long index, float value) {
            if (ramped)
                h.automate(index, value);
            else
                h.set(index, value);
        };
        give(K::ArpeggiatorFreeRate, 30.0f); // free: 1323 samples a step
        give(K::ArpeggiatorSyncRate, 1.0f);  // tempo: 1/32 at 120 BPM, 2756 samples
        h.set(K::ArpeggiatorPlayMode, 1.0f); // up
        std::vector<unsigned long> found;
        h.render(44100, {noteOn(0, 60), noteOn(0, 64), noteOn(0, 67), noteOff(30000, 64)}, block,
                 [&](unsigned long start, unsigned long n) {
                     for (unsigned long i = 0; i < n; ++i)
                         if (h.voice().noteBuffers->trigger[i] != 0.0f)
                             found.push_back(start + i);
                 });
        onsets.push_back(found);
    }
    ASSERT_GT(onsets[1].size(), 10u);
    for (int b : {0, 2})
    {
        ASSERT_EQ(onsets[b].size(), onsets[1].size()) << b;
        for (std::size_t i = 0; i < onsets[1].size(); ++i)
            ASSERT_NEAR(static_cast<double>(onsets[b][i]), static_cast<double>(onsets[1][i]), 1.0) << i;
    }
}
} // namespace

TEST(KivoKernel, ConstructionBringsEveryParameterAndSettingToItsDefault)
{
    EngineHarness h(44100.0);
    auto& kernel = *h.kernel;
    EXPECT_FLOAT_EQ(ModulationDestination::ratioFactor, 0.01f);
    EXPECT_FALSE(kernel.mpeRelativeTimbre);
    EXPECT_TRUE(kernel.isSetUp);
    ASSERT_EQ(kernel.synth->voices.size(), 1u);
    EXPECT_EQ(kernel.synth->voices[0]->parameters, kernel.getParameters());

    for (Parameter* p : kernel.getParameters()->dspParameters)
        EXPECT_FLOAT_EQ(p->getDSPValue(), p->convertValueForDSP(p->defaultValue)) << p->name;

    // Stepped defaults reached the engine.
    const auto& v = h.voice();
    EXPECT_EQ(v.modWheelRoute1.destinationIndex, destinationPosition("VibratoAmount"));
    EXPECT_EQ(v.envelopeRoute1.destinationIndex, destinationPosition("FilterCutoff"));
    EXPECT_EQ(v.unisonVoiceCount, 1u);
    EXPECT_TRUE(v.filterStage->isOn);
    EXPECT_EQ(v.filterStage->filter.getOrder(), 1);
    EXPECT_FLOAT_EQ(v.velocityEnvelopeLevel, 20.0f);
    EXPECT_FLOAT_EQ(kernel.synth->pitchBendRange, 2.0f);
    EXPECT_FALSE(kernel.arpStage->isOn);
    EXPECT_DOUBLE_EQ(kernel.arpStage->arpeggiator->gate, 0.5);
    EXPECT_EQ(kernel.arpStage->arpeggiator->repeat, 1);
    EXPECT_EQ(kernel.arpStage->arpeggiator->playModes.size(), 5u);
    EXPECT_EQ(kernel.arpStage->parameterMap.size(), 5u);

    // One private copy for each modulated parameter.
    for (const ParameterElement& e : KivoDSPKernel::modulatedParameters)
        EXPECT_TRUE(kernel.parameterBuffers.buffers[e.index]->hasCopies) << e.index;
    EXPECT_FALSE(kernel.parameterBuffers.buffers[K::Glide]->hasCopies);
}

TEST(KivoKernel, OutputIsTheVoiceTimesTheFixedGainAndTheVolume)
{
    for (float volume : {-6.0f, 0.0f, 12.0f, -60.0f})
    {
        SCOPED_TRACE(volume);
        EngineHarness h(48000.0);
        h.set(K::Volume, volume);
        h.render(2048, {noteOn(0, 57)});
        h.call(512);
        const float factor = 0.501f * static_cast<float>(std::pow(10.0, volume / 20.0));
        const float* voice = h.kernel->synth->voiceBuffer.data();
        EXPECT_GT(peakOf(std::vector<float>(voice, voice + 512)), 0.01f);
        for (unsigned long i = 0; i < 512; ++i)
            ASSERT_NEAR(h.left[i], voice[i] * factor, 2e-6f * std::fabs(voice[i] * factor) + 1e-9f) << i;
    }
}

TEST(KivoKernel, VolumeAutomationRampsSampleBySample)
{
    EngineHarness h(48000.0);
    h.render(2048, {noteOn(0, 57)});
    h.automate(K::Volume, 0.0f); // from -6 dB over 959 frames
    h.call(512);
    const float* voice = h.kernel->synth->voiceBuffer.data();
    for (unsigned long i = 0; i < 512; i += 17)
    {
        const double db = -6.0 + 6.0 * static_cast<double>(i) / 959.0;
        const double expected = voice[i] * 0.501 * std::pow(10.0, db / 20.0);
        ASSERT_NEAR(h.left[i], expected, 1e-4 * std::fabs(expected) + 1e-8) << i;
    }
}

// Volume only scales the voice, so a kernel that moved its volume and one that had the new
// value from the start agree bit for bit once the move has settled: a factor kept from the old
// value would show.
TEST(KivoKernel, ASettledVolumeMoveMatchesAKernelThatStartedThere)
{
    const float moves[][2] = {{-6.0f, 0.0f}, {0.0f, -0.0f}, {3.0f, -40.0f}, {-90.0f, 12.0f}};
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move[1]);
        EngineHarness moved(48000.0), fresh(48000.0);
        moved.set(K::Volume, move[0]);
        fresh.set(K::Volume, move[1]);
        moved.render(4096, {noteOn(0, 57)}, 64);
        fresh.render(4096, {noteOn(0, 57)}, 64);
        moved.automate(K::Volume, move[1]);
        const Rendered a = moved.render(4096, {}, 64);
        const Rendered b = fresh.render(4096, {}, 64);
        if (move[0] != move[1])
            EXPECT_NE(a.left[0], b.left[0]) << "the move starts from the old volume";
        for (std::size_t i = 2048; i < 4096; ++i)
            ASSERT_EQ(a.left[i], b.left[i]) << i;
    }
}

TEST(KivoKernel, StereoCarriesTwoIdenticalChannelsAndMonoOne)
{
    EngineHarness stereo(48000.0, 2);
    const auto s = stereo.render(4096, {noteOn(0, 60)});
    EXPECT_EQ(s.left, s.right);
    EXPECT_GT(peakOf(s.left), 0.01f);

    EngineHarness mono(48000.0, 1);
    const auto m = mono.render(4096, {noteOn(0, 60)});
    EXPECT_EQ(m.left, s.left);
    EXPECT_EQ(peakOf(m.right), 0.0f); // no second channel was handed over
}

TEST(KivoKernel, OutputIsFiniteSoundsWhilePlayingAndIsSilentAfterTheRelease)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        for (bool heavy : {false, true})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz" << (heavy ? ", worst case" : ", default"));
            EngineHarness h(rate);
            if (heavy)
                worstCase(h);
            const auto seconds = [rate](double s) { return static_cast<unsigned long>(s * rate); };
            auto events = expressivePhrase();
            events.push_back(noteOff(seconds(0.5), 60, 1));
            const auto out = h.render(seconds(2.0), events, 1024).left;

            ASSERT_TRUE(allFinite(out));
            EXPECT_GT(peakOf(out, 0, seconds(0.5)), 0.01f);
            EXPECT_LT(peakOf(out), 4.0f); // at most tanh's 1, filter overshoot and +12 dB
            // Release 500 ms, then the voice falls idle and the output is exactly 0.
            for (std::size_t i = seconds(1.2); i < out.size(); ++i)
                ASSERT_EQ(out[i], 0.0f) << i;
            EXPECT_FALSE(h.voice().isComputing);
            EXPECT_EQ(h.kernel->getFeedback(K::Peak), 0.0f);
        }
    }
}

TEST(KivoKernel, PeakMeterReportsTheLevelOfTheLast1024Samples)
{
    EngineHarness h(48000.0);
    h.set(K::Volume, 0.0f);
    const auto out = h.render(8192, {noteOn(0, 60)}).left;
    const float peak = peakOf(out, 8192 - 1024);
    EXPECT_NEAR(h.kernel->getFeedback(K::Peak), 20.0f * std::log10(peak) + 100.0f, 1e-3f);
    EXPECT_GT(h.kernel->getFeedback(K::Peak), 70.0f);
}

TEST(KivoKernel, TheLfoMeterFollowsTheLfoWithoutANote)
{
    EngineHarness h(48000.0);
    h.set(K::LfoFreeRate, 10.0f);
    std::vector<float> meter;
    for (int call = 0; call < 20; ++call)
    {
        h.call(512);
        ASSERT_EQ(h.kernel->getFeedback(K::LfoMeter), h.voice().lfoBuffer[0]);
        meter.push_back(h.kernel->getFeedback(K::LfoMeter));
    }
    EXPECT_FALSE(h.voice().isComputing);
    const auto [low, high] = std::minmax_element(meter.begin(), meter.end());
    EXPECT_LT(*low, -0.5f);
    EXPECT_GT(*high, 0.5f);
}

TEST(KivoKernel, ModulatedValuesArePublishedWhileTheFeedbackIsOn)
{
    EngineHarness h(48000.0);
    h.set(K::ModWheelDestination1, static_cast<float>(destinationPosition("Osc1PulseWidth")));
    h.set(K::ModWheelAmount1, 25.0f);
    h.render(512, {noteOn(0, 60)});
    // Osc1PulseWidth 0.01..0.99 at 0.5: normalised 0.5.
    EXPECT_NEAR(h.kernel->getFeedback(K::Osc1PulseWidth), 0.5f, 1e-6f);

    h.render(2048, {controller(0, 1, 127)});
    // +0.98 x 0.25 = 0.245 on the value, 0.25 normalised.
    EXPECT_NEAR(h.kernel->getFeedback(K::Osc1PulseWidth), 0.75f, 1e-5f);
    EXPECT_TRUE(h.kernel->isModulated(K::Osc1PulseWidth));
    EXPECT_TRUE(h.kernel->isModulated(K::FilterCutoff)); // the envelope's default route

    // Feedback off (no editor): the slots keep their values.
    h.kernel->modulationFeedbackOn = false;
    h.render(2048, {controller(0, 1, 0)});
    EXPECT_NEAR(h.kernel->getFeedback(K::Osc1PulseWidth), 0.75f, 1e-5f);

    h.kernel->modulationFeedbackOn = true;
    h.call(512);
    EXPECT_NEAR(h.kernel->getFeedback(K::Osc1PulseWidth), 0.5f, 1e-6f);
    // The meter slots are written whatever the switch says.
    EXPECT_GT(h.kernel->getFeedback(K::Peak), 0.0f);
}

TEST(KivoKernel, SteppedParametersReachTheEngine)
{
    struct Case
    {
        unsigned long index;
        float value;
        std::function<bool(KivoDSPKernel&)> check;
    };
    auto voice = [](KivoDSPKernel& k) -> KivoMonoSynth& { return *k.synth->voices[0]; };
    const std::vector<Case> cases = {
        {K::PitchBendRange, 7.0f, [](auto& k) { return k.synth->pitchBendRange == 7.0f; }},
        {K::Retrigger, 1.0f,
         [&](auto& k) {
             auto& v = voice(k);
             return k.synth->retrigger && v.retrigger && v.ampEnvelope->retrigger && v.modEnvelope->retrigger &&
                    v.filterStage->envelope.retrigger;
         }},
        {K::UnisonVoiceCount, 5.0f, [&](auto& k) { return voice(k).unisonVoiceCount == 5; }},
        {K::UnisonTarget, 2.0f, [&](auto& k) { return voice(k).unisonTarget == 2; }},
        {K::ModWheelDestination1, 5.0f, [&](auto& k) { return voice(k).modWheelRoute1.destinationIndex == 5; }},
        {K::ModWheelDestination2, 4.0f, [&](auto& k) { return voice(k).modWheelRoute2.destinationIndex == 4; }},
        {K::PressureDestination1, 5.0f, [&](auto& k) { return voice(k).pressureRoute1.destinationIndex == 5; }},
        {K::PressureDestination2, 6.0f, [&](auto& k) { return voice(k).pressureRoute2.destinationIndex == 6; }},
        {K::SlideDestination1, 7.0f, [&](auto& k) { return voice(k).slideRoute1.destinationIndex == 7; }},
        {K::SlideDestination2, 8.0f, [&](auto& k) { return voice(k).slideRoute2.destinationIndex == 8; }},
        {K::EnvelopeDestination1, 25.0f, [&](auto& k) { return voice(k).envelopeRoute1.destinationIndex == 25; }},
        {K::EnvelopeDestination2, 9.0f, [&](auto& k) { return voice(k).envelopeRoute2.destinationIndex == 9; }},
        {K::LfoDestination1, 10.0f, [&](auto& k) { return voice(k).lfoRoute1.destinationIndex == 10; }},
        {K::LfoDestination2, 21.0f, [&](auto& k) { return voice(k).lfoRoute2.destinationIndex == 21; }},
        {K::FmDestination, 1.0f, [&](auto& k) { return voice(k).fmDestination == 1; }},
        {K::VelocityEnvelopeLevel, 40.0f, [&](auto& k) { return voice(k).velocityEnvelopeLevel == 40.0f; }},
        {K::VelocityAmpLevel, 60.0f, [&](auto& k) { return voice(k).velocityAmpLevel == 60.0f; }},
        {K::FilterState, 0.0f, [&](auto& k) { return !voice(k).filterStage->isOn; }},
        {K::FilterType, 2.0f,
         [&](auto& k) { return voice(k).filterStage->filter.getType() == BiquadFilterType::bandPass; }},
        {K::DoubleFilter, 1.0f, [&](auto& k) { return voice(k).filterStage->filter.getOrder() == 2; }},
        {K::LfoSyncMode, 2.0f, [&](auto& k) { return voice(k).lfo->syncMode == 2; }},
        {K::LfoWaveform, 3.0f, [&](auto& k) { return voice(k).lfo->waveform == 3; }},
        {K::ArpeggiatorGate, 30.0f, [](auto& k) { return k.arpStage->arpeggiator->gate == 0.3; }},
        {K::ArpeggiatorPlayMode, 2.0f, [](auto& k) { return k.arpStage->arpeggiator->playModeIndex == 2; }},
        {K::ArpeggiatorOctaveRange, 2.0f, [](auto& k) { return k.arpStage->arpeggiator->octaveRange == 2; }},
        {K::ArpeggiatorRepeat, 3.0f, [](auto& k) { return k.arpStage->arpeggiator->repeat == 3; }},
        {K::ArpeggiatorSyncMode, 2.0f, [](auto& k) { return k.arpStage->syncMode == 2; }},
        {K::ArpeggiatorState, 1.0f, [](auto& k) { return k.arpStage->isOn; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EngineHarness h(48000.0);
        EXPECT_FALSE(c.check(*h.kernel));
        h.kernel->setParameter(c.index, c.value);
        EXPECT_FALSE(c.check(*h.kernel)); // handed over, not yet applied
        h.call(64);
        EXPECT_TRUE(c.check(*h.kernel));
    }
}

TEST(KivoKernel, EngineSettingsMapTheirEdgeValues)
{
    EngineHarness h(48000.0);
    auto& k = *h.kernel;
    k.updateParameter(K::DoubleFilter, 0.0f);
    EXPECT_EQ(h.voice().filterStage->filter.getOrder(), 1);
    k.updateParameter(K::LfoWaveform, 6.0f);
    EXPECT_EQ(h.voice().lfo->waveform, 0);
    k.updateParameter(K::LfoWaveform, 5.0f);
    EXPECT_EQ(h.voice().lfo->waveform, 5);
    k.updateParameter(K::FilterType, 5.0f);
    EXPECT_EQ(h.voice().filterStage->filter.getType(), BiquadFilterType::lowPass);
    k.updateParameter(K::UnisonVoiceCount, 6.6f);
    EXPECT_EQ(h.voice().unisonVoiceCount, 7u);
    // Only the arpeggiator's own indices change the stage.
    k.updateParameter(K::FilterCutoff, 3.0f);
    EXPECT_EQ(k.arpStage->syncMode, 0);
}

TEST(KivoKernel, RandomizeKeepsTheProductRanges)
{
    EngineHarness h(48000.0);
    auto& k = *h.kernel;
    for (int round = 0; round < 200; ++round)
    {
        for (const auto& [p, v] : k.randomize())
        {
            switch (p->index)
            {
                case K::Volume: ASSERT_EQ(v, -6.0f); break;
                case K::MasterDetune: ASSERT_EQ(v, 0.0f); break;
                case K::FilterType: ASSERT_EQ(v, 0.0f); break;
                case K::DoubleFilter: ASSERT_EQ(v, 0.0f); break;
                case K::FilterCutoff: ASSERT_GE(v, 1500.0f); ASSERT_LE(v, 20000.0f); break;
                case K::AmpAttack: ASSERT_GE(v, 2.0f); ASSERT_LE(v, 500.0f); break;
                case K::Glide: ASSERT_GE(v, 0.0f); ASSERT_LT(v, 200.0f); break;
                case K::FilterResonance: ASSERT_GE(v, -10.0f); ASSERT_LT(v, 3.0f); break;
                case K::Osc1NoiseGain: ASSERT_GE(v, -90.0f); ASSERT_LT(v, -20.0f); break;
                case K::ArpeggiatorGate: ASSERT_GE(v, 50.0f); ASSERT_LT(v, 100.0f); break;
                case K::ArpeggiatorState: ASSERT_TRUE(v == 0.0f || v == 1.0f); break;
                case K::ArpeggiatorOctaveRange:
                case K::ArpeggiatorRepeat:
                    ASSERT_EQ(v, std::round(v));
                    ASSERT_GE(v, 0.0f);
                    ASSERT_LE(v, 4.0f);
                    break;
                default: break;
            }
        }
    }
    // The fine tunings bend toward 0, keeping their ends.
    const std::map<int, float> none;
    for (int index : {static_cast<int>(K::Osc1Fine), static_cast<int>(K::Osc2Fine)})
    {
        EXPECT_FLOAT_EQ(k.getFineTunedRandomize(none, index, 25.0f), 6.25f);
        EXPECT_FLOAT_EQ(k.getFineTunedRandomize(none, index, -25.0f), -6.25f);
        EXPECT_FLOAT_EQ(k.getFineTunedRandomize(none, index, 50.0f), 50.0f);
        EXPECT_FLOAT_EQ(k.getFineTunedRandomize(none, index, -50.0f), -50.0f);
        EXPECT_FLOAT_EQ(k.getFineTunedRandomize(none, index, 0.0f), 0.0f);
    }
    EXPECT_EQ(k.getFineTunedRandomize(none, K::FilterCutoff, 900.0f), 1500.0f);
    EXPECT_EQ(k.getFineTunedRandomize(none, K::FilterCutoff, 3000.0f), 3000.0f);
    EXPECT_EQ(k.getFineTunedRandomize(none, K::LfoFreeRate, 3.5f), 3.5f);
}

TEST(KivoKernel, AClearRequestSilencesTheVoiceAtTheNextCall)
{
    EngineHarness h(48000.0);
    h.render(4096, {noteOn(0, 60)});
    EXPECT_GT(peakOf(h.left), 0.01f);
    h.kernel->requestClear();
    h.call(512);
    EXPECT_EQ(peakOf(std::vector<float>(h.left.begin(), h.left.begin() + 512)), 0.0f);
    EXPECT_TRUE(h.voice().pendingNotes.empty());
    EXPECT_EQ(h.voice().currentNote.velocity, 0u);
}

TEST(KivoKernel, SwitchingTheArpeggiatorOffHandsTheHeldKeyStraightToTheVoice)
{
    EngineHarness h(48000.0);
    h.set(K::ArpeggiatorState, 1.0f);
    h.set(K::ArpeggiatorGate, 10.0f);
    h.render(24000, {noteOn(0, 62)});
    // Between steps (1/16 at 120 BPM: 6000 samples) the gate is closed most of the time.
    h.render(4000, {});
    EXPECT_EQ(h.voice().currentNote.velocity, 0u);

    h.set(K::ArpeggiatorState, 0.0f);
    h.call(512);
    EXPECT_EQ(h.voice().currentNote.note, 62u);
    EXPECT_NE(h.voice().currentNote.velocity, 0u);
    EXPECT_EQ(h.voice().noteBuffers->gate->buffer[0], 1.0f);
}

// A note the arpeggiator plays is never lost because the host's block is long: the same arpeggio
// gives the same onsets with blocks of 32, 512 and 4096 frames, also when its rates arrive with
// their ramps, as after a preset load, while it plays.
TEST(KivoKernel, ArpeggioOnsetsDoNotDependOnTheHostBlock)
{
    for (const bool ramped : {false, true})
    {
        for (const float syncMode : {0.0f, 1.0f})
        {
            SCOPED_TRACE(::testing::Message() << "mode " << syncMode << (ramped ? ", rates ramped" : ""));
            checkArpeggioOnsetsAcrossBlocks(ramped, syncMode);
        }
    }
}

// An arpeggiator rate automated by the host reaches the engine as a ramp over 20 ms. The clock takes
// the new rate at once and never a length between the two: the step that was due plays on its grid
// (beat mode) or at the end of the running step (tempo and free mode), unless the new rate puts one
// earlier, and the new rate goes on from there. 120 BPM at 48 kHz, the song from beat 7 (3.5 s),
// the new rate handed over before the render call that starts just before, on or just after the
// step at 4 s, in calls of 1 to 4096 frames.
TEST(KivoKernel, AnAutomatedArpeggiatorRateNeverDropsTheDueStep)
{
    using steptimes::Timing;
    constexpr unsigned long stepAt4s = 24000;
    constexpr unsigned long total = 60000;
    struct Case
    {
        float syncMode;
        unsigned long rateIndex;
        float before; // sync rate position (1/16 3, 1/8 5, 1/4 8) or free rate in ms
        float after;
        int64_t lengthBefore; // frames
        int64_t lengthAfter;
    };
    const Case cases[] = {
        {2.0f, K::ArpeggiatorSyncRate, 5.0f, 3.0f, 12000, 6000},   {2.0f, K::ArpeggiatorSyncRate, 5.0f, 8.0f, 12000, 24000},
        {2.0f, K::ArpeggiatorSyncRate, 3.0f, 5.0f, 6000, 12000},   {1.0f, K::ArpeggiatorSyncRate, 5.0f, 3.0f, 12000, 6000},
        {1.0f, K::ArpeggiatorSyncRate, 5.0f, 8.0f, 12000, 24000},  {1.0f, K::ArpeggiatorSyncRate, 3.0f, 5.0f, 6000, 12000},
        {0.0f, K::ArpeggiatorFreeRate, 250.0f, 125.0f, 12000, 6000}, {0.0f, K::ArpeggiatorFreeRate, 250.0f, 500.0f, 12000, 24000},
        {0.0f, K::ArpeggiatorFreeRate, 125.0f, 250.0f, 6000, 12000},
    };
    for (const Case& c : cases)
    {
        const Timing timing = c.syncMode == 2.0f ? Timing::Grid : Timing::Running;
        for (long offset : {-480L, 0L, 480L})
        {
            const unsigned long change = stepAt4s + static_cast<unsigned long>(offset);
            const auto expected = steptimes::expected(timing, c.lengthBefore, c.lengthAfter,
                                                      static_cast<int64_t>(change), static_cast<int64_t>(total));
            for (unsigned long block : {1ul, 32ul, 256ul, 4096ul})
            {
                SCOPED_TRACE(::testing::Message() << "mode " << c.syncMode << ", " << c.before << " -> " << c.after
                                                  << " at " << offset << " frames, calls of " << block);
                EngineHarness h(48000.0);
                h.set(K::ArpeggiatorState, 1.0f);
                h.set(K::ArpeggiatorSyncMode, c.syncMode);
                h.set(c.rateIndex, c.before);
                h.kernel->transportState.isPlaying = true;
                h.send(noteOn(0, 60));

                std::vector<int64_t> steps;
                for (unsigned long start = 0; start < total;)
                {
                    const unsigned long n = std::min(block, (start < change ? change : total) - start);
                    if (start == change)
                        h.automate(c.rateIndex, c.after);
                    h.kernel->musicalContext.ppqPosition = 7.0 + static_cast<double>(start) / 24000.0;
                    h.call(n);
                    for (unsigned long i = 0; i < n; ++i)
                        if (h.voice().noteBuffers->trigger[i] != 0.0f)
                            steps.push_back(static_cast<int64_t>(start + i));
                    start += n;
                }
                ASSERT_EQ(steps, expected);
            }
        }
    }
}

// What the voice computes from notes, controllers and parameters (gate, trigger, velocity, pitch
// with glide and bends, envelopes, routings, unison pitches) is sample-exact whatever the render
// call length. The audio is close but not bit-exact: the phasors sum their frequency per call,
// and the filter updates its coefficients every 64 samples counted from each call's start.
TEST(KivoKernel, VoiceSignalsDoNotDependOnTheRenderCallLength)
{
    struct Run
    {
        std::vector<float> out;
        std::map<std::string, std::vector<float>> signals;
        std::vector<bool> computing;
    };
    const unsigned long frames = 48000;
    auto run = [&](unsigned long block, bool filter) {
        EngineHarness h(48000.0);
        h.set(K::FilterState, filter ? 1.0f : 0.0f);
        h.set(K::Glide, 60.0f);
        h.set(K::Retrigger, 1.0f);
        h.set(K::UnisonVoiceCount, 5.0f);
        h.set(K::Osc1SawtoothGain, -6.0f);
        h.set(K::ModWheelDestination1, static_cast<float>(destinationPosition("Osc1Fine")));
        h.set(K::EnvelopeDestination2, static_cast<float>(destinationPosition("UnisonDetune")));
        h.set(K::EnvelopeAmount2, 30.0f);
        Run r;
        r.computing.assign(frames, false);
        const char* names[] = {"gate", "trigger", "velocity", "pitch", "amp", "mod", "unison", "fine"};
        for (const char* name : names)
            r.signals[name].assign(frames, 0.0f);
        const std::vector<MidiEvent> events = {
            // Controllers act at the start of their event block: 8192 starts one for every length.
            noteOn(100, 60, 90),     noteOn(7000, 67, 110), pitchWheel(8192, 12000),
            controller(8192, 1, 100), noteOff(15000, 67),   noteOff(16000, 60),
            noteOn(20001, 55, 70, 2), pitchWheel(20001, 4000, 2), noteOff(30000, 55, 2)};
        r.out = h.render(frames, events, block, [&](unsigned long start, unsigned long n) {
            auto& v = h.voice();
            const std::pair<const char*, const float*> sources[] = {
                {"gate", v.noteBuffers->gate->buffer.data()},
                {"trigger", v.noteBuffers->trigger},
                {"velocity", v.noteBuffers->velocity->buffer.data()},
                {"pitch", v.noteBuffers->pitch},
                {"amp", v.ampEnvelopeBuffer.data()},
                {"mod", v.modEnvelopeBuffer.data()},
                {"unison", v.oscillator1Pitches[4]},
                {"fine", v.parameterBuffer(K::Osc1Fine)}};
            for (const auto& [name, source] : sources)
                std::copy(source, source + n, r.signals[name].begin() + static_cast<long>(start));
            std::fill(r.computing.begin() + static_cast<long>(start), r.computing.begin() + static_cast<long>(start + n),
                      v.isComputing);
        }).left;
        return r;
    };

    for (bool filter : {false, true})
    {
        SCOPED_TRACE(filter ? "filter on" : "filter off");
        const Run reference = run(512, filter);
        for (unsigned long block : {32ul, 4096ul})
        {
            SCOPED_TRACE(block);
            const Run other = run(block, filter);
            for (const auto& [name, signal] : reference.signals)
            {
                SCOPED_TRACE(name);
                for (unsigned long i = 0; i < frames; ++i)
                {
                    // Buffers of a voice that does not compute are not refreshed.
                    if (!reference.computing[i] || !other.computing[i])
                        continue;
                    // A few float steps: ramps restart their arithmetic at every call (and
                    // the unison pitches in Hz carry that through an exponential).
                    const float relative = name == "unison" ? 2e-6f : 4e-7f;
                    const float tolerance = 1e-6f + relative * std::fabs(signal[i]);
                    ASSERT_NEAR(other.signals.at(name)[i], signal[i], tolerance) << i;
                }
            }
            // The sound follows within the blocks' rounding (once the cutoff smoother has settled
            // from its start at note 0): the level of every 256 samples agrees.
            const float peak = peakOf(reference.out);
            ASSERT_GT(peak, 0.02f);
            auto level = [](const std::vector<float>& signal, unsigned long from) {
                double sum = 0.0;
                for (unsigned long i = from; i < from + 256; ++i)
                    sum += static_cast<double>(signal[i]) * signal[i];
                return std::sqrt(sum / 256.0);
            };
            for (unsigned long i = 4864; i + 256 <= frames; i += 256)
            {
                const double expected = level(reference.out, i);
                ASSERT_NEAR(level(other.out, i), expected, 0.02 * expected + 1e-5) << i;
            }
        }
    }
}

// The first note after loading starts at its own cutoff: no sweep up from note 0, whose 64-sample
// coefficient steps would fall differently for every render call length. So the sound is the same
// for calls of 32 and of 4096 frames from the very first sample, within the rounding of the
// phasors' per-call sums (a triangle, whose slope keeps that rounding small).
TEST(KivoKernel, TheFirstNoteSoundsTheSameForEveryRenderCallLengthFromItsFirstSample)
{
    const unsigned long frames = 9600;
    auto run = [&](unsigned long block, int type) {
        EngineHarness h(48000.0);
        h.set(K::Osc1SquareGain, -90.0f);
        h.set(K::Osc1TriangleGain, 0.0f);
        h.set(K::FilterType, static_cast<float>(type));
        h.set(K::FilterCutoff, 400.0f);
        h.set(K::FilterResonance, 9.0f);
        return h.render(frames, {noteOn(0, 48)}, block).left;
    };
    for (int type : {0, 1})
    {
        SCOPED_TRACE(type == 0 ? "low-pass" : "high-pass");
        const std::vector<float> small = run(32, type);
        const std::vector<float> large = run(4096, type);
        const float peak = peakOf(large);
        ASSERT_GT(peak, 0.02f);
        ASSERT_TRUE(allFinite(small));
        for (unsigned long i = 0; i < frames; ++i)
            ASSERT_NEAR(small[i], large[i], 2e-3f * peak) << i;
        // The note sounds from its first milliseconds on.
        EXPECT_GT(peakOf(large, 0, 480), 0.3f * peak);
    }
}

TEST(KivoKernel, TheRenderPathNeitherAllocatesNorFrees)
{
    EngineHarness h(48000.0);
    worstCase(h);
    h.set(K::ArpeggiatorState, 1.0f);
    h.set(K::ArpeggiatorSyncRate, 12.0f);

    // Warm up: the first calls settle every lazily grown buffer.
    h.render(4096, {noteOn(0, 60), noteOff(2048, 60)});

    const std::vector<MidiEvent> phrase = {
        noteOn(0, 60, 100, 1), controller(0, 1, 64), channelPressure(0, 80, 1), controller(0, 74, 30, 1),
        pitchWheel(0, 9000, 1), pitchWheel(0, 3000), noteOn(0, 64), noteOn(0, 67, 90, 2),
        noteOff(0, 64), controller(0, 64, 127), noteOff(0, 67, 2), controller(0, 64, 0)};
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        // Automation from "another thread" and a stepped change handed over between calls.
        h.automate(K::FilterCutoff, 800.0f + 500.0f * round);
        h.kernel->setParameter(K::ArpeggiatorState, round % 2 == 0 ? 0.0f : 1.0f);
        h.kernel->setParameter(K::UnisonVoiceCount, static_cast<float>(3 + round));
        for (const MidiEvent& e : phrase)
        {
            EXPECT_NO_ALLOC(h.send(e));
            EXPECT_NO_ALLOC(h.kernel->process(256, 0, 0));
        }
        for (unsigned long n : {1ul, 31ul, 4096ul, 700ul})
            EXPECT_NO_ALLOC(h.kernel->process(n, 0, 0));
        EXPECT_NO_ALLOC(h.send(noteOff(0, 60, 1)));
        EXPECT_NO_ALLOC(h.kernel->requestClear());
        EXPECT_NO_ALLOC(h.kernel->process(4096, 0, 0));
    }
}

// Host automation and the interface work on their own threads while the audio thread renders:
// every value crosses as a single atomic word (run under ThreadSanitizer to see races).
TEST(KivoKernel, RendersWhileOtherThreadsAutomateRandomiseAndReadFeedback)
{
    EngineHarness h(48000.0);
    std::atomic<bool> done{false};

    std::thread host([&] {
        std::mt19937 generator(7);
        std::vector<Parameter*> parameters = h.kernel->getParameters()->dspParameters;
        while (!done.load())
        {
            for (Parameter* p : parameters)
            {
                std::uniform_real_distribution<float> value(p->minimum, p->maximum);
                h.kernel->setParameter(static_cast<unsigned long>(p->index), value(generator));
            }
            std::this_thread::yield();
        }
    });
    std::thread interface([&] {
        float sink = 0.0f;
        int round = 0;
        while (!done.load())
        {
            for (unsigned long index = 0; index < K::ParameterCount; ++index)
            {
                sink += h.kernel->getFeedback(index);
                sink += h.kernel->isModulated(index) ? 1.0f : 0.0f;
            }
            h.kernel->modulationFeedbackOn = (++round % 3) != 0;
            if (round % 50 == 0)
            {
                for (const auto& [p, v] : h.kernel->randomize())
                    h.kernel->setParameter(static_cast<unsigned long>(p->index), v);
            }
            std::this_thread::yield();
        }
        EXPECT_TRUE(std::isfinite(sink));
    });

    std::vector<MidiEvent> events;
    for (unsigned long beat = 0; beat < 16; ++beat)
    {
        events.push_back(noteOn(beat * 6000, 48 + static_cast<int>(beat % 12), 100, static_cast<int>(beat % 3)));
        events.push_back(controller(beat * 6000 + 100, 1, static_cast<int>(beat * 8)));
        events.push_back(noteOff(beat * 6000 + 4000, 48 + static_cast<int>(beat % 12), static_cast<int>(beat % 3)));
    }
    const auto out = h.render(96000, events, 256);
    done = true;
    host.join();
    interface.join();

    ASSERT_TRUE(allFinite(out.left));
    EXPECT_LT(peakOf(out.left), 8.0f);
}
