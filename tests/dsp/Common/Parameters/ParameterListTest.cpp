#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "Parameters/ParameterBufferList.h"
#include "Parameters/ParameterList.h"

namespace
{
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
    list.addTemplate(0, "T", ParameterTemplate(0, 100, UnitPercent, 0, 0.01f), 50.0f, 1);
    EXPECT_EQ(list.getDSPParameter(0)->feedbackCount, 1);
    EXPECT_EQ(list.getDSPParameter(0)->defaultValue, 50.0f);
}

TEST(ParameterList, LooksEntriesUpByName)
{
    TestList list(3);
    list.add(0, "Alpha", 0, 1, 0, UnitPlain, {}, 1.0f);
    list.addUI(1, "Meter", 1);
    EXPECT_EQ(list.getParameter("Meter"), list.items[1]);
    EXPECT_EQ(list.getParameter("Alpha"), list.items[0]);
    EXPECT_EQ(list.getParameter("alpha"), nullptr);
    EXPECT_EQ(list.getParameter(""), nullptr);
}

TEST(ParameterList, IndicesBeyondTheSlotsThrow)
{
    TestList list(2);
    EXPECT_THROW(list.add(2, "Late", 0, 1, 0, UnitPlain, {}, 1.0f), std::out_of_range);
    EXPECT_THROW(list.addUI(5, "Late", 1), std::out_of_range);
    EXPECT_THROW(list.getDSPParameter(2), std::out_of_range);
    EXPECT_THROW(list.getDSPParameter(-1), std::out_of_range);
    EXPECT_TRUE(list.dspParameters.empty());
}

TEST(ParameterListDeathTest, ColonInANameStopsTheProgram)
{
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
    auto checkOut = [&] {
        buffers.buffers[0]->data = sentinel;
        buffers.buffers[2]->data = sentinel;
        list.prepareParameters();
        list.checkOutBuffers(4, &buffers);
    };

    list.getDSPParameter(0)->setValue(1.0f, 0);
    checkOut(); // ramp runs: changed
    ASSERT_NE(buffers[0], sentinel);
    EXPECT_EQ(std::vector<float>(buffers[0], buffers[0] + 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(buffers[2], sentinel); // steady and already filled: unchanged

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
} // namespace
