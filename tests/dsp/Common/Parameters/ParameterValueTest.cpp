/*
 * Follows a parameter value from the setter to the blocks of samples the engine reads. setValue
 * stores a target, prepare takes up a pending one and starts a ramp of the given length, and
 * checkoutValue hands out the next frames from a buffer that the ramper owns. The ramper is tested
 * first on its own through startRamp and getAndStep, then through ParameterValue, which may also
 * exist without one. The last test runs the setter and the block calls on two threads at once.
 */
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "Parameters/ParameterValue.h"

namespace
{
// Clears the flag first, because getAndStep leaves it untouched when it rewrites nothing and an
// old true would linger. The frames are copied out since later calls may overwrite the same
// buffer.
std::vector<float> step(ParameterRamper& r, unsigned long n, bool& changed)
{
    changed = false;
    const float* b = r.getAndStep(n, changed);
    return std::vector<float>(b, b + n);
}

// The buffer already matches the value 0, yet filled starts false.
TEST(ParameterRamper, StartsSteadyAtZeroWithZeroedBuffer)
{
    ParameterRamper r;
    EXPECT_EQ(r.target.load(), 0.0f);
    EXPECT_EQ(r.endValue, 0.0f);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_FALSE(r.filled);
    EXPECT_EQ(r.capacity, 4096u);
    for (unsigned long i = 0; i < r.capacity; ++i)
        ASSERT_EQ(r.buffer[i], 0.0f);
}

TEST(ParameterRamper, RampSequenceThenSteadyBlocks)
{
    ParameterRamper r;
    r.startRamp(1.0f, 4, false);
    bool changed = false;

    // The first frame still carries the old value, and each later one adds 1 / 4. The end value
    // therefore appears at frame 4, the second entry of the next block.
    EXPECT_EQ(step(r, 3, changed), (std::vector<float>{0.0f, 0.25f, 0.5f}));
    EXPECT_TRUE(changed);
    EXPECT_EQ(step(r, 3, changed), (std::vector<float>{0.75f, 1.0f, 1.0f}));
    EXPECT_TRUE(changed);
    // The ramp ended inside the previous block, but this first fully steady block still reports a
    // change because it fills the buffer.
    EXPECT_EQ(step(r, 3, changed), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(changed);

    // Same length again: nothing rewritten, flag untouched.
    r.buffer[0] = -7.0f; // would be overwritten by a fill
    step(r, 3, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(r.buffer[0], -7.0f);

    // The first steady block filled the whole buffer: any other length is served as it stands.
    EXPECT_TRUE(r.isSettled());
    // Takes the marker out again, since the pass with n = 1 below reads exactly this entry.
    r.buffer[0] = 1.0f;
    for (unsigned long n : {2ul, 4096ul, 1ul})
    {
        changed = false;
        const float* b = r.getAndStep(n, changed);
        EXPECT_FALSE(changed) << n;
        EXPECT_EQ(b[n - 1], 1.0f) << n;
    }

    // A new ramp unsettles it until the block after its end.
    r.startRamp(0.0f, 2, false);
    EXPECT_FALSE(r.isSettled());
    EXPECT_EQ(step(r, 3, changed), (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_FALSE(r.isSettled());
    EXPECT_EQ(step(r, 5, changed), (std::vector<float>(5, 0.0f)));
    EXPECT_TRUE(r.isSettled());
    // The block asked for 5 frames only; the last entry shows that the fill reached the whole
    // capacity.
    EXPECT_EQ(r.buffer[4095], 0.0f);
}

TEST(ParameterRamper, ZeroLengthJumpsAndRoundsTheTarget)
{
    ParameterRamper r;
    r.startRamp(0.4f, 0, true);
    EXPECT_EQ(r.target.load(), 0.0f);
    EXPECT_EQ(r.endValue, 0.0f);
    EXPECT_EQ(r.remaining, 0u);

    // The target is rounded before the ramp is laid out, but the frames between are not: 2.5
    // becomes 3, the step is 3 / 8, and the eighth frame stands at 2.625. The end value comes one
    // frame later.
    r.startRamp(2.5f, 8, true);
    EXPECT_EQ(r.endValue, 3.0f);
    EXPECT_EQ(r.remaining, 8u);
    bool changed = false;
    const std::vector<float> values = step(r, 8, changed);
    EXPECT_FLOAT_EQ(values.front(), 0.0f);
    EXPECT_FLOAT_EQ(values.back(), 3.0f - 3.0f / 8.0f);
    EXPECT_EQ(step(r, 1, changed)[0], 3.0f);
}

TEST(ParameterRamper, RetargetMidRampStartsFromTheValueReached)
{
    ParameterRamper r;
    r.startRamp(1.0f, 4, false);
    bool changed = false;
    step(r, 2, changed); // 0, 0.25; now stands at 0.5
    // The remaining distance of 0.5 is spread over the full new length, so each frame falls by
    // 0.125.
    r.startRamp(0.0f, 4, false);
    EXPECT_EQ(step(r, 4, changed), (std::vector<float>{0.5f, 0.375f, 0.25f, 0.125f}));
    EXPECT_EQ(step(r, 2, changed), (std::vector<float>{0.0f, 0.0f}));
}

TEST(ParameterRamper, RampEndingInsideABlockHoldsTheEndValueExactly)
{
    // 0.1 steps do not add up exactly in float; the tail must still be exactly the end value.
    ParameterRamper r;
    r.startRamp(0.7f, 7, false);
    bool changed = false;
    step(r, 5, changed);
    // Five of the seven ramp frames are used up, so this block starts with the last two, about 0.5
    // and 0.6, and holds the end value from its third entry.
    const std::vector<float> tail = step(r, 5, changed);
    EXPECT_LE(tail[0], 0.7f);
    EXPECT_LE(tail[1], 0.7f);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(tail[i], 0.7f) << "frame " << i;
    EXPECT_EQ(r.remaining, 0u);
}

TEST(ParameterRamper, FallingRampNeverUndershoots)
{
    ParameterRamper r;
    // A ramp of length zero jumps, which puts the starting point at 1.0. The next ramp then falls
    // 1.3 over 13 frames, and index 13 is the first to hold the end.
    r.startRamp(1.0f, 0, false);
    r.startRamp(-0.3f, 13, false);
    bool changed = false;
    const std::vector<float> values = step(r, 16, changed);
    for (unsigned long i = 0; i < values.size(); ++i)
    {
        EXPECT_GE(values[i], -0.3f) << i;
        EXPECT_LE(values[i], 1.0f) << i;
        if (i > 0)
        {
            EXPECT_LE(values[i], values[i - 1]) << i;
        }
    }
    EXPECT_EQ(values[13], -0.3f);
    EXPECT_EQ(values[15], -0.3f);
}

TEST(ParameterRamper, SteppingDoesNotAllocate)
{
    ParameterRamper r;
    r.setTarget(0.5f);
    bool changed = false;
    // The three blocks pass through different paths: 64 frames within the ramp, a block in which
    // the ramp of 100 ends after 36 frames, and the first steady block, which fills the buffer.
    EXPECT_NO_ALLOC({
        r.prepare(100);
        r.getAndStep(64, changed);
        r.getAndStep(64, changed);
        r.getAndStep(64, changed);
    });
}

TEST(ParameterValue, RampedValueTakesTargetsAtPrepare)
{
    ParameterValue v(true, false);
    ASSERT_NE(v.ramper, nullptr);
    // getDSPValue reports the new target at once, while the frames handed out stay where they were
    // until prepare runs.
    v.setValue(1.0f, 0);
    EXPECT_EQ(v.getDSPValue(), 1.0f);

    // Nothing moves before prepare.
    bool changed = false;
    const float* b = v.checkoutValue(4, &changed);
    EXPECT_EQ(b[3], 0.0f);

    v.prepare(4);
    changed = false;
    b = v.checkoutValue(4, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));

    // prepare without a new target leaves the running state alone.
    v.prepare(4);
    b = v.checkoutValue(2, &changed);
    // Four frames were used up by the previous checkout, so this one begins at the end value. A
    // restarted ramp would show up here as a change in the running state.
    EXPECT_EQ(b[0], 1.0f);
}

TEST(ParameterValue, TwoTargetsBeforeOnePrepareStartOneRampToTheSecond)
{
    ParameterValue v(true, false);
    v.setValue(4.0f, 0);
    v.setValue(2.0f, 0);
    v.prepare(2);
    EXPECT_EQ(v.ramper->endValue, 2.0f);
    EXPECT_EQ(v.ramper->remaining, 2u);
    bool changed = false;
    const float* b = v.checkoutValue(3, &changed);
    EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{0.0f, 1.0f, 2.0f}));

    // The counter was consumed: the next prepare starts nothing.
    v.prepare(2);
    // The checkout of three frames has finished the ramp of two. Had prepare taken the same target
    // again, this would read 2.
    EXPECT_EQ(v.ramper->remaining, 0u);
}

TEST(ParameterValue, RoundingValueRoundsTargetsHalfAwayFromZero)
{
    ParameterValue v(true, true);
    v.setValue(-2.5f, 0);
    // The rounded target is visible without a prepare, so rounding does not wait for the ramp to
    // start.
    EXPECT_EQ(v.getDSPValue(), -3.0f);
    v.setValue(1.49f, 0);
    EXPECT_EQ(v.getDSPValue(), 1.0f);
}

TEST(ParameterValue, InitJumpsToTheTargetWithoutRamp)
{
    ParameterValue v(true, false);
    v.setValue(0.8f, 0);
    v.init();
    // Without the jump in init, this call would begin a ramp of 100 frames and the first frame
    // would be 0 instead of 0.8.
    v.prepare(100);
    bool changed = false;
    const float* b = v.checkoutValue(3, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{0.8f, 0.8f, 0.8f}));
}

TEST(ParameterValue, SteppedValueHasNoRamperAndNoBuffer)
{
    ParameterValue v(false, true);
    EXPECT_EQ(v.ramper, nullptr);
    v.setValue(3.7f, 0);
    EXPECT_EQ(v.getDSPValue(), 3.7f); // stored as given; the kernel clamps and rounds
    bool changed = false;
    // A value without a ramper has no frames to give, so callers must be ready for null and read
    // getDSPValue instead.
    EXPECT_EQ(v.checkoutValue(8, &changed), nullptr);
    EXPECT_FALSE(changed);
    v.prepare(8);
    v.init();
    v.reset();
    EXPECT_EQ(v.getDSPValue(), 3.7f);
}

// Both kinds are covered, with and without a ramper. A NaN is dropped and the last number stored
// stays in force.
TEST(ParameterValue, NaNIsNeverStored)
{
    ParameterValue ramped(true, false);
    ramped.setValue(0.25f, 0);
    ramped.setValue(std::nanf(""), 0);
    EXPECT_EQ(ramped.getDSPValue(), 0.25f);

    ParameterValue plain(false, false);
    plain.setValue(2.0f, 0);
    plain.setValue(std::nanf(""), 0);
    EXPECT_EQ(plain.getDSPValue(), 2.0f);
}

TEST(ParameterValue, ResetKeepsAPendingTarget)
{
    ParameterValue v(true, false);
    v.setValue(0.5f, 0);
    v.reset();
    // A change counter of 0 does not mean that nothing is pending: the prepare below still takes
    // up 0.5, and with length 0 it jumps there.
    EXPECT_EQ(v.ramper->changeCounter.load(), 0);
    v.prepare(0);
    bool changed = false;
    EXPECT_EQ(v.checkoutValue(1, &changed)[0], 0.5f);

    // With nothing pending, reset leaves nothing to take.
    v.reset();
    EXPECT_EQ(v.ramper->lastSeenCounter, 0);
    // Writes a marker directly into the ramper. A prepare that took up a target would replace it
    // with 0.5.
    v.ramper->endValue = 0.1f;
    v.prepare(0);
    EXPECT_EQ(v.ramper->endValue, 0.1f);
}

// A writer thread hammers the target while the audio thread prepares and steps blocks. Every
// change must eventually reach the engine: once the writer stops, the ramp ends at the last value
// written, whatever interleaving happened.
TEST(ParameterValue, ConcurrentTargetsAreNeverLost)
{
    for (int round = 0; round < 20; ++round)
    {
        ParameterValue v(true, false);
        std::atomic<bool> done{false};
        const int writes = 20000;
        // The final value differs from round to round, and whole numbers of this size are exact in
        // a float, so the checks below can demand equality.
        const float last = static_cast<float>(writes + round);

        std::thread writer([&] {
            for (int i = 1; i <= writes; ++i)
                v.setValue(i == writes ? last : static_cast<float>(i), 0);
            // Pairs with the acquire load in the loop: once the reader sees true, the writes made
            // before it are visible too.
            done.store(true, std::memory_order_release);
        });

        bool changed = false;
        while (!done.load(std::memory_order_acquire))
        {
            // The ramp is longer than the block, 7 frames against 5, so new targets also arrive in
            // the middle of a ramp.
            v.prepare(7);
            v.checkoutValue(5, &changed);
        }
        writer.join();

        // The audio thread keeps running blocks; the ramp must settle at the host's value.
        for (int block = 0; block < 4; ++block)
        {
            // The first pass takes up whatever is still pending. Four blocks make 20 frames, well
            // past a ramp of 7.
            v.prepare(7);
            v.checkoutValue(5, &changed);
        }
        const float* b = v.checkoutValue(5, &changed);
        ASSERT_EQ(b[4], last) << "round " << round;
        ASSERT_EQ(v.getDSPValue(), last);
    }
}
} // namespace
