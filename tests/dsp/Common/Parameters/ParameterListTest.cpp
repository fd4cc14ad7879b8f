/*
 * Checks how a parameter list stores entries by index, keeps a second list of DSP parameters in
 * the order of adding, and hands ramp buffers to a ParameterBufferList. The hand-over tests repeat
 * one cycle: setValue on a parameter, then prepareParameters, then checkOutBuffers with the block
 * length, after which the buffer list holds the pointers to read. The ramp length in frames comes
 * from rampFrames, which these tests set before the first prepare. A sentinel pointer planted in a
 * buffer entry survives a check-out only if that entry was not delivered as changed.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "Parameters/ParameterBufferList.h"
#include "Parameters/ParameterList.h"

namespace
{
// The constructor passes the slot count on and the favourites are empty, so each entry a test
// finds comes from its own add calls.
class TestList : public ParameterList
{
public:
    explicit TestList(int count) : ParameterList(count) {}
    std::vector<unsigned long> getFavourites() override { return {}; }
};

TEST(ParameterList, DSPOrderIsTheAddOrder)
{
    TestList list(3);
    EXPECT_EQ(list.rampFrames, 0u);
    EXPECT_EQ(list.items.size(), 3u);
    // Index 2 goes in before index 0, so that position and index differ: dspParameters follows the
    // calls, while getDSPParameter looks up by index and gives null for slot 1, which is never
    // filled.
    list.add(2, "Two", 0, 1, 0, UnitPlain, {}, 1.0f);
    list.add(0, "Zero", 0, 1, 0, UnitPlain, {FlagStepped}, 1.0f);
    ASSERT_EQ(list.dspParameters.size(), 2u);
    EXPECT_EQ(list.dspParameters[0]->index, 2);
    EXPECT_EQ(list.dspParameters[1]->index, 0);
    EXPECT_EQ(list.getDSPParameter(1), nullptr);
    EXPECT_EQ(list.getDSPParameter(2)->name, "Two");
    EXPECT_EQ(list.getDSPParameter(0)->feedbackCount, 0);
}

TEST(ParameterList, InterfaceOnlyEntriesStayOutOfTheDSPList)
{
    TestList list(2);
    // The slot in items is taken, yet getDSPParameter gives null for it: callers cannot use that
    // null to conclude that an index is free.
    list.addUI(1, "Meter", 1);
    EXPECT_EQ(list.dspParameters.size(), 0u);
    EXPECT_EQ(list.getDSPParameter(1), nullptr);
    ASSERT_NE(list.items[1], nullptr);
    EXPECT_EQ(list.items[1]->feedbackCount, 1);
    EXPECT_NE(dynamic_cast<ParameterUI*>(list.items[1]), nullptr);
}

TEST(ParameterList, TemplateAddsCarryTheFeedbackCount)
{
    TestList list(1);
    // The default of 50 is given and kept in the template's own 0 to 100 range; the ratio of 0.01
    // is not applied to it.
    list.addTemplate(0, "T", ParameterTemplate(0, 100, UnitPercent, 0, 0.01f), 50.0f, 1);
    EXPECT_EQ(list.getDSPParameter(0)->feedbackCount, 1);
    EXPECT_EQ(list.getDSPParameter(0)->defaultValue, 50.0f);
}

TEST(ParameterList, LooksEntriesUpByName)
{
    TestList list(3);
    list.add(0, "Alpha", 0, 1, 0, UnitPlain, {}, 1.0f);
    list.addUI(1, "Meter", 1);
    // Both kinds of entry are found, as the same pointer that items holds. Case matters, and a
    // failed search gives null even though slot 2 was never filled.
    EXPECT_EQ(list.getParameter("Meter"), list.items[1]);
    EXPECT_EQ(list.getParameter("Alpha"), list.items[0]);
    EXPECT_EQ(list.getParameter("alpha"), nullptr);
    EXPECT_EQ(list.getParameter(""), nullptr);
}

TEST(ParameterList, IndicesBeyondTheSlotsThrow)
{
    TestList list(2);
    // Two slots make 0 and 1 the valid indices, so 2 is the first one past the end. A refused add
    // must leave dspParameters empty, or the DSP list would hold an entry that has no slot.
    EXPECT_THROW(list.add(2, "Late", 0, 1, 0, UnitPlain, {}, 1.0f), std::out_of_range);
    EXPECT_THROW(list.addUI(5, "Late", 1), std::out_of_range);
    EXPECT_THROW(list.getDSPParameter(2), std::out_of_range);
    EXPECT_THROW(list.getDSPParameter(-1), std::out_of_range);
    EXPECT_TRUE(list.dspParameters.empty());
}

TEST(ParameterListDeathTest, ColonInANameStopsTheProgram)
{
    // The threadsafe style runs the test program anew for the child process instead of only
    // forking it. The list is built inside the statement, so the abort happens in that child, and
    // its error output is matched against the text.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestList list(1);
            list.add(0, "Bad:Name", 0, 1, 0, UnitPlain, {}, 1.0f);
        },
        "must not contain ':'");
}

TEST(ParameterList, BaseDefaults)
{
    TestList list(1);
    EXPECT_TRUE(list.getUnrandomizable().empty());
    EXPECT_TRUE(list.displayModulations());
}

TEST(ParameterList, PrepareAndCheckOutHandRampsToTheBufferList)
{
    TestList list(3);
    list.add(0, "Ramped", 0, 1, 0, UnitPlain, {}, 1.0f);
    list.add(1, "Stepped", 0, 1, 0, UnitPlain, {FlagStepped}, 1.0f);
    list.add(2, "Steady", 0, 1, 0, UnitPlain, {}, 1.0f);
    // Ramp and block are both 4 frames long, so a change from 0 to 1 moves by 0.25 per frame and
    // fills exactly one block.
    list.rampFrames = 4;
    ParameterBufferList buffers;

    // First block: both ramped parameters fill; stepped ones deliver nothing.
    list.prepareParameters();
    list.checkOutBuffers(4, &buffers);
    EXPECT_TRUE(buffers.buffers[0]->changed);
    EXPECT_TRUE(buffers.buffers[2]->changed);
    EXPECT_EQ(buffers[1], nullptr);

    // The buffer list only takes a pointer from a changed delivery: a sentinel left in an entry
    // shows whether checkOutBuffers reported the block as changed.
    float sentinel[4096] = {};
    // Both entries get the sentinel anew in each cycle, because a changed delivery in the cycle
    // before has replaced it.
    auto checkOut = [&] {
        buffers.buffers[0]->data = sentinel;
        buffers.buffers[2]->data = sentinel;
        list.prepareParameters();
        list.checkOutBuffers(4, &buffers);
    };

    list.getDSPParameter(0)->setValue(1.0f, 0);
    checkOut(); // ramp runs: changed
    ASSERT_NE(buffers[0], sentinel);
    // The first frame still has the old value, so the block ends at 0.75 and the target 1 first
    // appears in the next block.
    EXPECT_EQ(std::vector<float>(buffers[0], buffers[0] + 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(buffers[2], sentinel); // steady and already filled: unchanged

    // This block must be reported although the ramp is over: the buffer still holds the rising
    // values until it is filled with 1.
    checkOut(); // first block after the ramp ends: filled, changed
    ASSERT_NE(buffers[0], sentinel);
    EXPECT_EQ(buffers[0][3], 1.0f);

    checkOut(); // steady: unchanged
    EXPECT_EQ(buffers[0], sentinel);
    EXPECT_EQ(buffers[2], sentinel);
}

TEST(ParameterList, SteadyBlocksDoNotAllocate)
{
    TestList list(10);
    for (unsigned long i = 0; i < 10; ++i)
        list.add(i, "P" + std::to_string(i), 0, 1, 0, UnitPlain, i % 2 ? std::vector<ParameterFlags>{FlagStepped}
                                                                     : std::vector<ParameterFlags>{},
                 1.0f);
    // With blocks of 64, a ramp of 100 frames ends at frame 36 of the second block. The five
    // blocks thus cover a running ramp, its end and the steady state.
    list.rampFrames = 100;
    ParameterBufferList buffers;
    list.getDSPParameter(4)->setValue(0.5f, 0);
    EXPECT_NO_ALLOC({
        for (int block = 0; block < 5; ++block)
        {
            list.prepareParameters();
            list.checkOutBuffers(64, &buffers);
        }
    });
    EXPECT_EQ(buffers[4][63], 0.5f);
}

// Three ramped parameters settle; then the host moves one between two render calls. The next
// call's buffer ramps from the old value from its first frame, the others stay as they were.
TEST(ParameterList, AChangeBetweenCallsReachesItsBufferAtTheNextCallsFirstFrame)
{
    // The 8-frame ramp spans several calls at length 1 and fits inside one call at 64 and 300.
    for (unsigned long length : {1ul, 64ul, 300ul})
    {
        SCOPED_TRACE(length);
        TestList list(3);
        for (unsigned long i = 0; i < 3; ++i)
            list.add(i, "P" + std::to_string(i), 0, 10, 0, UnitPlain, {}, 1.0f);
        list.rampFrames = 8;
        ParameterBufferList buffers;
        for (unsigned long i = 0; i < 3; ++i)
            list.getDSPParameter(static_cast<int>(i))->setValue(static_cast<float>(i + 1), 0);
        // Even at length 1 this gives 30 frames, enough for the 8-frame ramp and the fill after
        // it.
        for (int call = 0; call < 30; ++call)
        {
            list.prepareParameters();
            list.checkOutBuffers(length, &buffers);
        }
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_EQ(buffers[i][length - 1], static_cast<float>(i + 1));

        // Settled: a check-out leaves them alone (a changed delivery would replace the sentinel).
        float sentinel[4096] = {};
        buffers.buffers[0]->data = sentinel;
        list.prepareParameters();
        list.checkOutBuffers(length, &buffers);
        EXPECT_EQ(buffers[0], sentinel);
        // Put back by hand: a settled entry is not delivered again, so the checks below would
        // otherwise read the sentinel's zeros.
        buffers.buffers[0]->data = list.getDSPParameter(0)->value->ramper->buffer;

        list.getDSPParameter(1)->setValue(6.0f, 0); // from 2 to 6 over 8 frames
        std::vector<float> delivered;
        // Frames are copied out after each call because the next one may rewrite the buffer.
        // Twelve frames, 8 of ramp and 4 settled, take twelve calls at length 1 but one call at 64
        // or 300.
        while (delivered.size() < 12)
        {
            list.prepareParameters();
            list.checkOutBuffers(length, &buffers);
            delivered.insert(delivered.end(), buffers[1], buffers[1] + length);
        }
        const std::vector<float> expected = {2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 6.0f, 6.0f, 6.0f};
        EXPECT_EQ(std::vector<float>(delivered.begin(), delivered.begin() + 12), expected);
        EXPECT_EQ(buffers[0][length - 1], 1.0f);
        EXPECT_EQ(buffers[2][length - 1], 3.0f);

        // A longer call than any before still finds every settled buffer filled.
        list.prepareParameters();
        list.checkOutBuffers(4096, &buffers);
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_EQ(buffers[i][4095], i == 1 ? 6.0f : static_cast<float>(i + 1));
    }
}

// A ramper set back to stand at its target outside the hand-over, and a second buffer list,
// both get their buffers delivered again.
TEST(ParameterList, ReinitialisedRampersAndNewBufferListsAreDeliveredAgain)
{
    TestList list(2);
    list.add(0, "A", 0, 10, 0, UnitPlain, {}, 1.0f);
    list.add(1, "B", 0, 10, 0, UnitPlain, {}, 1.0f);
    list.rampFrames = 100;
    ParameterBufferList first;
    for (int call = 0; call < 3; ++call)
    {
        list.prepareParameters();
        list.checkOutBuffers(16, &first);
    }

    Parameter* a = list.getDSPParameter(0);
    a->setValue(7.0f, 0);
    // Without this the value would climb from 0 over 100 frames. The jump happens outside
    // prepareParameters, so the next check-out must notice it although no ramp is running.
    a->init(); // stands at 7 at once
    list.prepareParameters();
    list.checkOutBuffers(16, &first);
    EXPECT_EQ(first[0][0], 7.0f);
    EXPECT_EQ(first[0][15], 7.0f);

    // No value has changed since the last check-out, but this list's entries are still null. Being
    // settled is therefore not enough to skip a delivery; it also matters which buffer list
    // received the last one.
    ParameterBufferList second;
    list.prepareParameters();
    list.checkOutBuffers(16, &second);
    ASSERT_NE(second[0], nullptr);
    ASSERT_NE(second[1], nullptr);
    EXPECT_EQ(second[0][15], 7.0f);
    EXPECT_EQ(second[1][15], 0.0f);
}
} // namespace
