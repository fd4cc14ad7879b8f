/*
 * Compares the two oscillator groups with their members played one at a time. Reference runs a
 * fresh phasor once and feeds its phases to single oscillators, and the tests mix those signals
 * with their own gains or weights to get the expected output. Other tests run two groups side by
 * side through the same calls and ask for equal bits. Groups are initialised before they play, and
 * their phase then carries from call to call, so the order of process and advance calls matters.
 * The parameter structs hold raw pointers into vectors owned by the test.
 */
#include "ProcessBlock/Oscillators/MultitimbralOscillator.h"
#include "ProcessBlock/Oscillators/OscillatorBank.h"
#include "ProcessBlock/Oscillators/Phasor.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace VarnikDSP;

namespace
{
constexpr double kRate = 48000.0;
constexpr std::size_t kN = 512;

// The order ties each member to its entry in the gains array. The square carries the phase curver
// so that shape acts as its pulse width, with 0.5 giving equal halves.
const std::vector<OscType> bankMembers = { { Oscillator::triangle, Oscillator::none },
                                           { Oscillator::saw, Oscillator::none },
                                           { Oscillator::square, Oscillator::phaseCurver },
                                           { Oscillator::noise, Oscillator::none } };
// The order is the morph axis: with three steps between four members, the cosine is pure at 0, the
// triangle at 1/3, the saw at 2/3 and the square at 1. Reordering the list would break the weight
// tables below.
const std::vector<OscType> morphMembers = { { Oscillator::cosine, Oscillator::none },
                                            { Oscillator::triangle, Oscillator::none },
                                            { Oscillator::saw, Oscillator::none },
                                            { Oscillator::square, Oscillator::phaseCurver } };

// What one member plays on its own from the same phases: a fresh phasor and a fresh oscillator.
struct Reference
{
    // Written once by the constructor and copied by member(), so one Reference can serve several
    // members and several test cases.
    std::vector<float> phase;
    std::vector<float> frequency;

    // The phasor is driven by a buffer with one frequency per sample, as the groups are in these
    // tests, so both add up the same phase steps from the same start.
    explicit Reference(float hz, std::size_t n = kN) : phase(n), frequency(n, hz)
    {
        Phasor phasor;
        phasor.init(1, kRate);
        PhasorParameters p;
        p.frequencyBuffer = frequency.data();
        p.useFrequencyBuffer = true;
        phasor.process(phase.data(), n, 0, p);
    }

    // Processing is in place: out enters as the phases and leaves as the waveform. The frequency
    // is still passed on because a band-limited member chooses its table from it, although the
    // phase no longer depends on it.
    std::vector<float> member(OscType type, bool bandLimited, float width = 0.5f) const
    {
        Oscillator oscillator(type.waveform, type.timeShapeMode, bandLimited);
        oscillator.init(1, kRate);
        std::vector<float> out = phase;
        OscillatorParameters p;
        // The parameter wants a plain float pointer, while this method is const and sees its
        // vector as const.
        p.frequencyBuffer = const_cast<float*>(frequency.data());
        p.useFrequencyBuffer = true;
        p.shape = width;
        p.phaseIsInput = true;
        oscillator.process(out.data(), out.size(), 0, p);
        return out;
    }
};

// Keeps a pointer to the caller's storage, so the vector must outlive the parameters and must not
// be resized while they are in use.
OscillatorParameters frequencyOf(std::vector<float>& frequency)
{
    OscillatorParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.shape = 0.5f;
    return p;
}
} // namespace

TEST(OscillatorBank, SumsItsMembersAtUnityWithoutGains)
{
    OscillatorBank bank(bankMembers);
    bank.init(1, kRate);
    Reference reference(220.0f);
    std::vector<float> frequency = reference.frequency, out(kN);
    OscillatorBankParameters p;
    p.oscillator = frequencyOf(frequency);
    // No gains are set in the parameters, so the members must simply add up, each at a factor of
    // 1.
    bank.process(out.data(), kN, 0, p);

    std::vector<float> expected(kN, 0.0f);
    for (const OscType& member : bankMembers)
    {
        const std::vector<float> one = reference.member(member, true);
        for (std::size_t i = 0; i < kN; ++i)
            expected[i] += one[i];
    }
    for (std::size_t i = 0; i < kN; ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-5) << i;
}

TEST(OscillatorBank, EachMemberHasItsOwnGain)
{
    Reference reference(220.0f);
    struct Case
    {
        float gains[4];
        bool nullEntry[4];
    };
    // In the last row the second entry says -40 dB but is passed as null, so it must play at
    // factor 1 and the -40 must have no effect.
    const Case cases[] = {
        { { -90.0f, -90.0f, -90.0f, -90.0f }, { false, false, false, false } },
        { { -6.0f, 0.0f, -12.0f, -90.0f }, { false, false, false, false } },
        { { -6.0f, -40.0f, 0.0f, 0.0f }, { false, true, false, true } }, // null entries stay at 0 dB
    };
    for (const Case& c : cases)
    {
        // A new bank for each row starts again from phase zero and the start of the noise, as the
        // reference members do.
        OscillatorBank bank(bankMembers);
        bank.init(1, kRate);
        std::vector<float> frequency = reference.frequency, out(kN);
        std::vector<std::vector<float>> gainBuffers;
        float* gains[4];
        for (int k = 0; k < 4; ++k)
        {
            // Growing the outer vector moves the inner ones, and a moved std::vector keeps its
            // storage, so the pointers taken in earlier rounds stay valid.
            gainBuffers.emplace_back(kN, c.gains[k]);
            gains[k] = c.nullEntry[k] ? nullptr : gainBuffers.back().data();
        }
        OscillatorBankParameters p;
        p.oscillator = frequencyOf(frequency);
        p.gains = gains;
        bank.process(out.data(), kN, 0, p);

        std::vector<float> expected(kN, 0.0f);
        for (int k = 0; k < 4; ++k)
        {
            // Decibels to a linear factor: -6 dB gives 10^(-0.3), about 0.501, and -12 dB gives
            // about 0.251.
            const float factor = c.nullEntry[k] ? 1.0f : std::pow(10.0f, c.gains[k] / 20.0f);
            const std::vector<float> one = reference.member(bankMembers[static_cast<std::size_t>(k)], true);
            for (std::size_t i = 0; i < kN; ++i)
                expected[i] += one[i] * factor;
        }
        float peak = 0.0f;
        for (std::size_t i = 0; i < kN; ++i)
        {
            ASSERT_NEAR(out[i], expected[i], 1e-4) << i;
            peak = std::max(peak, std::abs(out[i]));
        }
        if (c.gains[0] == -90.0f)
        {
            // -90 dB is a factor of 10^(-4.5), about 3.16e-5. The bound allows one such factor,
            // rounded up, for each of the four members, which makes 1.28e-4.
            EXPECT_LT(peak, 4.0f * 3.2e-5f); // near silence
        }
    }
}

// Gains converted once (for several channels) sound exactly as the gains in dB, constant or moving.
TEST(OscillatorBank, ConvertedLevelsEqualTheGains)
{
    std::vector<float> frequency(kN, 220.0f);
    std::vector<std::vector<float>> gains = {std::vector<float>(kN, -6.0f), std::vector<float>(kN), std::vector<float>(kN, 0.0f),
                                             std::vector<float>(kN, -30.0f)};
    // A ramp from -40 dB to about -4.2 dB at sample 511, so that this member needs a factor per
    // sample and not a single value.
    for (std::size_t i = 0; i < kN; ++i)
        gains[1][i] = -40.0f + 0.07f * static_cast<float>(i);
    float* gainPointers[4] = {gains[0].data(), gains[1].data(), nullptr, gains[3].data()};
    std::vector<std::vector<float>> store(4, std::vector<float>(kN));
    LinearGain levels[4];
    // A moving gain has its factors written to store[k], which therefore has to live as long as
    // the levels. A constant gain comes back as one value without a buffer, and a null pointer as
    // the value 1.
    for (std::size_t k = 0; k < 4; ++k)
        levels[k] = Gain::factorsOf(gainPointers[k], kN, store[k].data());
    EXPECT_FALSE(levels[0].useBuffer);
    EXPECT_TRUE(levels[1].useBuffer);
    EXPECT_EQ(levels[2].value, 1.0f);

    OscillatorBank withGains(bankMembers);
    OscillatorBank withLevels(bankMembers);
    withGains.init(2, kRate);
    withLevels.init(2, kRate);
    OscillatorBankParameters p;
    p.oscillator = frequencyOf(frequency);
    p.gains = gainPointers;
    std::vector<float> a(kN), b(kN);
    // Returning to channel 0 after channel 1 checks that both banks also agree when a channel goes
    // on from its earlier phase.
    for (unsigned long channel : {0ul, 1ul, 0ul})
    {
        withGains.process(a.data(), kN, channel, p);
        OscillatorBankParameters q = p;
        // q keeps the gains of p as well, so this bank is given both forms at once and must still
        // match the one that has the gains alone.
        q.levels = levels;
        withLevels.process(b.data(), kN, channel, q);
        for (std::size_t i = 0; i < kN; ++i)
            ASSERT_EQ(a[i], b[i]) << channel << " " << i;
    }
}

TEST(OscillatorBank, ChannelsKeepTheirOwnPhase)
{
    OscillatorBank bank({ { Oscillator::saw, Oscillator::none } });
    // Seven channels give the indices 0 to 6, so channel 6 used below is the last one.
    bank.init(7, kRate);
    std::vector<float> frequency(kN, 300.0f), first(kN), other(kN);
    OscillatorBankParameters p;
    p.oscillator = frequencyOf(frequency);
    bank.process(first.data(), kN, 0, p);
    bank.process(other.data(), kN, 6, p); // a fresh channel starts where channel 0 started
    for (std::size_t i = 0; i < kN; ++i)
        ASSERT_EQ(first[i], other[i]) << i;
    bank.process(other.data(), kN, 0, p); // channel 0 went on
    // 512 samples at 300 Hz and 48 kHz are 3.2 cycles, so channel 0 resumes near phase 0.2 and its
    // first sample can't equal the one played at phase 0.
    EXPECT_NE(first[0], other[0]);
}

TEST(MultitimbralOscillator, MorphWeightsOfNeighbouringMembers)
{
    struct Case
    {
        float position;
        float weights[4]; // cosine, triangle, saw, square
    };
    // Four members: w = 3, member i is pure at position i / 3.
    const Case cases[] = {
        { 0.0f, { 1, 0, 0, 0 } },       { 1.0f / 3.0f, { 0, 1, 0, 0 } },  { 0.5f, { 0, 0.5f, 0.5f, 0 } },
        { 2.0f / 3.0f, { 0, 0, 1, 0 } }, { 1.0f, { 0, 0, 0, 1 } },        { 0.25f, { 0.25f, 0.75f, 0, 0 } },
        { -0.5f, { 1, 0, 0, 0 } },       { 1.5f, { 0, 0, 0, 1 } },
    };
    // The phases are the same in each row, so the members are rendered once and only the weights
    // change.
    Reference reference(220.0f);
    std::vector<std::vector<float>> members;
    for (const OscType& m : morphMembers)
        members.push_back(reference.member(m, true));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        MultitimbralOscillator morph(morphMembers, true);
        morph.init(1, kRate);
        std::vector<float> frequency = reference.frequency, position(kN, c.position), out(kN);
        MultitimbralOscillatorParameters p;
        p.oscillator = frequencyOf(frequency);
        p.positionBuffer = position.data();
        morph.process(out.data(), kN, 0, p);
        for (std::size_t i = 0; i < kN; ++i)
        {
            // The position times 3 falls between two neighbours, and its fraction is the share of
            // the upper one. For 0.25 that is 0.75, giving 0.25 cosine and 0.75 triangle.
            // Positions -0.5 and 1.5 are held at the ends and play the pure cosine and the pure
            // square.
            float expected = 0.0f;
            for (std::size_t k = 0; k < 4; ++k)
                expected += c.weights[k] * members[k][i];
            ASSERT_NEAR(out[i], expected, 2e-5) << i;
        }
    }
}

TEST(MultitimbralOscillator, PulseWidthFromTheLastStretchOfThePosition)
{
    // Up to 0.8 the member index is position / 0.8 x 3, so 1.6 / 3 lands on index 2, the saw.
    // Above 0.8 the width runs from 0.5 to 0.975 over the remaining 0.2: position 0.9 is halfway,
    // which gives 0.5 + 0.475 / 2 = 0.7375.
    struct Case
    {
        float position;
        std::size_t member;
        float pulseWidth;
    };
    // a = 4/5: the morph is stretched so that 0.8 already reaches the square; beyond, the width moves.
    const Case cases[] = {
        { 0.0f, 0, 0.5f },          { 0.8f / 3.0f, 1, 0.5f },  { 1.6f / 3.0f, 2, 0.5f }, { 0.8f, 3, 0.5f },
        { 0.9f, 3, 0.7375f },       { 1.0f, 3, 0.975f },
    };
    Reference reference(220.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        MultitimbralOscillator morph(morphMembers, true);
        morph.pulseWidthFromPosition = true;
        morph.init(1, kRate);
        std::vector<float> frequency = reference.frequency, position(kN, c.position), out(kN);
        MultitimbralOscillatorParameters p;
        p.oscillator = frequencyOf(frequency);
        p.positionBuffer = position.data();
        morph.process(out.data(), kN, 0, p);
        // Each row sits exactly on one member, so a single reference without any mixing is enough.
        // The width is handed to all of them but matters only for the square, the one member with
        // a curver.
        const std::vector<float> expected = reference.member(morphMembers[c.member], true, c.pulseWidth);
        for (std::size_t i = 0; i < kN; ++i)
            ASSERT_NEAR(out[i], expected[i], 2e-4) << i;
    }
}

TEST(MultitimbralOscillator, PositionMovingWithinOneCallRunsEveryMemberOnTheWay)
{
    Reference reference(150.0f);
    std::vector<std::vector<float>> members;
    for (const OscType& m : morphMembers)
        members.push_back(reference.member(m, false));
    MultitimbralOscillator morph(morphMembers, false);
    morph.init(1, kRate);
    std::vector<float> frequency = reference.frequency, position(kN), out(kN);
    // The position runs from 0.1 to just under 0.9, so position times 3 goes from 0.3 to about 2.7
    // and crosses all three stretches between neighbours within this one call.
    for (std::size_t i = 0; i < kN; ++i)
        position[i] = 0.1f + 0.8f * static_cast<float>(i) / kN; // cosine ... square
    MultitimbralOscillatorParameters p;
    p.oscillator = frequencyOf(frequency);
    p.positionBuffer = position.data();
    morph.process(out.data(), kN, 0, p);
    for (std::size_t i = 0; i < kN; ++i)
    {
        const float x = position[i] * 3.0f;
        float expected = 0.0f;
        for (std::size_t k = 0; k < 4; ++k)
        {
            // Each member's weight is a tent of height 1 around its own index. At x = 1.25 the
            // triangle gets 0.75, the saw 0.25 and the others 0, and the weights add up to 1.
            const float weight = std::max(0.0f, 1.0f - std::abs(x - static_cast<float>(k)));
            expected += weight * members[k][i];
        }
        ASSERT_NEAR(out[i], expected, 2e-5) << i;
    }
}

// Moving the phase on without the output leaves the channel exactly where processing would.
TEST(MultitimbralOscillator, AdvanceMovesThePhaseAsProcessDoes)
{
    std::vector<float> frequency(kN), position(kN, 0.6f);
    // The frequency rises by 1 Hz per sample, so advance has to add up the buffer sample by
    // sample. The first 300 steps sum to 74850 Hz, which at 48 kHz is about 1.56 cycles.
    for (std::size_t i = 0; i < kN; ++i)
        frequency[i] = 100.0f + static_cast<float>(i);
    MultitimbralOscillator processed(morphMembers, false);
    MultitimbralOscillator advanced(morphMembers, false);
    processed.init(3, kRate);
    advanced.init(3, kRate);
    MultitimbralOscillatorParameters p;
    p.oscillator = frequencyOf(frequency);
    p.positionBuffer = position.data();
    std::vector<float> a(kN), b(kN);
    processed.process(a.data(), 300, 2, p);
    advanced.advance(300, 2, p);
    // The first 300 samples in a were just a way to move the phase and are overwritten here. Both
    // oscillators now read the frequency buffer from its start, so equal output means equal phase.
    processed.process(a.data(), kN, 2, p);
    advanced.process(b.data(), kN, 2, p);
    for (std::size_t i = 0; i < kN; ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

TEST(MultitimbralOscillator, NonFinitePositionsSelectOnlyExistingMembers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Reference reference(220.0f, 8);
    MultitimbralOscillator morph(morphMembers, true);
    morph.pulseWidthFromPosition = true;
    morph.init(1, kRate);
    std::vector<float> frequency = reference.frequency, out(8);
    // A NaN comes first so that its output can be compared with the cosine's first sample. The
    // values of 1e30 are finite but far beyond any integer index, so a position has to be limited
    // before it is turned into one.
    std::vector<float> position = { nan, inf, -inf, nan, 0.5f, nan, 1e30f, -1e30f };
    MultitimbralOscillatorParameters p;
    p.oscillator = frequencyOf(frequency);
    p.positionBuffer = position.data();
    morph.process(out.data(), out.size(), 0, p);
    const std::vector<float> cosine = reference.member(morphMembers[0], true);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << i;
    EXPECT_NEAR(out[0], cosine[0], 1e-6); // NaN counts as position 0
}

TEST(OscillatorGroups, PropertyRandomSettingsGiveFiniteBoundedOutputWithoutAllocating)
{
    // The fixed seed repeats the same sequence of settings on each run, so a failing round number
    // can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    OscillatorBank bank(bankMembers);
    MultitimbralOscillator morph(morphMembers, true);
    MultitimbralOscillator fm(morphMembers, false);
    morph.pulseWidthFromPosition = true;
    fm.pulseWidthFromPosition = true;
    bank.init(7, kRate);
    morph.init(7, kRate);
    fm.init(7, kRate);
    // Sized for the longest call before the loop, so the buffers don't grow while process is being
    // watched for allocations.
    std::vector<float> out(4096), frequency(4096), position(4096), width(4096), modulation(4096);
    std::vector<std::vector<float>> gains(4, std::vector<float>(4096));
    float* gainPointers[4] = { gains[0].data(), gains[1].data(), gains[2].data(), gains[3].data() };
    // Phase modulation is given as one pointer per channel. Seven entries match the seven
    // channels, and all share one buffer because each round plays a single channel.
    float* modulationPointers[7];
    for (auto& pointer : modulationPointers)
        pointer = modulation.data();

    for (int round = 0; round < 400; ++round)
    {
        const std::size_t n = 1 + rng() % 4096;
        const unsigned long channel = rng() % 7;
        // 0 pins frequency and position to 0 and the gains to -90 dB. 1 pins them to 24 kHz, 1 and
        // 0 dB, with the width at 0.99. 2 pins the width alone, to 0.01, and 3 leaves everything
        // random.
        const int ends = static_cast<int>(rng() % 4);
        for (std::size_t i = 0; i < n; ++i)
        {
            // Multiplying two draws favours low frequencies while still reaching towards 20 kHz.
            frequency[i] = ends == 0 ? 0.0f : ends == 1 ? 24000.0f : 20000.0f * unit(rng) * unit(rng);
            position[i] = ends == 0 ? 0.0f : ends == 1 ? 1.0f : unit(rng);
            width[i] = ends == 2 ? 0.01f : ends == 1 ? 0.99f : unit(rng);
            modulation[i] = unit(rng) - 0.5f;
            for (auto& g : gains)
                g[i] = ends == 0 ? -90.0f : ends == 1 ? 0.0f : -90.0f * unit(rng);
        }
        OscillatorParameters o;
        o.frequencyBuffer = frequency.data();
        o.useFrequencyBuffer = true;
        o.shapeBuffer = width.data();
        o.useShapeBuffer = true;
        o.phaseModulation = rng() % 2 == 0 ? modulationPointers : nullptr;

        OscillatorBankParameters b;
        b.oscillator = o;
        b.gains = rng() % 3 == 0 ? nullptr : gainPointers;
        MultitimbralOscillatorParameters m;
        m.oscillator = o;
        m.positionBuffer = position.data();

        SCOPED_TRACE(::testing::Message() << "round " << round << " n " << n);
        ASSERT_NO_ALLOC(bank.process(out.data(), n, channel, b));
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::abs(out[i]) <= 6.0f) << "bank " << i << " " << out[i];
        ASSERT_NO_ALLOC(morph.process(out.data(), n, channel, m));
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::abs(out[i]) <= 2.0f) << "morph " << i << " " << out[i];
        ASSERT_NO_ALLOC(fm.process(out.data(), n, channel, m));
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::abs(out[i]) <= 5.0f) << "fm " << i << " " << out[i];
    }
}

// A position that holds still over a call takes the quick path, worked out once per position and
// kept from call to call; a moving one goes sample by sample. Two oscillators play the same calls,
// one with the position held, the other with only its last sample moved (to a position of the same
// pulse width, so the square's curver takes the same path): every other sample must be the same, bit
// for bit, however the positions and the stretch change between calls.
TEST(MultitimbralOscillator, HeldPositionGivesWhatAMovingOneGivesAtTheSameSamples)
{
    struct Call
    {
        float position;
        float moved; // the moving oscillator's last sample
        bool pulseWidthFromPosition;
        unsigned long n;
    };
    // Neighbouring rows matter as much as the rows themselves. Position 0.3 comes first with the
    // stretch on and then with it off, which moves it from index 1.125 to 0.9, so weights kept
    // from the previous call must not be reused just because the position is unchanged. Likewise
    // -0.0 is followed by 0.0, which compare as equal.
    const Call calls[] = {
        {0.0f, 0.62f, true, 8},   {0.0f, 0.05f, true, 8},   {0.9f, 0.9f, true, 8},   {0.95f, 1.5f, true, 8},
        {1.2f, 1.0f, true, 64},   {0.3f, 0.7f, true, 3},    {0.3f, 0.9f, false, 8},  {0.3f, 0.0f, false, 8},
        {0.3f, 0.79f, true, 8},   {1.0f, 2.0f, true, 17},   {0.5f, 0.25f, false, 8}, {-0.0f, 0.4f, true, 8},
        {0.0f, 0.2f, true, 8},    {0.81f, 0.81f, true, 8},  {0.7f, 0.1f, true, 256}, {0.7f, 0.45f, true, 8},
        {0.45f, 0.6f, true, 8},   {0.9f, 0.2f, false, 8},   {0.0f, 0.3f, true, 8},
    };
    std::vector<float> frequency(kN);
    for (std::size_t i = 0; i < kN; ++i)
        frequency[i] = 180.0f + 0.5f * static_cast<float>(i % 50);
    for (bool bandLimited : {true, false})
    {
        SCOPED_TRACE(bandLimited);
        // Both oscillators live through the whole list of calls, so the phase and whatever the
        // held one remembers are carried from row to row.
        MultitimbralOscillator held(morphMembers, bandLimited);
        MultitimbralOscillator moving(morphMembers, bandLimited);
        held.init(1, kRate);
        moving.init(1, kRate);
        std::vector<float> heldPosition(kN), movingPosition(kN), a(kN), b(kN);
        std::size_t step = 0;
        for (const Call& c : calls)
        {
            SCOPED_TRACE(step++);
            held.pulseWidthFromPosition = c.pulseWidthFromPosition;
            moving.pulseWidthFromPosition = c.pulseWidthFromPosition;
            std::fill(heldPosition.begin(), heldPosition.end(), c.position);
            // Copying the held positions also removes the sample that the previous row moved.
            movingPosition = heldPosition;
            movingPosition[c.n - 1] = c.moved;
            MultitimbralOscillatorParameters p;
            p.oscillator = frequencyOf(frequency);
            p.positionBuffer = heldPosition.data();
            held.process(a.data(), c.n, 0, p);
            p.positionBuffer = movingPosition.data();
            moving.process(b.data(), c.n, 0, p);
            // Leaves out the last sample, the one whose position differs. Adding 1 on the left
            // avoids subtracting from an unsigned length.
            for (std::size_t i = 0; i + 1 < c.n; ++i)
                ASSERT_EQ(a[i], b[i]) << i;
        }
    }
}
