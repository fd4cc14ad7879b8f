/*
 * Runs the trigger finder on short hand-made signals and on random ones, in its peak mode and in
 * its zero-crossing mode. Each call hands back a reference to the finder's list of indices, and
 * isIndexTriggered then answers for the latest call. Zero crossings also depend on the level the
 * previous call ended on, so tests that reuse a finder rely on the order of their calls, while the
 * tables build a new finder for each row.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "ProcessBlock/Analysis/TriggerFinder.h"

using Indices = std::vector<uint64_t>;

// In every row the expected indices are the positive samples equal to the signal's maximum, so
// ties are all listed: { 0, 1, 1, 0, 1 } gives 1, 2 and 4.
TEST(TriggerFinder, PeaksTable)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        Indices expected;
    } cases[] = {
        { "pulses at 3 and 40", [] { std::vector<float> s(64, 0.0f); s[3] = 1.0f; s[40] = 1.0f; return s; }(), { 3, 40 } },
        { "all zero", std::vector<float>(64, 0.0f), {} },
        { "all negative", std::vector<float>(16, -1.0f), {} },
        { "adjacent equal pulses", { 0, 1, 1, 0, 1 }, { 1, 2, 4 } },
        { "first and last", { 0.5f, 0, 0, 0.5f }, { 0, 3 } },
        // A larger later pulse hides the smaller one before it.
        { "smaller pulse before larger", { 0, 0.5f, 0, 1, 0 }, { 3 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriggerFinder finder(TriggerFinder::maximumIndex, true);
        const auto& found = finder.processTriggerIndices(c.signal.data(), c.signal.size());
        EXPECT_EQ(found, c.expected);
        for (auto index : c.expected)
            EXPECT_TRUE(finder.isIndexTriggered(index));
    }
}

TEST(TriggerFinder, UnipolarZeroCrossingsAcrossCalls)
{
    // One finder serves all four calls, because the level carried from one call to the next is
    // what is being tested.
    TriggerFinder finder(TriggerFinder::zeroCrossings, true);
    std::vector<float> gate(64, 0.0f);
    for (int i = 10; i < 64; ++i)
        gate[i] = 1.0f;
    EXPECT_EQ(finder.processTriggerIndices(gate.data(), 64), Indices({ 10 }));
    EXPECT_TRUE(finder.isIndexTriggered(10));
    EXPECT_FALSE(finder.isIndexTriggered(11));

    // Already high at the end of the previous call: nothing at sample 0.
    std::vector<float> high(32, 1.0f);
    EXPECT_TRUE(finder.processTriggerIndices(high.data(), 32).empty());

    // Ends low, then rises exactly at the first sample of the next call.
    std::vector<float> low(32, 0.0f);
    EXPECT_TRUE(finder.processTriggerIndices(low.data(), 32).empty());
    EXPECT_EQ(finder.processTriggerIndices(high.data(), 32), Indices({ 0 }));
}

TEST(TriggerFinder, ZeroCrossingTable)
{
    // A rise is a step from below the threshold to it or above: 0.5 for unipolar signals and 0 for
    // bipolar ones. The row starting at 1 shows that a new bipolar finder reports nothing for a
    // high first sample.
    struct Case
    {
        const char* name;
        bool unipolar;
        std::vector<float> signal;
        Indices expected;
    } cases[] = {
        { "bipolar square", false, { -1, -1, 1, 1, -1, 1, -1 }, { 2, 5 } },
        { "bipolar zero counts as positive", false, { -1, 0, -1, 0 }, { 1, 3 } },
        { "falling edges only", false, { 1, -1, -1, -1 }, {} },
        { "unipolar gate pulses", true, { 0, 1, 0, 1, 1, 0 }, { 1, 3 } },
        { "unipolar exactly half rises", true, { 0.2f, 0.5f, 0.2f }, { 1 } },
        { "unipolar below half never fires", true, { 0.0f, 0.4f, 0.0f, 0.49f }, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriggerFinder finder(TriggerFinder::zeroCrossings, c.unipolar);
        EXPECT_EQ(finder.processTriggerIndices(c.signal.data(), c.signal.size()), c.expected);
    }
}

TEST(TriggerFinder, NullSignalGivesEmptyList)
{
    TriggerFinder finder(TriggerFinder::maximumIndex, true);
    std::vector<float> s { 1.0f };
    // Puts a peak at index 0 first, so that a list or trigger flag left over from this call would
    // show after the null call.
    finder.processTriggerIndices(s.data(), 1);
    EXPECT_TRUE(finder.processTriggerIndices(nullptr, 64).empty());
    EXPECT_FALSE(finder.isIndexTriggered(0));
}

TEST(TriggerFinder, PropertyIndicesAscendingInRangeAndAllocationFree)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<unsigned long> length(1, 4096);
    TriggerFinder peaks(TriggerFinder::maximumIndex, true);
    TriggerFinder crossings(TriggerFinder::zeroCrossings, true);
    TriggerFinder bipolar(TriggerFinder::zeroCrossings, false);
    std::vector<float> signal(4096);
    for (int round = 0; round < 150; ++round)
    {
        // The longest length comes first and a single sample next, so the same finders must cope
        // with shrinking and growing calls without allocating.
        const unsigned long n = round == 0 ? 4096 : (round == 1 ? 1 : length(rng));
        const float density = unit(rng);
        for (unsigned long i = 0; i < n; ++i)
            signal[i] = round % 3 == 0 ? 2.0f * unit(rng) - 1.0f : (unit(rng) < density ? 1.0f : 0.0f);
        for (TriggerFinder* finder : { &peaks, &crossings, &bipolar })
        {
            // A pointer to the finder's own list is kept, since copying the vector inside the
            // guarded expression would itself allocate.
            const Indices* found = nullptr;
            EXPECT_NO_ALLOC(found = &finder->processTriggerIndices(signal.data(), n));
            for (size_t k = 0; k < found->size(); ++k)
            {
                ASSERT_LT((*found)[k], n);
                if (k > 0)
                {
                    // Strictly greater, so a repeated index fails as well as one out of order.
                    ASSERT_GT((*found)[k], (*found)[k - 1]);
                }
            }
        }
    }
}
