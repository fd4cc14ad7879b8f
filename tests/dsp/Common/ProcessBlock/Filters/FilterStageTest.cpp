/*
 * Checks a filter stage that takes its cutoff per sample in note numbers, adds an envelope and
 * key-tracking term, smooths and clamps the sum, and filters audio with the result. Tests that use
 * the term call preProcessEnvelope first, and the process calls that follow pick it up; the others
 * leave it out. Results are seen through the filter's coefficients, through the cutoff buffer the
 * stage writes back, or through the audio. The early tests compare with closed formulas inside
 * tolerances, while the last two rebuild the arithmetic from its separate steps and demand
 * identical bits. Because the last channel overwrites the cutoff buffer, a test that reuses one
 * has to refill it.
 */
#include "ProcessBlock/Filters/FilterStage.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Equal temperament: 0.0577622652 is ln(2)/12, so twelve notes double the frequency, and note 0
// lies at 8.1757994 Hz. Note 69 gives 440 Hz and note 60 gives 261.6 Hz.
float hertzOfNote(float note)
{
    return 8.1757994f * std::exp(note * 0.0577622652f);
}

// Inverse of hertzOfNote, since 17.31234 is 12/ln(2) and 0.1223122 is 1/8.1757994. It needs a
// positive frequency: zero gives minus infinity and a negative one NaN.
float noteOfHertz(float hz)
{
    return 17.31234f * std::log(hz * 0.1223122f);
}

// Works the coefficients out directly from a frequency, bypassing the stage's smoothing and
// clamping, so a test can tell which cutoff the stage really used. The rate is narrowed to float
// before the calculation.
BiquadCoefficients expectedCoefficients(float hz, double rate, BiquadFilterType type = BiquadFilterType::lowPass)
{
    BiquadCoefficients c;
    c.sampleRate = static_cast<float>(rate);
    c.calculateParams(hz, 0.0f, 0.0f, type);
    return c;
}

// Runs the stage on silence with a constant cutoff until the 100 Hz smoother has settled, then one
// short call whose coefficients come from its first (settled) cutoff sample.
BiquadCoefficients settledCoefficients(FilterStage& stage, float cutoffNote, double rate)
{
    const int n = 1024;
    std::vector<float> buffer(n, 0.0f), cutoff(n);
    // The division truncates: at 48000 Hz it gives 46, so the loop makes 46 full calls (47104
    // samples) and then one of 64. All the lengths are multiples of 64, so a caller that goes on
    // in calls of 64 stays aligned with a 64-sample coefficient grid.
    const int calls = static_cast<int>(rate / n); // one second
    for (int call = 0; call <= calls; ++call)
    {
        // The refill has to be inside the loop. On a stage with one channel, channel 0 is also the
        // last, so each call writes its result into this buffer and the next would otherwise start
        // from that instead of from cutoffNote.
        std::fill(cutoff.begin(), cutoff.end(), cutoffNote);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        stage.process(buffer.data(), call == calls ? 64 : n, 0, p);
    }
    return stage.filter.getCoefficients();
}

// The tolerance is relative to each expected coefficient, because their sizes differ widely: a
// low-pass at note 60 and 48 kHz has b0 near 0.00029 but a1 near -2. The added 1e-9 keeps the
// allowed difference above zero where an expected coefficient is 0.
void expectSameCoefficients(const BiquadCoefficients& actual, const BiquadCoefficients& expected, float tolerance)
{
    EXPECT_NEAR(actual.b0, expected.b0, tolerance * std::abs(expected.b0) + 1e-9f);
    EXPECT_NEAR(actual.b1, expected.b1, tolerance * std::abs(expected.b1) + 1e-9f);
    EXPECT_NEAR(actual.b2, expected.b2, tolerance * std::abs(expected.b2) + 1e-9f);
    EXPECT_NEAR(actual.a1, expected.a1, tolerance * std::abs(expected.a1) + 1e-9f);
    EXPECT_NEAR(actual.a2, expected.a2, tolerance * std::abs(expected.a2) + 1e-9f);
}

// Root mean square from index from to the end, so that a caller can leave out the filter's
// start-up. The sum runs in double to keep thousands of small squares from being rounded away.
// from must be less than x.size(); if they are equal the result is 0/0, a NaN.
float rmsOf(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(x.size() - from)));
}
} // namespace

TEST(FilterStage, CutoffIsClampedBelowNyquistAndAboveNote22)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        double rate;
        float requested;
        float expectedNote; // NaN here: the upper limit, 0.485 x rate
    };
    // Clamped cases land exactly on a limit; the others pass through the smoother, whose single-precision
    // coefficients leave a small DC error (checked to 0.1 semitone at 44.1 and 48 kHz).
    const Case cases[] = {
        { 44100.0, 60.0f, 60.0f },  { 44100.0, 10.0f, 22.0f },   { 44100.0, 200.0f, nan }, { 44100.0, -1e9f, 22.0f },
        { 44100.0, inf, nan },      { 44100.0, nan, 22.0f },     { 48000.0, 130.0f, 130.0f }, { 48000.0, 140.0f, nan },
        { 48000.0, 23.0f, 23.0f },  { 96000.0, 160.0f, nan },    { 96000.0, 0.0f, 22.0f },  { 192000.0, 170.0f, nan },
        { 192000.0, 21.0f, 22.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, note " << c.requested);
        FilterStage stage;
        stage.init(1, c.rate);
        // At 48 kHz the limit is 23280 Hz, about note 137.7, so the row asking for 130 passes and
        // the one asking for 140 is clamped. Each doubling of the rate raises the limit by 12
        // notes.
        const float upper = noteOfHertz(0.485f * static_cast<float>(c.rate));
        EXPECT_NEAR(stage.maximumCutoffNote(), upper, 1e-4);
        const BiquadCoefficients actual = settledCoefficients(stage, c.requested, c.rate);
        // A row counts as clamped when its expected note is NaN (upper limit) or exactly 22 (lower
        // limit). A new row that requests 22 itself would therefore also be held to the tight
        // comparison.
        const bool clamped = std::isnan(c.expectedNote) || c.expectedNote == 22.0f;
        const float note = std::isnan(c.expectedNote) ? upper : c.expectedNote;
        if (clamped)
            expectSameCoefficients(actual, expectedCoefficients(hertzOfNote(note), c.rate), 1e-4f);
        else
        {
            // The low-pass b0 grows with the cutoff.
            EXPECT_GT(actual.b0, expectedCoefficients(hertzOfNote(note - 0.1f), c.rate).b0);
            // Together with the check above, this brackets b0 between the values for 0.1 note
            // below and 0.1 note above the request. It pins the cutoff without comparing
            // coefficients that carry the smoother's small error.
            EXPECT_LT(actual.b0, expectedCoefficients(hertzOfNote(note + 0.1f), c.rate).b0);
        }
    }
    // About note 136.2 (21.39 kHz) at 44.1 kHz.
    FilterStage stage;
    stage.init(1, 44100.0);
    EXPECT_NEAR(stage.maximumCutoffNote(), 136.2f, 0.05f);
}

TEST(FilterStage, EnvelopeAndKeyTrackingTermsInSemitones)
{
    struct Case
    {
        float note;
        float tracking;
        float envelope;
        float amount;
        float added;
    };
    // added is note x tracking + 0.97 x amount x envelope. In the third row 72 x -0.25 = -18 and
    // 0.97 x 20 x 0.5 = 9.7, which makes -8.3.
    const Case cases[] = {
        { 60.0f, 0.5f, 0.0f, 0.0f, 30.0f },    // tracking counts from note 0
        { 60.0f, 0.0f, 1.0f, 50.0f, 48.5f },   // 0.97 x amount x envelope
        { 72.0f, -0.25f, 0.5f, 20.0f, -18.0f + 9.7f },
        { 0.0f, 1.0f, 1.0f, -100.0f, -97.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.note << " " << c.tracking << " " << c.envelope << " " << c.amount);
        FilterStage stage;
        stage.init(2, 48000.0);
        const std::size_t n = 256;
        std::vector<float> notes(n, c.note), tracking(n, c.tracking), envelope(n, c.envelope), amount(n, c.amount);
        FilterEnvelopeParameters e;
        e.amount = amount.data();
        e.keyTracking = tracking.data();
        // The last argument supplies the envelope directly, so peak, gate and trigger may be null
        // here. This call has to come before process, which adds the term worked out here to the
        // cutoff.
        stage.preProcessEnvelope(notes.data(), nullptr, nullptr, nullptr, n, e, envelope.data());

        std::vector<float> buffer(n, 0.0f), cutoff(n, 40.0f);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        // The stage has two channels and only channel 0 is run, so without this flag the cutoff
        // buffer would stay at 40. What comes back is the sum before the clamp: the last row gives
        // 40 - 97 = -57, far below the lowest note of 22.
        p.writeBack = true;
        stage.process(buffer.data(), n, 0, p);
        for (float v : cutoff)
            ASSERT_NEAR(v, 40.0f + c.added, 1e-4);
    }
}

TEST(FilterStage, OwnEnvelopeDrivesTheCutoff)
{
    FilterStage stage;
    stage.init(1, 48000.0);
    const std::size_t n = 1024;
    std::vector<float> notes(n, 60.0f), tracking(n, 0.0f), amount(n, 50.0f), gate(n, 1.0f), peak(n, 1.0f),
        trigger(n, 0.0f);
    FilterEnvelopeParameters e;
    e.amount = amount.data();
    e.keyTracking = tracking.data();
    e.adsr.attack = 0.0f;
    e.adsr.decay = 1000.0f;
    e.adsr.sustain = 1.0f;
    e.adsr.release = 10.0f;
    // With null as the last argument the stage runs its own envelope from gate, trigger and peak.
    // Attack 0 takes it to full level at once and sustain 1 holds it there, so the term is 0.97 x
    // 50 = 48.5 from the second sample to the end.
    stage.preProcessEnvelope(notes.data(), peak.data(), gate.data(), trigger.data(), n, e, nullptr);
    std::vector<float> buffer(n, 0.0f), cutoff(n, 30.0f);
    FilterStageParameters p;
    p.cutoff = cutoff.data();
    stage.process(buffer.data(), n, 0, p); // the last channel writes back
    EXPECT_FLOAT_EQ(cutoff[0], 30.0f);       // the envelope output lags by a sample
    EXPECT_NEAR(cutoff[1], 30.0f + 48.5f, 1e-4);
    EXPECT_NEAR(cutoff[n - 1], 30.0f + 48.5f, 1e-4);

    stage.clear();
    EXPECT_EQ(stage.envelope.level, 0.0f);
    EXPECT_EQ(stage.envelope.state, VarnikDSP::ADSR::Release);
    stage.setRetrigger(true);
    EXPECT_TRUE(stage.envelope.retrigger);
}

TEST(FilterStage, WriteBackOnlyWhenAskedOrOnTheLastChannel)
{
    struct Case
    {
        bool on;
        bool writeBack;
        unsigned long channel;
        bool written;
    };
    // The stage has two channels, so channel 1 is the last one. The rows show that either the flag
    // or the last channel is enough to write back, and that a stage switched off writes nothing
    // even when both hold.
    const Case cases[] = { { true, false, 0, false }, { true, false, 1, true }, { true, true, 0, true },
                           { false, true, 1, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.on << c.writeBack << c.channel);
        FilterStage stage;
        stage.init(2, 48000.0);
        stage.setFilterState(c.on);
        const std::size_t n = 64;
        std::vector<float> envelope(n, 1.0f), amount(n, 10.0f), notes(n, 0.0f), tracking(n, 0.0f);
        FilterEnvelopeParameters e;
        e.amount = amount.data();
        e.keyTracking = tracking.data();
        stage.preProcessEnvelope(notes.data(), nullptr, nullptr, nullptr, n, e, envelope.data());
        std::vector<float> buffer(n), cutoff(n, 50.0f);
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = std::sin(0.3f * static_cast<float>(i));
        const std::vector<float> input = buffer;
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        p.writeBack = c.writeBack;
        stage.process(buffer.data(), n, c.channel, p);
        // Tracking is 0, so the term is 0.97 x 10 x 1 = 9.7, and a written cutoff reads 50 + 9.7 =
        // 59.7.
        EXPECT_FLOAT_EQ(cutoff[0], c.written ? 59.7f : 50.0f);
        if (!c.on)
        {
            EXPECT_EQ(buffer, input); // the stage off passes the signal untouched
        }
    }
}

TEST(FilterStage, CutoffStepReachesTheFilterThroughTheSmoother)
{
    const double rate = 48000.0;
    FilterStage stage;
    stage.init(1, rate);
    settledCoefficients(stage, 60.0f, rate);
    // 24 notes are two octaves, from 261.6 to 1046.5 Hz. For a low-pass this far below the sample
    // rate b0 grows roughly with the square of the frequency, here about fifteenfold, so the two
    // ends are easy to tell apart.
    const float before = expectedCoefficients(hertzOfNote(60.0f), rate).b0;
    const float after = expectedCoefficients(hertzOfNote(84.0f), rate).b0;

    // With a resonance buffer the coefficients follow the cutoff every 64 samples.
    std::vector<float> buffer(64, 0.0f), cutoff(64), resonance(64, 0.0f);
    std::vector<float> b0;
    for (int call = 0; call < 200; ++call)
    {
        std::fill(cutoff.begin(), cutoff.end(), 84.0f);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        p.resonance = resonance.data();
        stage.process(buffer.data(), 64, 0, p);
        b0.push_back(stage.filter.getCoefficients().b0);
    }
    // First chunk still at the old cutoff, the next ones on the way, then the new one.
    EXPECT_LT(std::abs(b0[0] - before), 0.02f * std::abs(after - before));
    EXPECT_GT(b0[1], before + 0.02f * (after - before));
    EXPECT_LT(b0[1], before + 0.9f * (after - before));
    EXPECT_NEAR(b0.back(), after, 1e-3f * std::abs(after));
    // Counts the chunks whose b0 is still more than 1% of the step away from its target. The
    // distance is absolute, so an overshoot counts too. A chunk lasts 64/48000 s = 1.33 ms, so the
    // bounds of 3 and 50 stand for about 4 and 67 ms.
    int movingChunks = 0;
    for (float v : b0)
        movingChunks += std::abs(v - after) > 0.01f * std::abs(after - before) ? 1 : 0;
    EXPECT_GE(movingChunks, 3);  // a few milliseconds ...
    EXPECT_LE(movingChunks, 50); // ... not seconds
}

// After init and after clear the smoother starts at the next cutoff it receives (the first that is a
// number), so a note from silence starts at its own cutoff; in between it smooths as before.
TEST(FilterStage, TheSmootherStartsAtTheFirstCutoffAfterInitAndClear)
{
    const double rate = 48000.0;
    // One 64-sample call with a resonance buffer: the coefficients of its cutoff's first sample.
    auto firstChunk = [&](FilterStage& stage, float note) {
        std::vector<float> buffer(64, 0.0f), cutoff(64, note), resonance(64, 0.0f);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        p.resonance = resonance.data();
        stage.process(buffer.data(), 64, 0, p);
        return stage.filter.getCoefficients();
    };
    // The tolerance is ten times tighter than in the clamping test. It can hold only if the
    // smoother starts exactly at the note, with no ramp towards it.
    auto expectAt = [&](const BiquadCoefficients& actual, float note) {
        expectSameCoefficients(actual, expectedCoefficients(hertzOfNote(note), rate), 1e-5f);
    };

    FilterStage stage;
    stage.init(1, rate);
    expectAt(firstChunk(stage, 60.0f), 60.0f);
    // A step while running still goes through the smoother: the next chunk is near the old cutoff.
    const float stepped = firstChunk(stage, 84.0f).b0;
    // One note above the old cutoff is the bound: of the step of 24 notes, less than one may show
    // at the first sample. A smoother that wrongly restarted at each call would already stand at
    // 84 and fail here.
    EXPECT_LT(stepped, expectedCoefficients(hertzOfNote(61.0f), rate).b0);
    stage.clear();
    expectAt(firstChunk(stage, 96.0f), 96.0f);
    expectAt(firstChunk(stage, 96.0f), 96.0f); // and stays there

    // A first cutoff that is not a number (filtered at the lowest note) leaves the start to the next.
    FilterStage fresh;
    fresh.init(1, rate);
    expectAt(firstChunk(fresh, std::numeric_limits<float>::quiet_NaN()), FilterStage::minimumCutoffNote);
    // The NaN call must not use up the pending start. If it did, the smoother would now ramp up
    // from some other value instead of standing at 70 from the first sample.
    expectAt(firstChunk(fresh, 70.0f), 70.0f);
}

TEST(FilterStage, TypesOrdersAndResonance)
{
    struct TypeCase
    {
        int requested;
        BiquadFilterType selected;
    };
    const TypeCase types[] = { { 0, BiquadFilterType::lowPass },  { 1, BiquadFilterType::highPass },
                               { 2, BiquadFilterType::bandPass }, { 3, BiquadFilterType::notch },
                               { 4, BiquadFilterType::lowPass },  { 5, BiquadFilterType::lowPass },
                               { -1, BiquadFilterType::lowPass } };
    FilterStage stage;
    stage.init(1, 48000.0);
    for (const TypeCase& t : types)
    {
        stage.setFilterType(t.requested);
        EXPECT_EQ(stage.filter.getType(), t.selected) << t.requested;
    }
    // The enum overload reaches allPass, which none of the integers tried above selects; 4, 5 and
    // -1 fall back to the low-pass.
    stage.setFilterType(BiquadFilterType::allPass);
    EXPECT_EQ(stage.filter.getType(), BiquadFilterType::allPass);
    stage.setFilterOrder(1);
    EXPECT_EQ(stage.filter.getOrder(), 1);
    stage.setFilterOrder(2);
    EXPECT_EQ(stage.filter.getOrder(), 2);

    // Low-pass at note 60 (261.6 Hz): a 6 kHz tone is cut, a 46.9 Hz tone passes; the high-pass the other way.
    // (Both tones fit whole cycles into the measured 2048 samples.)
    auto toneThrough = [](int type, float hz, int order, float resonance) {
        FilterStage s;
        s.init(1, 48000.0);
        s.setFilterType(type);
        s.setFilterOrder(order);
        // Settles the cutoff at note 60 first, so the tone meets steady coefficients. The first
        // 2048 of its 4096 samples are then left out as the filter's own start-up, and dividing
        // the rms by 0.7071 turns it into the peak of a sine, which is the gain for an input of
        // peak 1.
        settledCoefficients(s, 60.0f, 48000.0);
        std::vector<float> buffer(4096), cutoff(4096, 60.0f), q(4096, resonance);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = std::sin(6.2831853f * hz * static_cast<float>(i) / 48000.0f);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        p.resonance = q.data();
        s.process(buffer.data(), buffer.size(), 0, p);
        return rmsOf(buffer, 2048) / 0.70710678f;
    };
    const float low = 46.875f;
    const float high = 6000.0f;
    // Frequency of the low tone relative to the cutoff: 46.875 / 261.6 = 0.179. With Q = 1 (0 dB)
    // a second-order low-pass has the gain 1 / sqrt((1 - r^2)^2 + r^2), here about 1.016, so the
    // pass band is expected slightly above 1.
    const float r = low / hertzOfNote(60.0f);
    EXPECT_LT(toneThrough(0, high, 1, 0.0f), 0.01f);
    EXPECT_LT(toneThrough(0, high, 2, 0.0f), toneThrough(0, high, 1, 0.0f) * 0.05f); // 24 dB per octave
    EXPECT_NEAR(toneThrough(0, low, 1, 0.0f), 1.0f / std::hypot(1.0f - r * r, r), 0.01f);
    EXPECT_LT(toneThrough(1, low, 1, 0.0f), 0.05f);
    EXPECT_NEAR(toneThrough(1, high, 1, 0.0f), 1.0f, 0.01f);
    // Resonance in dB is the biquad's Q: +12 dB boosts the tone at the cutoff about fourfold.
    EXPECT_NEAR(toneThrough(0, hertzOfNote(60.0f), 1, 12.0f), std::pow(10.0f, 12.0f / 20.0f), 0.3f);
}

// Plays noise, then silence, and looks at the first two samples of the silence. They can be
// nonzero only if the filter kept its memory, so an exact 0 proves that it was cleared. The fixed
// seed gives all three runs the same noise.
TEST(FilterStage, SwitchingOnClearsTheFilterAndClearKeepsIt)
{
    auto tailAfter = [](bool switchOffAndOn, bool clearStage) {
        FilterStage stage;
        stage.init(1, 48000.0);
        std::vector<float> buffer(1024), cutoff(1024, 100.0f);
        std::mt19937 rng(3);
        for (float& v : buffer)
            v = static_cast<float>(rng() % 2001) / 1000.0f - 1.0f;
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        stage.process(buffer.data(), buffer.size(), 0, p);
        if (switchOffAndOn)
        {
            stage.setFilterState(false);
            stage.setFilterState(true);
        }
        else
            stage.setFilterState(true); // already on: nothing happens
        if (clearStage)
            stage.clear();
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        // The call above was on the only channel and wrote into the cutoff buffer, so it is filled
        // again to keep the second call at the same cutoff.
        std::fill(cutoff.begin(), cutoff.end(), 100.0f);
        stage.process(buffer.data(), 16, 0, p);
        return std::abs(buffer[0]) + std::abs(buffer[1]);
    };
    EXPECT_EQ(tailAfter(true, false), 0.0f);
    EXPECT_GT(tailAfter(false, false), 0.0f);
    EXPECT_GT(tailAfter(false, true), 0.0f);
}

TEST(FilterStage, PropertyRandomSettingsGiveFiniteBoundedOutputWithoutAllocating)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::size_t N = 4096;
    std::vector<float> buffer(N), cutoff(N), resonance(N), notes(N), tracking(N), amount(N), gate(N), peak(N), trigger(N);
    for (int round = 0; round < 40; ++round)
    {
        FilterStage stage;
        stage.init(2, round % 2 == 0 ? 44100.0 : 192000.0);
        stage.setFilterType(static_cast<int>(rng() % 4));
        stage.setFilterOrder(1 + static_cast<int>(rng() % 2));
        stage.setRetrigger(rng() % 2 == 0);
        for (int call = 0; call < 8; ++call)
        {
            const std::size_t n = 1 + rng() % N;
            // 0 drives cutoff, resonance, amount and attack to their low ends, and 1 drives
            // cutoff, resonance, tracking, amount and release to their high ends. 2 and 3 leave
            // everything random, so about half the calls sit at extremes.
            const int ends = static_cast<int>(rng() % 4);
            // Cutoff wandering over the whole range, resonance anywhere in -24 ... 24 dB for the call.
            const float q = ends == 0 ? -24.0f : ends == 1 ? 24.0f : 48.0f * unit(rng) - 24.0f;
            // The walk starts between 0 and 150, moves by at most half a note per sample and is
            // held within -50 and 200. That range reaches beyond both clamp limits of the stage at
            // either rate.
            float wander = 150.0f * unit(rng);
            for (std::size_t i = 0; i < n; ++i)
            {
                buffer[i] = 2.0f * unit(rng) - 1.0f;
                wander = std::clamp(wander + unit(rng) - 0.5f, -50.0f, 200.0f);
                cutoff[i] = ends == 0 ? -50.0f : ends == 1 ? 200.0f : wander;
                resonance[i] = q;
                notes[i] = 127.0f * unit(rng);
                tracking[i] = ends == 1 ? 0.8f : 1.6f * unit(rng) - 0.8f;
                amount[i] = ends == 0 ? -100.0f : ends == 1 ? 100.0f : 200.0f * unit(rng) - 100.0f;
                gate[i] = (i / 700) % 2 == 0 ? 1.0f : 0.0f;
                peak[i] = unit(rng);
                trigger[i] = i % 700 == 0 ? 1.0f : 0.0f;
            }
            FilterEnvelopeParameters e;
            e.amount = amount.data();
            e.keyTracking = tracking.data();
            e.adsr.attack = ends == 0 ? 0.0f : 16000.0f * unit(rng);
            e.adsr.decay = 16000.0f * unit(rng);
            e.adsr.sustain = unit(rng);
            e.adsr.release = ends == 1 ? 16000.0f : 100.0f * unit(rng);
            FilterStageParameters p;
            p.cutoff = cutoff.data();
            p.resonance = rng() % 3 == 0 ? nullptr : resonance.data();
            p.writeBack = rng() % 2 == 0;
            SCOPED_TRACE(::testing::Message() << "round " << round << " call " << call << " n " << n);
            ASSERT_NO_ALLOC(stage.preProcessEnvelope(notes.data(), peak.data(), gate.data(), trigger.data(), n, e, nullptr));
            // This copy allocates, so it has to stay outside the guarded expressions. Both
            // channels then start from the same input, because process filters the buffer in
            // place.
            const std::vector<float> input(buffer.begin(), buffer.begin() + static_cast<long>(n));
            // The envelope is worked out once per call and serves both channels. The cutoff is not
            // refilled between them, so with writeBack set channel 1 starts from the values
            // channel 0 wrote.
            for (unsigned long channel = 0; channel < 2; ++channel)
            {
                std::copy(input.begin(), input.end(), buffer.begin());
                ASSERT_NO_ALLOC(stage.process(buffer.data(), n, channel, p));
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(std::isfinite(buffer[i]) && std::abs(buffer[i]) < 1e4f) << i << " " << buffer[i];
            }
        }
    }
}

namespace
{
// The stage as a plain chain of its parts, every part over whole buffers: the cutoff smoothed at 100 Hz
// around the first cutoff after a start, the lowest note for NaN, the clamp, Hz at every sample, and
// the state-variable filter.
class ReferenceStage
{
public:
    ReferenceStage(double rate, float highest, unsigned long grid, BiquadFilterType type, int order)
        : highest(highest)
    {
        smoother.init(2, rate);
        smoother.blockSize = kMaxBlockFrames;
        filter.init(2, rate);
        filter.blockSize = grid;
        filter.setType(type);
        filter.setOrder(order);
    }

    // restartCutoff: the smoother and the filter's coefficients; clear: the smoother only.
    void restart(bool refresh)
    {
        // Only marks both channels. The new centre is taken later, in process, from the next call
        // on that channel whose first cutoff is finite, so a NaN there leaves the restart pending.
        pending[0] = pending[1] = true;
        if (refresh)
            filter.refresh();
    }

    void process(float* buffer, unsigned long n, unsigned long channel, const float* cutoff, float* resonance)
    {
        std::vector<float> notes(cutoff, cutoff + n);
        // The smoother works on the distance from a centre. With a first cutoff of 60 the centre
        // becomes 60, the cleared smoother sees 0 and answers 0, and adding 60 back gives 60 from
        // the first sample. A later step to 84 enters as 24 and is smoothed as usual.
        if (pending[channel] && std::isfinite(notes[0]))
        {
            centres[channel] = notes[0];
            smoother.clear(channel);
            pending[channel] = false;
        }
        const float centre = centres[channel];
        if (centre != 0.0f)
            SignalProcessing::add_s(notes.data(), -centre, notes.data(), n);
        BiquadFilterParameters smoothing;
        smoothing.frequency = 100.0f;
        smoothing.q = -3.0f;
        smoother.process(notes.data(), n, channel, smoothing);
        if (centre != 0.0f)
            SignalProcessing::add_s(notes.data(), centre, notes.data(), n);
        // A NaN is the only value that differs from itself. It is replaced before the clip, so
        // that the clip compares only numbers.
        for (float& x : notes)
            x = x != x ? FilterStage::minimumCutoffNote : x;
        SignalProcessing::clip(notes.data(), FilterStage::minimumCutoffNote, highest, notes.data(), n);
        // The same formula as hertzOfNote, but through the vector routines and in this order. The
        // test compares bits, so regrouping the multiplications could change the last digit and
        // fail it.
        SignalProcessing::mul_s(notes.data(), 0.0577622652f, notes.data(), n);
        SignalProcessing::exp(notes.data(), notes.data(), n);
        SignalProcessing::mul_s(notes.data(), 8.1757994f, notes.data(), n);
        BiquadFilterParameters filtering;
        filtering.frequencyBuffer = notes.data();
        filtering.useFrequencyBuffer = true;
        filtering.qBuffer = resonance;
        filtering.useQBuffer = resonance != nullptr;
        filter.process(buffer, n, channel, filtering);
    }

private:
    BiquadFilter smoother { BiquadFilterType::lowPass, 1, 1 };
    StateVariableFilter filter { BiquadFilterType::lowPass, 2, 2 };
    float centres[2] = { 0.0f, 0.0f };
    bool pending[2] = { true, true };
    float highest;
};
} // namespace

// The stage works out the filter's frequency only at the samples the filter reads it from, and lets a
// smoother at rest answer without recursing: sample for sample it must still be the plain chain, over
// sweeps, steps, held stretches and NaN cutoffs, calls of any length, restarts and clears, with and
// without a resonance buffer, at either grid.
TEST(FilterStage, OutputIsExactlyTheChainOfItsParts)
{
    struct Case
    {
        double rate;
        unsigned long grid;
        BiquadFilterType type;
        int order;
    };
    const Case cases[] = {
        { 48000.0, 64, BiquadFilterType::lowPass, 1 },
        { 44100.0, 64, BiquadFilterType::bandPass, 2 },
        { 96000.0, 16, BiquadFilterType::highPass, 2 },
        { 48000.0, 1, BiquadFilterType::notch, 1 },
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, grid " << c.grid);
        FilterStage stage;
        stage.init(2, c.rate);
        stage.filter.blockSize = c.grid;
        stage.setFilterType(c.type);
        stage.setFilterOrder(c.order);
        // The larger of the two limits keeps the reference's clip range from turning inside out
        // should a rate put the upper limit below the lowest note. At the rates used here the
        // upper limit is well above it.
        ReferenceStage reference(c.rate, std::max(stage.maximumCutoffNote(), FilterStage::minimumCutoffNote), c.grid,
                                 c.type, c.order);
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Most of these lengths are not multiples of 64, so calls often begin and end in the
        // middle of a coefficient grid of 64, and the position in it has to carry over from call
        // to call.
        const unsigned long lengths[] = { 8, 8, 8, 1, 3, 64, 100, 256, 8, 8, 1000, 8, 37 };
        double phase = 0.0;
        float held = 60.0f;
        for (int call = 0; call < 400; ++call)
        {
            const unsigned long n = lengths[static_cast<std::size_t>(call) % std::size(lengths)];
            // Stretches: held (long enough for the smoother to come to rest), swept by an LFO, stepped.
            const int shape = (call / 40) % 4;
            // Each stretch of 40 calls draws a new held note, which also undoes the climb of a
            // stepped stretch. That one adds 12 notes in every call, up to 480 in all, and so runs
            // far past the upper clamp.
            if (call % 40 == 0)
                held = 30.0f + 90.0f * unit(rng);
            std::vector<float> cutoff(n), resonance(n, shape == 3 ? 12.0f : -3.0f), input(n);
            for (unsigned long i = 0; i < n; ++i)
            {
                phase += 2.0 * 3.14159265358979 * 5.0 / c.rate;
                cutoff[i] = shape == 1 ? 70.0f + 40.0f * static_cast<float>(std::sin(phase)) : held;
                // held rises after cutoff[i] has been set, so the step shows from the next sample
                // on. In a call of one sample it shows only in the next call.
                if (shape == 2 && i == n / 2)
                    held += 12.0f;
                input[i] = 2.0f * unit(rng) - 1.0f;
            }
            // Happens at calls 50, 147, 244 and 341, which fall in the swept, fourth, stepped and
            // held stretches, so each shape meets a NaN once.
            if (call % 97 == 50)
                cutoff[0] = nan;
            if (call % 53 == 20)
            {
                stage.restartCutoff();
                reference.restart(true);
            }
            if (call % 131 == 70)
            {
                stage.clear();
                reference.restart(false);
            }
            float* q = call % 5 == 4 ? nullptr : resonance.data();
            for (unsigned long channel = 0; channel < 2; ++channel)
            {
                std::vector<float> expected = input, actual = input;
                const std::vector<float> given = cutoff;
                reference.process(expected.data(), n, channel, given.data(), q);
                // The stage gets its own copy because it writes the cutoff back on the last
                // channel, while the reference reads given and leaves it alone.
                std::vector<float> stageCutoff = given;
                FilterStageParameters p;
                p.cutoff = stageCutoff.data();
                p.resonance = q;
                stage.process(actual.data(), n, channel, p);
                // Compares bytes, not values, so even a zero of the other sign counts as a
                // difference.
                ASSERT_EQ(std::memcmp(actual.data(), expected.data(), n * sizeof(float)), 0)
                    << "call " << call << ", channel " << channel << ", n " << n;
            }
        }
    }
}

// The envelope term, seen through the written-back cutoff, is exactly amount x 0.97 x envelope plus
// (note - key centre) x tracking, each step rounded on its own as the vector routines round it,
// whichever of the inputs are present.
TEST(FilterStage, EnvelopeTermRoundsAsItsStepsInTurn)
{
    struct Case
    {
        bool amount;
        bool tracking;
        int keyCentre;
    };
    const Case cases[] = { { true, true, 0 }, { true, true, 12 }, { true, false, 12 }, { false, true, -5 },
                           { false, false, 0 } };
    const unsigned long n = 67;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> notes(n), tracking(n), envelope(n), amount(n);
    for (unsigned long i = 0; i < n; ++i)
    {
        notes[i] = 60.0f + 30.0f * unit(rng);
        tracking[i] = unit(rng);
        envelope[i] = 0.5f + 0.5f * unit(rng);
        amount[i] = 100.0f * unit(rng);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.amount << " " << c.tracking << " " << c.keyCentre);
        // Starts from zeros, so an absent input adds nothing, and with neither present the written
        // cutoff must be exactly 40.
        std::vector<float> expected(n, 0.0f), tracked(n);
        if (c.amount)
        {
            SignalProcessing::mul(envelope.data(), amount.data(), expected.data(), n);
            SignalProcessing::mul_s(expected.data(), 0.97f, expected.data(), n);
        }
        if (c.tracking)
        {
            // A key centre of 12 makes note 60 count as 48, and one of -5 makes it count as 65;
            // the result is then multiplied by the tracking and added to the envelope part.
            SignalProcessing::add_s(notes.data(), -static_cast<float>(c.keyCentre), tracked.data(), n);
            SignalProcessing::mul_add(tracked.data(), tracking.data(), expected.data(), expected.data(), n);
        }
        SignalProcessing::add_s(expected.data(), 40.0f, expected.data(), n);

        FilterStage stage;
        stage.init(1, 48000.0);
        // Set before preProcessEnvelope, which works the key-tracking term out from it.
        stage.keyCentre = c.keyCentre;
        FilterEnvelopeParameters e;
        e.amount = c.amount ? amount.data() : nullptr;
        e.keyTracking = c.tracking ? tracking.data() : nullptr;
        std::vector<float> override = envelope;
        stage.preProcessEnvelope(notes.data(), nullptr, nullptr, nullptr, n, e, override.data());
        std::vector<float> buffer(n, 0.0f), cutoff(n, 40.0f);
        FilterStageParameters p;
        p.cutoff = cutoff.data();
        p.writeBack = true;
        stage.process(buffer.data(), n, 0, p);
        EXPECT_EQ(std::memcmp(cutoff.data(), expected.data(), n * sizeof(float)), 0);
    }
}
