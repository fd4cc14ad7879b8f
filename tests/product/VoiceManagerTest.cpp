// The voice manager: which notes reach the voice, the modulation routings, and the controller and
// MPE expression that reaches the pitch.

#include "EngineHarness.h"
#include "EnginePatches.h"
#include "ModulationDestinations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
// Holds one entry per frame of a whole rendering. The voice's own buffers start again at index 0
// in every call, so the values have to be copied out call by call.
struct Trace
{
    std::vector<float> pitch, gate, trigger;
    std::vector<uint32_t> currentNote;
};

// Renders with calls of at most 512 frames and copies the voice's signals in the callback, where n
// is that call's length and start its place in the rendering. The vectors get their full size
// first because the callback writes straight to that place. For 8000 frames the last call has only
// 320.
Trace traceNotes(EngineHarness& h, unsigned long frames, const std::vector<MidiEvent>& events)
{
    Trace t;
    t.pitch.resize(frames);
    t.gate.resize(frames);
    t.trigger.resize(frames);
    t.currentNote.resize(frames);
    h.render(frames, events, 512, [&](unsigned long start, unsigned long n) {
        auto& v = h.voice();
        std::copy(v.noteBuffers->pitch, v.noteBuffers->pitch + n, t.pitch.begin() + start);
        std::copy(v.noteBuffers->gate->buffer.begin(), v.noteBuffers->gate->buffer.begin() + n, t.gate.begin() + start);
        std::copy(v.noteBuffers->trigger, v.noteBuffers->trigger + n, t.trigger.begin() + start);
        // The current note is one value and not a signal, so all n entries get the number that
        // stands when the callback runs. Unlike pitch, gate and trigger, this trace cannot show at
        // which sample of a call the note changed.
        std::fill(t.currentNote.begin() + start, t.currentNote.begin() + start + n, v.currentNote.note);
    });
    return t;
}

using enginepatches::destinationPosition;
} // namespace

// Keys 60 and 64 overlap, so releasing 64 must fall back to 60, which is still held. The fallback
// retriggers the voice but leaves the gate open; the gate closes only when the last key goes up.
TEST(VoiceManager, TheMostRecentHeldKeyPlays)
{
    EngineHarness h(48000.0);
    // Hold C, press E, release E (C plays again), release C.
    const auto t = traceNotes(h, 8000, {noteOn(0, 60), noteOn(2000, 64), noteOff(4000, 64), noteOff(6000, 60)});

    // Samples 1999 and 2000 lie in the same call (1536 to 2047), so this pair shows that the pitch
    // changes at the event's own frame and not at the start of a call. Samples 3999 and 4000 do
    // the same for the release.
    EXPECT_FLOAT_EQ(t.pitch[1999], 60.0f);
    EXPECT_FLOAT_EQ(t.pitch[2000], 64.0f);
    EXPECT_FLOAT_EQ(t.pitch[3999], 64.0f);
    EXPECT_FLOAT_EQ(t.pitch[4000], 60.0f);
    for (unsigned long i = 0; i < 8000; ++i)
    {
        const bool fresh = i == 0 || i == 2000 || i == 4000; // C again gets a fresh trigger
        ASSERT_EQ(t.trigger[i], fresh ? 1.0f : 0.0f) << i;
        ASSERT_EQ(t.gate[i], i < 6000 ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(t.currentNote[7999], 60u);
    // After the last release the current note keeps its number, and the velocity of 0 is what
    // marks it as released.
    EXPECT_EQ(h.voice().currentNote.velocity, 0u);
    // The release keeps the last note's pitch.
    EXPECT_FLOAT_EQ(t.pitch[7999], 60.0f);
}

// Hands five arpeggiator events straight to the synth and renders them in one call, so their
// spacing can come only from the sample position each one carries.
TEST(VoiceManager, EveryArpeggiatorEventOfOneCallSoundsAtItsOwnSample)
{
    EngineHarness h(48000.0);
    // One call goes first so that the synth starts from a settled, empty note state before the
    // arpeggiator events arrive.
    h.call(512);

    // The position within the call is the last argument of addNote and the third of addNoteOff:
    // note 60 starts at sample 0 and ends at 100.
    NotesStateArpeggiatorOut events;
    events.addNote(60, 100, 0, 0);
    events.addNoteOff(60, 0, 100, 0.0f, 0.0f);
    events.addNote(64, 100, 0, 200);
    events.addNoteOff(64, 0, 300, 0.0f, 0.0f);
    events.addNote(67, 100, 0, 400);
    // The synth takes the events by pointer and empties the list, so handing in the same object
    // again would not repeat them.
    h.kernel->synth->setNotesState(&events);
    EXPECT_TRUE(events.notes.empty()); // consumed
    h.call(512);

    const auto& v = h.voice();
    for (unsigned long i = 0; i < 512; ++i)
    {
        // The gate is open in samples 0 to 99, 200 to 299 and from 400 to the end, as note 67 gets
        // no note-off.
        const bool open = i < 100 || (i >= 200 && i < 300) || i >= 400;
        ASSERT_EQ(v.noteBuffers->gate->buffer[i], open ? 1.0f : 0.0f) << i;
        ASSERT_EQ(v.noteBuffers->trigger[i], (i == 0 || i == 200 || i == 400) ? 1.0f : 0.0f) << i;
        // The pitch changes only with the next note-on, not with a note-off: sample 150 has a
        // closed gate but still reads 60.
        const float note = i < 200 ? 60.0f : (i < 400 ? 64.0f : 67.0f);
        ASSERT_FLOAT_EQ(v.noteBuffers->pitch[i], note) << i;
    }
    EXPECT_EQ(v.currentNote.note, 67u);
}

// A note-off names the note it ends. Once 62 has replaced 60, a note-off for 60 must change
// nothing, even when both events fall on the same sample.
TEST(VoiceManager, ALateNoteOffOfAReplacedNoteDoesNotCutTheNewOne)
{
    EngineHarness h(48000.0);
    h.call(256); // takes over the empty held-note set of the start
    NotesStateArpeggiatorOut first;
    first.addNote(60, 100, 0, 0);
    h.kernel->synth->setNotesState(&first);
    h.call(256);

    // The next step sounds before the previous note's gate ends, in the same sample.
    NotesStateArpeggiatorOut next;
    // The order of these two lines is the case under test: the note-on for 62 is queued ahead of
    // the note-off for 60, both at sample 10.
    next.addNote(62, 100, 0, 10);
    next.addNoteOff(60, 0, 10, 0.0f, 0.0f);
    h.kernel->synth->setNotesState(&next);
    h.call(256);

    // The buffers hold only the latest call, so the loop covers the handover at sample 10 and
    // everything after it. A single closed sample would fail it.
    const auto& v = h.voice();
    for (unsigned long i = 0; i < 256; ++i)
        ASSERT_EQ(v.noteBuffers->gate->buffer[i], 1.0f) << i;
    EXPECT_FLOAT_EQ(v.noteBuffers->pitch[255], 62.0f);
    EXPECT_EQ(v.currentNote.note, 62u);
    // A release sets the velocity to 0, so a value other than 0 shows that the note-off was not
    // applied to note 62.
    EXPECT_NE(v.currentNote.velocity, 0u);
}

// Each routing, on its own, moves Osc1Fine (engine range -0.5..0.5, no conversion pair) by
// amount x 0.01 x source, sample by sample.
TEST(VoiceManager, EveryRoutingReachesItsDestination)
{
    // Destination and amount are parameter indices, not values. The source is a function because
    // each case builds its own engine, and the buffer to compare with exists only then.
    struct Case
    {
        const char* name;
        unsigned long destination;
        unsigned long amount;
        std::vector<MidiEvent> events;
        std::function<const float*(EngineHarness&)> source;
    };
    // The note plays on MIDI channel 2, an MPE member channel.
    const int ch = 1;
    // The mod wheel has one buffer on the synth, shared by its notes, while the other four sources
    // are read from the voice.
    const auto wheel = [](EngineHarness& h) -> const float* { return h.kernel->synth->modWheelBuffer; };
    const auto pressure = [](EngineHarness& h) -> const float* { return h.voice().pressureBuffer.data(); };
    const auto slide = [](EngineHarness& h) -> const float* { return h.voice().timbreBuffer.data(); };
    const auto envelope = [](EngineHarness& h) -> const float* { return h.voice().modEnvelopeBuffer.data(); };
    const auto lfo = [](EngineHarness& h) -> const float* { return h.voice().lfoBuffer.data(); };
    // Both slots of each source are covered. The wheel is sent on channel index 0 although the
    // note plays on index 1, whereas pressure and slide go to the note's own channel. Envelope and
    // LFO list no events, since the note-on added below is enough to run them.
    const std::vector<Case> cases = {
        {"mod wheel 1", K::ModWheelDestination1, K::ModWheelAmount1, {controller(0, 1, 127)}, wheel},
        {"mod wheel 2", K::ModWheelDestination2, K::ModWheelAmount2, {controller(0, 1, 100)}, wheel},
        {"pressure 1", K::PressureDestination1, K::PressureAmount1, {channelPressure(0, 127, ch)}, pressure},
        {"pressure 2", K::PressureDestination2, K::PressureAmount2, {channelPressure(0, 90, ch)}, pressure},
        {"slide 1", K::SlideDestination1, K::SlideAmount1, {controller(0, 74, 127, ch)}, slide},
        {"slide 2", K::SlideDestination2, K::SlideAmount2, {controller(0, 74, 64, ch)}, slide},
        {"envelope 1", K::EnvelopeDestination1, K::EnvelopeAmount1, {}, envelope},
        {"envelope 2", K::EnvelopeDestination2, K::EnvelopeAmount2, {}, envelope},
        {"lfo 1", K::LfoDestination1, K::LfoAmount1, {}, lfo},
        {"lfo 2", K::LfoDestination2, K::LfoAmount2, {}, lfo},
    };

    // A fresh engine for each case keeps the routing of one case from adding to the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineHarness h(48000.0);
        h.set(K::LfoFreeRate, 5.0f);
        h.set(c.destination, static_cast<float>(destinationPosition("Osc1Fine")));
        // With -25 a source at 1 moves the parameter by -25 x 0.01 = -0.25, which stays inside the
        // range. The negative sign also shows that the direction is kept.
        h.set(c.amount, -25.0f);
        std::vector<MidiEvent> events = c.events;
        // The note-on is added behind the controller events. All are at frame 0, so the note
        // starts with its expression already set.
        events.push_back(noteOn(0, 60, 110, ch));
        // 8192 frames are about 171 ms, long enough for the controller ramps to end before the
        // call that is checked.
        h.render(8192, events);

        // One more call, checked sample by sample.
        h.call(512);
        const float* source = c.source(h);
        const float* fine = h.voice().parameterBuffer(K::Osc1Fine);
        // This has to be an ASSERT because the loop below reads through the pointer.
        ASSERT_NE(fine, nullptr);
        EXPECT_NE(fine, (*h.kernel->parameterBuffers.buffers[K::Osc1Fine]).data); // a private copy
        float moved = 0.0f;
        for (unsigned long i = 0; i < 512; ++i)
        {
            // The unmodulated value of the parameter is 0, so the expected value is the modulation
            // alone. The clamp repeats the engine range and has no effect while the source stays
            // within -1..1.
            ASSERT_NEAR(fine[i], std::clamp(-0.25f * source[i], -0.5f, 0.5f), 1e-6f) << i;
            moved = std::max(moved, std::fabs(fine[i]));
        }
        // A source stuck at 0 would pass the loop above, so the parameter must really have moved.
        // With this amount the source has to exceed 0.2 somewhere in the call.
        EXPECT_GT(moved, 0.05f);
        // The shared ramp buffer never carries the modulation.
        EXPECT_EQ(h.kernel->parameterBuffers.buffers[K::Osc1Fine]->data[0], 0.0f);
    }
}

// Compares the voice's pitch with its LFO signal sample by sample, then checks that the displayed
// meter value comes from the same signal.
TEST(VoiceManager, TheLfoRoutedToPitchMovesThePitchAndTheMeterFollowsIt)
{
    EngineHarness h(48000.0);
    h.set(K::LfoFreeRate, 2.0f);
    h.set(K::LfoDestination1, static_cast<float>(destinationPosition("Pitch")));
    h.set(K::LfoAmount1, 50.0f); // 0.12 x 50: six semitones at full swing
    h.render(4096, {noteOn(0, 69)});
    // Pitch and LFO buffers are both read after this one call, so equal indices belong to the same
    // moment.
    h.call(512);

    const auto& v = h.voice();
    for (unsigned long i = 0; i < 512; ++i)
        ASSERT_NEAR(v.noteBuffers->pitch[i], 69.0f + 6.0f * v.lfoBuffer[i], 1e-4f) << i;
    // The meter shows the first LFO sample of the latest call. It is compared exactly because the
    // value is passed on and not calculated again.
    EXPECT_EQ(h.kernel->synth->lfoMeterValue, v.lfoBuffer[0]);
    EXPECT_EQ(h.kernel->getFeedback(K::LfoMeter), v.lfoBuffer[0]);
}

// The target here is itself the amount of another routing. It must be modulated afresh from its
// set value of 10 in each call, without the modulation of earlier calls piling up.
TEST(VoiceManager, TheEnvelopeRoutedToAnLfoAmountModulatesItInEveryCall)
{
    EngineHarness h(48000.0);
    h.set(K::LfoAmount2, 10.0f);
    // The position is looked up in the envelope's own list of destinations, so it must not be
    // replaced by a position taken for another modulator.
    h.set(K::EnvelopeDestination1, static_cast<float>(ModulationDestinations::getInstance(ModulatorEnvelope)
                                                          ->positionOf("LfoAmount2")));
    h.set(K::EnvelopeAmount1, 30.0f);
    h.render(2048, {noteOn(0, 60, 127)});

    // The loop makes three calls because a modulation applied only in the first one, or added onto
    // its own result, would show up only later.
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        h.call(256);
        const float* amount = h.voice().parameterBuffer(K::LfoAmount2);
        const float* envelope = h.voice().modEnvelopeBuffer.data();
        // -100..100 spans 200: 200 x 0.01 x 30 x envelope on top of 10.
        for (unsigned long i = 0; i < 256; ++i)
            ASSERT_NEAR(amount[i], 10.0f + 60.0f * envelope[i], 1e-3f) << i;
        // An amount above 40 needs an envelope above 0.5, since 10 + 60 x 0.5 = 40. This rules out
        // a pass with a resting envelope.
        EXPECT_GT(amount[0], 40.0f);
        EXPECT_TRUE(h.kernel->isModulated(K::LfoAmount2));
    }
}

// Two routes can target the cutoff, but the filter envelope has a single amount. The renderings
// below show which route supplies it: the second if it targets the cutoff, otherwise the first,
// and none if neither does.
TEST(VoiceManager, TheFilterEnvelopeTakesTheAmountOfTheRouteThatTargetsTheCutoff)
{
    const int cutoff = destinationPosition("FilterCutoff");
    const int fine = destinationPosition("Osc1Fine");
    // The filter stage writes cutoff + envelope term back into the voice's cutoff buffer.
    auto writtenCutoff = [](int d1, float a1, int d2, float a2, std::vector<float>* envelope) {
        // Each rendering gets its own engine with the same note and length, so the results differ
        // only by the routes and can be subtracted sample by sample.
        EngineHarness h(48000.0);
        h.set(K::EnvelopeDestination1, static_cast<float>(d1));
        h.set(K::EnvelopeAmount1, a1);
        h.set(K::EnvelopeDestination2, static_cast<float>(d2));
        h.set(K::EnvelopeAmount2, a2);
        h.render(1024, {noteOn(0, 60, 127)});
        h.call(512);
        if (envelope != nullptr)
            envelope->assign(h.voice().modEnvelopeBuffer.begin(), h.voice().modEnvelopeBuffer.begin() + 512);
        const float* c = h.voice().parameterBuffer(K::FilterCutoff);
        // The samples are returned as a copy because c points into the engine, which is destroyed
        // when the lambda returns. The envelope is copied out above for the same reason.
        return std::vector<float>(c, c + 512);
    };

    std::vector<float> envelope;
    // Both routes on the cutoff: the second route's amount (0) drives the filter envelope.
    const auto both = writtenCutoff(cutoff, 50.0f, cutoff, 0.0f, nullptr);
    // Only the first route on the cutoff: its amount (50) drives it.
    const auto first = writtenCutoff(cutoff, 50.0f, 0, 0.0f, &envelope);
    // Both renderings contain the same base cutoff, so the subtraction leaves only the envelope
    // term. At an envelope of 1 it would be 0.97 x 50 = 48.5.
    for (unsigned long i = 0; i < 512; ++i)
        ASSERT_NEAR(first[i] - both[i], 0.97f * 50.0f * envelope[i], 1e-3f) << i;
    // With an envelope at 0 the two renderings would be equal and the comparison would prove
    // nothing.
    EXPECT_GT(envelope[0], 0.1f);

    // Neither route on the cutoff: no envelope term, the cutoff stays at its 6000 Hz note.
    const auto neither = writtenCutoff(fine, 50.0f, 0, 50.0f, nullptr);
    // The expression gives about 114.23, the note number of 6000 Hz. Both amounts are 50 here, so
    // an amount used without a matching destination would show as an offset.
    for (unsigned long i = 0; i < 512; ++i)
        ASSERT_NEAR(neither[i], 17.31234f * std::log(6000.0f * 0.1223122f), 1e-3f) << i;
}

// Runs through all fifteen member channels, index 1 to 15, with four bends each, and sends a
// second bend on a neighbouring channel to catch any crosstalk.
TEST(VoiceManager, MpeMemberChannelsBendTheirOwnNotes)
{
    struct Bend
    {
        int value;
        float semitones;
    };
    // A member channel bends by (value - 8192) / 8192 x 48 semitones: 12288 gives 4096 / 8192 x 48
    // = 24. The top value 16383 stays one step short of 48.
    const Bend bends[] = {{16383, 47.994140625f}, {0, -48.0f}, {8192, 0.0f}, {12288, 24.0f}};
    for (int channel = 1; channel < 16; ++channel)
    {
        for (const Bend& bend : bends)
        {
            SCOPED_TRACE(testing::Message() << "MIDI channel " << channel + 1 << ", bend " << bend.value);
            EngineHarness h(48000.0);
            // A bend on another member channel must not reach this note.
            const int other = channel == 15 ? 1 : channel + 1;
            // Both bends arrive at frame 0 and the note at frame 10, so the note has to pick up a
            // bend its channel received before it began. The other channel is bent fully down, and
            // index 0 is left out when the neighbour wraps from 15 to 1.
            h.render(2048, {pitchWheel(0, bend.value, channel), pitchWheel(0, 0, other), noteOn(10, 50, 100, channel)});
            // 12.5 ms (600 samples) of glide, long over.
            EXPECT_NEAR(h.voice().noteBuffers->pitch[100], 50.0f + bend.semitones, 1e-3f);
            EXPECT_EQ(h.voice().channel, channel);
        }
    }
}

// Moves both wheels to their top at the same frame and checks the halfway point and the end of
// each ramp.
TEST(VoiceManager, TheChannelOneWheelBendsByTheRangeAndTheModWheelRamps)
{
    EngineHarness h(48000.0);
    h.set(K::PitchBendRange, 12.0f);
    h.set(K::ModWheelAmount1, 0.0f); // no vibrato from the wheel's default route
    // The note gets a call of its own first, so the pitch rests at 60 when the wheels move.
    h.render(512, {noteOn(0, 60)});

    std::vector<float> pitch(4096), wheel(4096);
    h.render(4096, {pitchWheel(0, 16383), controller(0, 1, 127)}, 512, [&](unsigned long start, unsigned long n) {
        std::copy(h.voice().noteBuffers->pitch, h.voice().noteBuffers->pitch + n, pitch.begin() + start);
        std::copy(h.kernel->synth->modWheelBuffer, h.kernel->synth->modWheelBuffer + n, wheel.begin() + start);
    });
    // Pitch bend ramps over 45 ms (2160 samples), the mod wheel over 20 ms (960 samples).
    EXPECT_NEAR(pitch[1080], 66.0f, 1e-2f);
    // The ramp is linear, so its midpoint at sample 1080 lies at 60 + 6 = 66. The top wheel value
    // reaches the full 12 semitones here, while on a member channel it ends slightly below the
    // range.
    EXPECT_FLOAT_EQ(pitch[2200], 72.0f);
    EXPECT_NEAR(wheel[480], 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(wheel[960], 1.0f);
}

// The signals are compared as bytes and not within a tolerance, so a reused signal must be
// identical to a newly computed one.
TEST(VoiceManager, ReusedControlSignalsFollowEveryChangeOfTheirInputs)
{
    // One kernel reuses the unison pitches and scaled velocities of unchanged steady inputs, the
    // other computes them in every call; after each change, in calls of changing lengths, both
    // must hold the same signals.
    EngineHarness reusing;
    EngineHarness recomputing;
    // Set before the first call, so the reference engine never holds a reused signal.
    recomputing.kernel->synth->recomputeEveryCall = true;
    // Every change has to go through this helper. A change made to one engine alone would make the
    // two differ for reasons that have nothing to do with reuse.
    auto both = [&](const std::function<void(EngineHarness&)>& change) {
        change(reusing);
        change(recomputing);
    };
    // A fraction of the parameter's range, whole for stepped parameters.
    auto at = [](EngineHarness& h, unsigned long index, float fraction) {
        // For example, oscillator 1 fine runs from -0.5 to 0.5, so a fraction of 0.8 sets -0.5 +
        // 0.8 x 1 = 0.3.
        const Parameter* p = h.parameter(index);
        const float v = p->minimum + fraction * (p->maximum - p->minimum);
        h.set(index, p->isStepped() ? std::round(v) : v);
    };
    both([](EngineHarness& h) {
        // Equal seeds make the random sequences of the two engines match. Otherwise the signals
        // could differ without any fault in the reuse.
        h.voice().lfo->random.seed(11);
        h.kernel->arpStage->arpeggiator->random.seed(12);
        h.set(K::UnisonVoiceCount, 7.0f);
        h.set(K::UnisonDetune, 60.0f);
        h.send(noteOn(0, 60, 100));
        // 1280 frames let the first note and settings become steady, because only steady inputs
        // are reused.
        for (int i = 0; i < 20; ++i)
            h.call(64);
    });

    struct Step
    {
        std::string name;
        std::function<void(EngineHarness&)> change;
    };
    // The steps build on each other, so their order matters. Oscillator 2 is retuned while only
    // oscillator 1 is the target, and the detune changes while four copies are off, before those
    // come back. The return to the first note relies on key 60 being held since the setup.
    const std::vector<Step> steps = {
        {"oscillator 1 fine", [&](EngineHarness& h) { at(h, K::Osc1Fine, 0.8f); }},
        {"oscillator 1 octave", [&](EngineHarness& h) { at(h, K::Osc1Octave, 0.75f); }},
        {"oscillator 2 fine", [&](EngineHarness& h) { at(h, K::Osc2Fine, 0.3f); }},
        {"oscillator 2 octave", [&](EngineHarness& h) { at(h, K::Osc2Octave, 0.25f); }},
        {"FM octave", [&](EngineHarness& h) { at(h, K::FmOctave, 1.0f); }},
        {"FM amount", [&](EngineHarness& h) { at(h, K::FmAmount, 0.5f); }},
        {"detune", [&](EngineHarness& h) { at(h, K::UnisonDetune, 0.9f); }},
        {"spread", [](EngineHarness& h) { h.voice().unisonSpread = 0.3f; }},
        // Copies that one target leaves alone, and copies beyond the count, must not come back
        // with pitches of other inputs.
        {"oscillator 1 only", [&](EngineHarness& h) { h.set(K::UnisonTarget, 1.0f); }},
        {"oscillator 2 fine again", [&](EngineHarness& h) { at(h, K::Osc2Fine, 0.6f); }},
        {"oscillator 2 only", [&](EngineHarness& h) { h.set(K::UnisonTarget, 2.0f); }},
        {"oscillator 1 fine again", [&](EngineHarness& h) { at(h, K::Osc1Fine, 0.1f); }},
        {"both oscillators", [&](EngineHarness& h) { h.set(K::UnisonTarget, 0.0f); }},
        {"three copies", [&](EngineHarness& h) { h.set(K::UnisonVoiceCount, 3.0f); }},
        {"detune on three copies", [&](EngineHarness& h) { at(h, K::UnisonDetune, 0.4f); }},
        {"seven copies", [&](EngineHarness& h) { h.set(K::UnisonVoiceCount, 7.0f); }},
        {"another note", [](EngineHarness& h) { h.send(noteOn(0, 67, 90)); }},
        {"pitch bend", [](EngineHarness& h) { h.send(pitchWheel(0, 12000)); }},
        {"back to the first note", [](EngineHarness& h) { h.send(noteOff(0, 67)); }},
        {"detune again", [&](EngineHarness& h) { at(h, K::UnisonDetune, 0.2f); }},
        {"envelope velocity level", [&](EngineHarness& h) { at(h, K::VelocityEnvelopeLevel, 0.3f); }},
        {"amplitude velocity level", [&](EngineHarness& h) { at(h, K::VelocityAmpLevel, 0.7f); }},
        {"a softer note", [](EngineHarness& h) { h.send(noteOn(0, 62, 40)); }},
        {"both levels at once", [&](EngineHarness& h) {
             // Both levels change between the same two calls, so noticing one change must not hide
             // the other.
             at(h, K::VelocityEnvelopeLevel, 0.9f);
             at(h, K::VelocityAmpLevel, 0.1f);
         }},
    };

    // Repeated short calls give the engine a chance to reuse. The jumps to 64 and 256 then need
    // more samples than the call before filled, and the return to 8 checks the way back.
    const unsigned long lengths[] = {8, 8, 64, 8, 256, 8, 8};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        both(step.change);
        for (unsigned long n : lengths)
        {
            reusing.call(n);
            recomputing.call(n);
            KivoMonoSynth& a = reusing.voice();
            KivoMonoSynth& b = recomputing.voice();
            // The loop runs to the maximum and not to the current count, so the buffers of copies
            // that are switched off have to match as well.
            for (unsigned long k = 0; k < KivoMonoSynth::maximumUnisonVoices; ++k)
            {
                // memcmp tells 0.0 from -0.0 and accepts identical NaN bits, which a comparison of
                // floats would not. Only the n frames of this call are compared.
                ASSERT_EQ(0, std::memcmp(a.oscillator1Pitches[k], b.oscillator1Pitches[k], n * sizeof(float))) << k;
                ASSERT_EQ(0, std::memcmp(a.oscillator2Pitches[k], b.oscillator2Pitches[k], n * sizeof(float))) << k;
                ASSERT_EQ(0, std::memcmp(a.fmBuffers[k], b.fmBuffers[k], n * sizeof(float))) << k;
            }
            ASSERT_EQ(0, std::memcmp(a.fmPitchBuffer.data(), b.fmPitchBuffer.data(), n * sizeof(float)));
            ASSERT_EQ(0, std::memcmp(a.envelopeVelocityBuffer.data(), b.envelopeVelocityBuffer.data(), n * sizeof(float)));
            ASSERT_EQ(0, std::memcmp(a.ampVelocityBuffer.data(), b.ampVelocityBuffer.data(), n * sizeof(float)));
            ASSERT_EQ(0, std::memcmp(reusing.left.data(), recomputing.left.data(), n * sizeof(float)));
        }
    }
    // The patch was heard: the comparison is not between two silent kernels.
    EXPECT_GT(peakOf(reusing.left, 0, 8), 0.0f);
}
