// The instrument's voice: pitch with glide, legato and retrigger, unison copies and their gains,
// the filter switch, and the voice falling idle after its release.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace enginetest;

namespace
{
// Per-sample trace of one voice buffer over a rendering.
std::vector<float> trace(EngineHarness& h, unsigned long frames, const std::vector<MidiEvent>& events,
                         const std::function<const float*(KivoMonoSynth&)>& buffer, unsigned long hostBlock = 512)
{
    std::vector<float> out(frames, 0.0f);
    h.render(frames, events, hostBlock, [&](unsigned long start, unsigned long n) {
        const float* b = buffer(h.voice());
        std::copy(b, b + n, out.begin() + static_cast<long>(start));
    });
    return out;
}

const float* pitchOf(KivoMonoSynth& v)
{
    return v.noteBuffers->pitch;
}

// A patch whose voice output is the oscillator mix itself: no filter or saturation, an amplitude
// envelope that opens at once and stays at 1.
void plainMix(EngineHarness& h)
{
    h.set(K::FilterState, 0.0f);
    h.set(K::AmpAttack, 0.0f);
    h.set(K::AmpSustain, 1.0f);
    h.set(K::VelocityAmpLevel, 0.0f);
}
} // namespace

TEST(MonoVoice, GlideRampsOverTheGlideTimeAcrossRenderCalls)
{
    EngineHarness h(48000.0);
    h.set(K::Glide, 200.0f); // 9600 samples at 48 kHz
    const auto pitch = trace(h, 20000, {noteOn(0, 60), noteOn(4800, 72)}, pitchOf);

    // The first note of the voice starts at its own pitch.
    for (unsigned long i = 0; i < 4800; ++i)
        ASSERT_FLOAT_EQ(pitch[i], 60.0f) << i;
    for (unsigned long i = 0; i < 9600; i += 37)
        ASSERT_NEAR(pitch[4800 + i], 60.0 + 12.0 * i / 9600.0, 2e-3) << i;
    for (unsigned long i = 4800 + 9600; i < 20000; ++i)
        ASSERT_FLOAT_EQ(pitch[i], 72.0f) << i;
}

TEST(MonoVoice, NoGlideJumpsAndANoteAfterSilenceGlidesFromTheLastNote)
{
    {
        EngineHarness h(48000.0);
        const auto pitch = trace(h, 6000, {noteOn(0, 60), noteOn(3000, 67)}, pitchOf);
        EXPECT_FLOAT_EQ(pitch[2999], 60.0f);
        EXPECT_FLOAT_EQ(pitch[3000], 67.0f);
    }
    {
        EngineHarness h(48000.0);
        h.set(K::Glide, 100.0f); // 4800 samples
        h.set(K::AmpRelease, 1.0f);
        const auto pitch = trace(h, 20000, {noteOn(0, 60), noteOff(1000, 60), noteOn(10000, 64)}, pitchOf);
        EXPECT_FLOAT_EQ(pitch[10000], 60.0f);
        EXPECT_NEAR(pitch[10000 + 2400], 62.0f, 2e-3);
        EXPECT_FLOAT_EQ(pitch[10000 + 4800], 64.0f);
    }
}

TEST(MonoVoice, LegatoKeepsTheGateOpenAndRetriggerDecidesTheAttack)
{
    for (float retrigger : {0.0f, 1.0f})
    {
        SCOPED_TRACE(retrigger);
        EngineHarness h(48000.0);
        h.set(K::Retrigger, retrigger);
        h.set(K::AmpAttack, 10.0f);
        h.set(K::AmpDecay, 5.0f);
        h.set(K::AmpSustain, 0.5f);
        const std::vector<MidiEvent> events{noteOn(0, 60), noteOn(9600, 64)};

        std::vector<float> gate(12000), trigger(12000), envelope(12000);
        h.render(12000, events, 512, [&](unsigned long start, unsigned long n) {
            auto& v = h.voice();
            std::copy(v.noteBuffers->gate->buffer.begin(), v.noteBuffers->gate->buffer.begin() + n, gate.begin() + start);
            std::copy(v.noteBuffers->trigger, v.noteBuffers->trigger + n, trigger.begin() + start);
            std::copy(v.ampEnvelopeBuffer.begin(), v.ampEnvelopeBuffer.begin() + n, envelope.begin() + start);
        });

        for (unsigned long i = 0; i < 12000; ++i)
            ASSERT_EQ(gate[i], 1.0f) << i;
        for (unsigned long i = 0; i < 12000; ++i)
            ASSERT_EQ(trigger[i], (i == 0 || i == 9600) ? 1.0f : 0.0f) << i;

        // Sustaining at level 0.5 (0.25 out) when E arrives.
        EXPECT_NEAR(envelope[9599], 0.25f, 1e-3);
        if (retrigger != 0.0f)
            EXPECT_GT(envelope[9600 + 200], 0.5f); // the attack restarted from the sustain level
        else
            EXPECT_NEAR(envelope[9600 + 200], 0.25f, 1e-3);
    }
}

TEST(MonoVoice, NoteOffThenSameNoteInOneCallClosesAndReopensTheGate)
{
    EngineHarness h(48000.0);
    h.render(512, {noteOn(0, 60)});

    NotesStateArpeggiatorOut events;
    events.addNoteOff(60, 0, 100, 0.0f, 0.0f);
    events.addNote(60, 90, 0, 300);
    h.kernel->synth->setNotesState(&events);
    h.call(512);

    const auto& v = h.voice();
    for (unsigned long i = 0; i < 512; ++i)
    {
        const float gate = (i >= 100 && i < 300) ? 0.0f : 1.0f;
        ASSERT_EQ(v.noteBuffers->gate->buffer[i], gate) << i;
        ASSERT_EQ(v.noteBuffers->trigger[i], i == 300 ? 1.0f : 0.0f) << i;
        ASSERT_FLOAT_EQ(v.noteBuffers->pitch[i], 60.0f) << i;
    }
    // The release keeps the velocity of the note that started it.
    EXPECT_FLOAT_EQ(v.noteBuffers->velocity->buffer[150], 100.0f / 127.0f);
    EXPECT_FLOAT_EQ(v.noteBuffers->velocity->buffer[400], 90.0f / 127.0f);
}

TEST(MonoVoice, UnisonCopiesSpreadOverTheDetune)
{
    const double offsets[7] = {0.0, 0.5, -0.5, 0.25, -0.25, 1.0 / 6.0, -1.0 / 6.0};
    for (float detune : {0.0f, 50.0f, 100.0f})
    {
        SCOPED_TRACE(detune);
        EngineHarness h(48000.0);
        h.set(K::UnisonVoiceCount, 7.0f);
        h.set(K::UnisonDetune, detune);
        h.set(K::UnisonTarget, 1.0f); // oscillator 1 only
        h.render(1024, {noteOn(0, 60)});

        const auto& v = h.voice();
        for (int k = 0; k < 7; ++k)
        {
            const double expected = hertzOf(60.0 + offsets[k] * detune / 100.0);
            EXPECT_NEAR(v.oscillator1Pitches[k][100], expected, expected * 2e-6) << k;
        }
        // Oscillator 2 plays one undetuned copy; the FM oscillator follows every copy (the
        // buffer holds the last one, an octave down by default).
        EXPECT_NEAR(v.oscillator2Pitches[0][100], hertzOf(60.0), hertzOf(60.0) * 2e-6);
        const double fm = hertzOf(48.0 - detune / 100.0 / 6.0);
        EXPECT_NEAR(v.fmPitchBuffer[100], fm, fm * 2e-6);
    }
}

TEST(MonoVoice, UnisonGainsFollowTheCopyCount)
{
    // -3 dB for one copy, 1.5 dB less for each further copy.
    const double single = std::pow(10.0, -3.0 / 20.0);
    const double seven = std::pow(10.0, -12.0 / 20.0);

    struct Case
    {
        int copies;
        int target;
        bool oscillator1;
        bool oscillator2;
        double gain; // relative to one copy with both oscillators in unison
    };
    const Case cases[] = {
        {7, 0, true, true, 7.0 * seven / single},
        {4, 0, true, false, 4.0 * std::pow(10.0, -7.5 / 20.0) / single},
        {7, 2, true, false, 1.0 / single}, // oscillator 1 left out of the unison: full level
        {7, 2, false, true, 7.0 * seven / single},
        {7, 1, true, false, 7.0 * seven / single},
        {7, 1, false, true, 1.0 / single},
    };

    auto render = [](int copies, int target, bool oscillator1, bool oscillator2) {
        EngineHarness h(48000.0);
        plainMix(h);
        h.set(K::Osc1SquareGain, oscillator1 ? 0.0f : -90.0f);
        h.set(K::Osc2Gain, oscillator2 ? 0.0f : -90.0f);
        h.set(K::Osc2Waveform, 0.5f);
        h.set(K::UnisonVoiceCount, static_cast<float>(copies));
        h.set(K::UnisonDetune, 0.0f);
        h.set(K::UnisonTarget, static_cast<float>(target));
        return h.render(2048, {noteOn(0, 57)}).left;
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, target " << c.target);
        const auto reference = render(1, 0, c.oscillator1, c.oscillator2);
        const auto out = render(c.copies, c.target, c.oscillator1, c.oscillator2);
        const float peak = peakOf(reference, 64);
        ASSERT_GT(peak, 0.05f);
        for (std::size_t i = 64; i < out.size(); ++i)
            ASSERT_NEAR(out[i], reference[i] * c.gain, 1e-3 * peak) << i;
    }
}

TEST(MonoVoice, FilterOffBypassesDriveAndSaturation)
{
    auto render = [](float filterState, float drive) {
        EngineHarness h(48000.0);
        h.set(K::FilterState, filterState);
        h.set(K::PreFilterDrive, drive);
        h.set(K::Osc1SquareGain, 0.0f);
        return h.render(4096, {noteOn(0, 45)}).left;
    };
    const auto dryOff = render(0.0f, 0.0f);
    const auto drivenOff = render(0.0f, 36.0f);
    EXPECT_EQ(dryOff, drivenOff);

    const auto dryOn = render(1.0f, 0.0f);
    const auto drivenOn = render(1.0f, 36.0f);
    EXPECT_GT(peakOf(drivenOn), peakOf(dryOn) * 1.2f);
    EXPECT_NE(dryOn, dryOff);
}

TEST(MonoVoice, FallsIdleAfterItsReleaseAndStartsTheNextNoteFromClearedBlocks)
{
    EngineHarness h(48000.0);
    h.set(K::AmpRelease, 20.0f);
    h.set(K::FilterState, 0.0f);
    const auto first = h.render(2048, {noteOn(0, 60)}).left;
    EXPECT_TRUE(h.voice().isComputing);

    // 20 ms of release is 960 samples.
    const auto tail = h.render(4096, {noteOff(0, 60)}).left;
    EXPECT_GT(peakOf(tail, 0, 900), 0.01f);
    EXPECT_FALSE(h.voice().isComputing);
    EXPECT_FALSE(h.voice().mustCompute);
    EXPECT_EQ(h.voice().ampEnvelope->level, 0.0f);
    for (std::size_t i = 1000; i < tail.size(); ++i)
        ASSERT_EQ(tail[i], 0.0f) << i;

    // Same start as a fresh voice (the -90 dB noise member aside).
    const auto again = h.render(2048, {noteOn(0, 60)}).left;
    for (std::size_t i = 0; i < again.size(); ++i)
        ASSERT_NEAR(again[i], first[i], 1e-4) << i;
}

TEST(MonoVoice, FmReachesTheOscillatorsItsDestinationNames)
{
    // Per destination: is oscillator 1, is oscillator 2 phase-modulated?
    struct Case
    {
        int destination;
        bool oscillator1;
        bool oscillator2;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};

    auto render = [](float fmAmount, int destination, bool oscillator1) {
        EngineHarness h(48000.0);
        plainMix(h);
        h.set(K::Osc1SquareGain, oscillator1 ? 0.0f : -90.0f);
        h.set(K::Osc2Gain, oscillator1 ? -90.0f : 0.0f);
        h.set(K::FmAmount, fmAmount);
        if (destination <= 2)
            h.set(K::FmDestination, static_cast<float>(destination));
        else
            h.voice().fmDestination = destination; // beyond the parameter's range
        return h.render(4096, {noteOn(0, 57)}).left;
    };
    for (const Case& c : cases)
    {
        for (bool oscillator1 : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "destination " << c.destination << ", oscillator "
                                            << (oscillator1 ? 1 : 2));
            const auto plain = render(0.0f, c.destination, oscillator1);
            const auto modulated = render(60.0f, c.destination, oscillator1);
            float difference = 0.0f;
            for (std::size_t i = 0; i < plain.size(); ++i)
                difference = std::max(difference, std::fabs(plain[i] - modulated[i]));
            const bool expected = oscillator1 ? c.oscillator1 : c.oscillator2;
            if (expected)
                EXPECT_GT(difference, 0.05f);
            else
                EXPECT_LT(difference, 1e-4f); // only the other oscillator's -90 dB remainder moves
        }
    }
}

TEST(MonoVoice, TheLfoLeavesTheVoiceSmoothed)
{
    EngineHarness h(48000.0);
    h.set(K::LfoWaveform, 4.0f); // square: a hard step every half period without smoothing
    h.set(K::LfoFreeRate, 5.0f);
    std::vector<float> lfo(48000);
    h.render(48000, {noteOn(0, 60)}, 512, [&](unsigned long start, unsigned long n) {
        std::copy(h.voice().lfoBuffer.begin(), h.voice().lfoBuffer.begin() + static_cast<long>(n),
                  lfo.begin() + static_cast<long>(start));
    });
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < lfo.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(lfo[i] - lfo[i - 1]));
    EXPECT_LT(largestStep, 0.05f);
    // Still a full swing between the two levels.
    EXPECT_GT(*std::max_element(lfo.begin() + 4800, lfo.end()), 0.95f);
    EXPECT_LT(*std::min_element(lfo.begin() + 4800, lfo.end()), -0.95f);
}
