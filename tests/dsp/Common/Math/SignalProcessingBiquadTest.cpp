/*
 * Runs the biquad filter over short and long buffers and checks both its output and the history it
 * leaves behind. Tests make states with makeState, pass them to SP::biquad, and read the stored
 * samples through history. Expected values come from hand-worked impulse responses, a
 * double-precision recursion, or another run with different block sizes or buffers. A state
 * carries samples from call to call, so runs that are compared start from separate new states or
 * from a cleared one.
 */
#include "Math/SignalProcessing.h"

#include "Math/Accelerate/AccelerateBiquadState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace SP = SignalProcessing;

namespace
{
// A state from biquad_createState has to go back through biquad_destroyState, so StatePtr carries
// this deleter instead of the plain delete that unique_ptr would use.
struct StateDeleter
{
    void operator()(BiquadState* s) const { SP::biquad_destroyState(s); }
};
using StatePtr = std::unique_ptr<BiquadState, StateDeleter>;

StatePtr makeState()
{
    return StatePtr(SP::biquad_createState());
}

// The input and output arrays are reached through the concrete type, hence the cast from the base
// pointer. The returned reference points into the state itself: it shows later changes and must
// not outlive the StatePtr.
AccelerateBiquadState& history(const StatePtr& state)
{
    auto* concrete = dynamic_cast<AccelerateBiquadState*>(state.get());
    EXPECT_NE(concrete, nullptr);
    return *concrete;
}

// Low-pass at 1 kHz, Q 0.707, 44.1 kHz, normalised to a0 = 1: b0, b1, b2, a1, a2.
std::vector<float> lowPass()
{
    // With these numbers alpha is about 0.1004 and a0 about 1.1004, giving a1 near -1.7991 and a2
    // near 0.8175. The three b values sum to 1 + a1 + a2, so the gain at zero frequency is one.
    const double w = 2.0 * M_PI * 1000.0 / 44100.0, alpha = std::sin(w) / (2.0 * 0.707), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {static_cast<float>((1.0 - c) / 2.0 / a0), static_cast<float>((1.0 - c) / a0),
            static_cast<float>((1.0 - c) / 2.0 / a0), static_cast<float>(-2.0 * c / a0),
            static_cast<float>((1.0 - alpha) / a0)};
}

std::vector<float> noise(size_t n, unsigned seed)
{
    // A fixed seed gives the same samples on each run of a build, so a failure at some index can
    // be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = uniform(random);
    return v;
}

// The same section in double precision over the float coefficients.
std::vector<double> referenceFilter(const std::vector<float>& in, const std::vector<float>& k)
{
    std::vector<double> out(in.size());
    // Zero history matches what NewStateIsZeroed demands of a new state; without that the first
    // two outputs would already differ.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double y = k[0] * static_cast<double>(in[i]) + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
        // The older slot takes its value before the newer one is overwritten. Swapping these lines
        // would put the current input into both x1 and x2.
        x2 = x1;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    return out;
}
}  // namespace

TEST(Biquad, NewStateIsZeroed)
{
    const auto state = makeState();
    for (const float v : history(state).input) ASSERT_EQ(v, 0.0f);
    for (const float v : history(state).output) ASSERT_EQ(v, 0.0f);
    SP::biquad_destroyState(nullptr);  // ignored
}

TEST(Biquad, CoefficientOrderAndSigns)
{
    // Worked by hand for a1 = -0.5: the outputs are 1, then 0 - (-0.5 * 1) = 0.5, then 0.25,
    // halving on. For a2 = 0.5 the third output is -(0.5 * 1) = -0.5 and the fifth -(0.5 * -0.5) =
    // 0.25.
    struct Case
    {
        const char* name;
        std::vector<float> coefficients, expected;
    };
    // Impulse responses: b0, b1, b2 feed the input forward; a1, a2 are subtracted.
    const std::vector<Case> cases{
        {"b0 scales", {0.5f, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}},
        {"b1 delays one", {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {"b2 delays two", {0, 0, 2, 0, 0}, {0, 0, 2, 0, 0}},
        {"a1 subtracted", {1, 0, 0, -0.5f, 0}, {1, 0.5f, 0.25f, 0.125f, 0.0625f}},
        {"a2 subtracted", {1, 0, 0, 0, 0.5f}, {1, 0, -0.5f, 0, 0.25f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto state = makeState();
        std::vector<float> in{1, 0, 0, 0, 0}, out(5);
        SP::biquad(in.data(), c.coefficients.data(), out.data(), 5, state.get());
        // Exact comparison works because these coefficients and products are powers of two or
        // zero, which floats hold without rounding.
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Biquad, MatchesDoublePrecisionReference)
{
    const auto k = lowPass();
    const auto in = noise(4096, 1);
    const auto want = referenceFilter(in, k);
    const auto state = makeState();
    std::vector<float> out(4096);
    SP::biquad(in.data(), k.data(), out.data(), 4096, state.get());
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], want[i], 1e-5) << i;
}

TEST(Biquad, SplitCallsContinueSeamlessly)
{
    const auto k = lowPass();
    const auto in = noise(6000, 2);
    const auto whole = makeState();
    std::vector<float> expected(64);
    SP::biquad(in.data(), k.data(), expected.data(), 64, whole.get());

    // The uneven splits stress the carried history: after a first call of 1 sample it must pair
    // that sample with an older zero, and 63 leaves a single sample that depends wholly on carried
    // values.
    for (const unsigned long first : {32ul, 1ul, 7ul, 63ul})
    {
        SCOPED_TRACE(first);
        const auto split = makeState();
        std::vector<float> out(64);
        SP::biquad(in.data(), k.data(), out.data(), first, split.get());
        // The second call must use the same state and start both pointers at the split, or the
        // samples before it would be lost to the recursion.
        SP::biquad(in.data() + first, k.data(), out.data() + first, 64 - first, split.get());
        EXPECT_EQ(out, expected);
    }

    // A run longer than one engine block gives the same result as the same run in pieces.
    const auto longRun = makeState();
    std::vector<float> out(6000);
    SP::biquad(in.data(), k.data(), out.data(), 6000, longRun.get());
    const auto pieces = makeState();
    std::vector<float> byBlocks(6000);
    SP::biquad(in.data(), k.data(), byBlocks.data(), 4096, pieces.get());
    SP::biquad(in.data() + 4096, k.data(), byBlocks.data() + 4096, 6000 - 4096, pieces.get());
    EXPECT_EQ(out, byBlocks);
    // Two equal runs could still share one error, so the long run is also held against the
    // reference.
    const auto want = referenceFilter(in, k);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], want[i], 1e-5) << i;
}

TEST(Biquad, InPlaceMatchesSeparateOutput)
{
    const auto k = lowPass();
    const auto in = noise(1000, 3);
    const auto a = makeState(), b = makeState();
    std::vector<float> out(in.size()), inPlace = in;
    SP::biquad(in.data(), k.data(), out.data(), in.size(), a.get());
    // Writing over the input is correct only if the filter keeps the original samples it still
    // needs: the next two outputs use in[i] after its slot holds out[i].
    SP::biquad(inPlace.data(), k.data(), inPlace.data(), inPlace.size(), b.get());
    EXPECT_EQ(inPlace, out);
}

TEST(Biquad, StateCarriesTheLastTwoSamples)
{
    const std::vector<float> k{0.25f, 0.5f, 0.25f, -0.2f, 0.1f};
    const std::vector<float> in{1.0f, -2.0f, 3.0f, 0.5f, -1.5f};
    const auto state = makeState();
    std::vector<float> out(in.size());
    SP::biquad(in.data(), k.data(), out.data(), in.size(), state.get());
    const auto& h = history(state);
    // Slot 0 is the older sample and slot 1 the newest, so five inputs leave in[3] = 0.5 and in[4]
    // = -1.5.
    EXPECT_EQ(h.input[0], 0.5f);
    EXPECT_EQ(h.input[1], -1.5f);
    EXPECT_EQ(h.output[0], out[3]);
    EXPECT_EQ(h.output[1], out[4]);

    state->clear();
    // The carried samples are gone.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(h.input[i], 0.0f);
        EXPECT_EQ(h.output[i], 0.0f);
    }
    std::vector<float> again(in.size());
    const auto fresh = makeState();
    SP::biquad(in.data(), k.data(), again.data(), in.size(), state.get());
    SP::biquad(in.data(), k.data(), out.data(), in.size(), fresh.get());
    EXPECT_EQ(again, out);  // a cleared state behaves like a new one
}

TEST(Biquad, ClearBadStateValueKeepsOnlySaneValues)
{
    const float qnan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        bool kept;
    };
    // The kept magnitudes run from about 1e-15 to 1e15, bracketed by adjacent floats at both ends.
    // The float nearest 1e15 is 999999986991104, just below it, so it stays; the next float up is
    // dropped. Zero is listed as not kept, since either way it reads back as zero.
    const std::vector<Case> cases{
        {0.5f, true},   {-0.5f, true},  {1.5e-15f, true}, {-9e14f, true}, {1e-20f, false},
        {2e15f, false}, {-2e15f, false}, {qnan, false},   {inf, false},   {-inf, false},
        {0.0f, false},  {std::numeric_limits<float>::denorm_min(), false},
        // The float neighbours of the limits, compared in double precision.
        {999999986991104.0f, true},     {1000000054099968.0f, false},
        {1e-15f, true} /* 1.0000000036e-15 */, {std::nextafter(1e-15f, 0.0f), false},
    };
    for (const auto& c : cases)
    {
        for (int slot = 0; slot < 4; ++slot)
        {
            SCOPED_TRACE(std::to_string(c.value) + " slot " + std::to_string(slot));
            const auto state = makeState();
            // Both h and target below are references into the state, so writing to them plants the
            // value that clearBadStateValue will inspect.
            auto& h = history(state);
            h.input[0] = 0.25f;
            h.input[1] = -0.25f;
            h.output[0] = 0.75f;
            h.output[1] = -0.75f;
            // Slots 0 and 1 are the inputs, 2 and 3 the outputs; slot 3 therefore maps to
            // output[1].
            float& target = slot < 2 ? h.input[static_cast<size_t>(slot)] : h.output[static_cast<size_t>(slot - 2)];
            target = c.value;
            state->clearBadStateValue();
            if (c.kept)
                EXPECT_EQ(target, c.value);
            else
                EXPECT_EQ(target, 0.0f);
            // The other carried values are untouched.
            EXPECT_EQ(slot == 0 ? 0.25f : h.input[0], 0.25f);
            // For the slot under test the ternary supplies the original number, so that check
            // passes trivially and the other three do the work.
            EXPECT_EQ(slot == 1 ? -0.25f : h.input[1], -0.25f);
            EXPECT_EQ(slot == 2 ? 0.75f : h.output[0], 0.75f);
            EXPECT_EQ(slot == 3 ? -0.75f : h.output[1], -0.75f);
        }
    }
}

TEST(Biquad, RecoversFromANaNInputAfterClearingBadValues)
{
    const auto k = lowPass();
    const auto state = makeState();
    std::vector<float> block(64, 0.0f);
    // Placed second to last, the NaN stays in the input history and also spoils outputs 62 and 63,
    // so three of the four carried values are NaN.
    block[62] = std::numeric_limits<float>::quiet_NaN();
    SP::biquad(block.data(), k.data(), block.data(), 64, state.get());
    state->clearBadStateValue();
    std::vector<float> next(64, 0.0f);
    SP::biquad(next.data(), k.data(), next.data(), 64, state.get());
    // Had a NaN stayed in the output history, the feedback would have passed it on to the outputs
    // that follow. With zero history and zero input the result is exactly zero.
    for (const float v : next) ASSERT_EQ(v, 0.0f);
}
