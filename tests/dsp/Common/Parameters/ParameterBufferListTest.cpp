#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "Parameters/ParameterBufferList.h"

namespace
{
std::vector<float> block(float start, unsigned long n)
{
    std::vector<float> b(4096, 0.0f);
    for (unsigned long i = 0; i < n; ++i)
        b[i] = start + static_cast<float>(i);
    return b;
}

TEST(ParameterBufferList, UnmodulatedParametersHandOutTheRampBuffer)
{
    ParameterBufferList list;
    std::vector<float> ramp = block(1.0f, 8);
    list.writeAt(5, ramp.data(), true, 8);
    EXPECT_EQ(list.blockLength, 8u);
    EXPECT_EQ(list.getBuffer(0, 5), ramp.data());
    EXPECT_EQ(list.getBuffer(3, 5), ramp.data());
    EXPECT_EQ(list[5], ramp.data());
    EXPECT_TRUE(list.buffers[5]->changed);

    // An unchanged delivery keeps the pointer it has.
    std::vector<float> other = block(0.0f, 8);
    list.writeAt(5, other.data(), false, 8);
    EXPECT_EQ(list[5], ramp.data());
}

TEST(ParameterBufferList, UnknownIndicesGrowTheListAndGiveNull)
{
    ParameterBufferList list;
    EXPECT_EQ(list.getBuffer(0, 40), nullptr);
    EXPECT_EQ(list.buffers.size(), 41u);
    EXPECT_FALSE(list.isParameterModulatedPerVoice(90));
    EXPECT_EQ(list.buffers.size(), 91u);
    EXPECT_EQ(list.buffers[90]->copyCount, 1u);
    // Growth beyond the entries made up front still works.
    EXPECT_EQ(list.getBuffer(0, 300), nullptr);
    EXPECT_EQ(list.buffers.size(), 301u);
}

TEST(ParameterBufferList, CopiesAreRefreshedOncePerRenderCall)
{
    ParameterBufferList list;
    list.setModulatedParameters({{7, true}}, 2);
    std::vector<float> ramp = block(10.0f, 4);
    list.writeAt(7, ramp.data(), true, 4);

    float* voice0 = list.getBuffer(0, 7);
    ASSERT_NE(voice0, ramp.data());
    EXPECT_EQ(std::vector<float>(voice0, voice0 + 4), (std::vector<float>{10, 11, 12, 13}));
    voice0[0] += 100.0f; // a route modulates its copy

    // The same voice in the same render call keeps its changes.
    EXPECT_EQ(list.getBuffer(0, 7), voice0);
    EXPECT_EQ(voice0[0], 110.0f);
    // Another voice has its own copy, fresh from the ramp.
    float* voice1 = list.getBuffer(1, 7);
    EXPECT_NE(voice1, voice0);
    EXPECT_EQ(voice1[0], 10.0f);
    EXPECT_EQ(ramp[0], 10.0f);

    // Next render call: refreshed even though the ramp did not change.
    list.writeAt(7, ramp.data(), false, 4);
    EXPECT_EQ(list.getBuffer(0, 7)[0], 10.0f);
}

TEST(ParameterBufferList, OneVoiceMeansOneSharedCopy)
{
    ParameterBufferList list;
    list.setModulatedParameters({{3, true}, {1, false}}, 1);
    EXPECT_EQ(list.voiceCount, 1u);
    std::vector<float> ramp = block(0.0f, 2);
    list.writeAt(3, ramp.data(), true, 2);
    float* a = list.getBuffer(0, 3);
    EXPECT_EQ(list.getBuffer(5, 3), a); // a voice beyond the copies reads copy 0
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_FALSE(list.isParameterModulatedPerVoice(i)) << i;
    EXPECT_TRUE(list.buffers[1]->hasCopies);
    EXPECT_TRUE(list.buffers[3]->hasCopies);
}

TEST(ParameterBufferList, SetModulatedParametersMakesZeroedCopies)
{
    ParameterBufferList list;
    list.setModulatedParameters({{9, true}, {2, false}, {4, true}}, 3);
    EXPECT_TRUE(list.isParameterModulatedPerVoice(9));
    EXPECT_TRUE(list.isParameterModulatedPerVoice(4));
    EXPECT_FALSE(list.isParameterModulatedPerVoice(2));
    EXPECT_EQ(list.buffers[9]->copyCount, 3u);
    EXPECT_EQ(list.buffers[2]->copyCount, 1u);
    for (unsigned long c = 0; c < 3; ++c)
    {
        EXPECT_FALSE(list.buffers[9]->copied[c]);
        EXPECT_EQ(list.buffers[9]->copies[c][0], 0.0f);
        EXPECT_EQ(list.buffers[9]->copies[c][4095], 0.0f);
    }
    // Never delivered: the copy is not filled from a null buffer.
    EXPECT_EQ(list.getBuffer(1, 9)[0], 0.0f);
}

TEST(ParameterBufferList, ModulatedValueFollowsTheLastPlayedVoice)
{
    ParameterBufferList list;
    list.setModulatedParameters({{0, true}, {1, false}}, 2);
    std::vector<float> a = block(1.0f, 4);
    std::vector<float> b = block(5.0f, 4);
    list.writeAt(0, a.data(), true, 4);
    list.writeAt(1, b.data(), true, 4);
    list.getBuffer(1, 0)[2] = -3.0f;
    list.getBuffer(1, 1)[0] = -9.0f; // voice 1 reads copy 0 of a shared element

    list.setLastPlayedVoice(1);
    EXPECT_EQ(list.getModulatedValue({0, true}, 2), -3.0f);
    EXPECT_EQ(list.getModulatedValue({0, true}, 1), 2.0f);
    EXPECT_EQ(list.getModulatedValue({1, false}, 0), -9.0f);
    list.setLastPlayedVoice(0);
    EXPECT_EQ(list.getModulatedValue({0, true}, 2), 3.0f);
    EXPECT_EQ(list.getModulatedValue({7, false}, 0), 0.0f); // nothing delivered
}

TEST(ParameterBufferList, RenderCallsDoNotAllocate)
{
    ParameterBufferList list;
    list.setModulatedParameters({{20, true}, {30, false}}, 4);
    std::vector<float> ramp = block(0.0f, 512);
    EXPECT_NO_ALLOC({
        for (unsigned long i = 0; i < 77; ++i)
            list.writeAt(i, ramp.data(), true, 512);
        list.getBuffer(3, 20);
        list.getBuffer(0, 30);
        list.getModulatedValue({20, true}, 0);
    });
}

TEST(ParameterElement, CompareOrdersByIndex)
{
    EXPECT_TRUE(ParameterElement::compare({1, true}, {2, false}));
    EXPECT_FALSE(ParameterElement::compare({2, false}, {1, true}));
    EXPECT_FALSE(ParameterElement::compare({2, false}, {2, true}));
}

// A copy that no one wrote into and whose ramp buffer did not change still holds the ramp's
// values: it is not copied again. Anything else copies afresh. A value poked into the copy
// behind the list's back shows which of the two happened.
TEST(ParameterBufferList, CopiesAreOnlyCopiedAgainWhenStale)
{
    struct Case
    {
        const char* name;
        unsigned long nextLength;
        bool writtenBefore;   // handed out for writing in the first call
        bool changedDelivery; // the ramp buffer was rewritten for the second call
        bool copiedAgain;
    };
    const Case cases[] = {
        {"steady, only read", 8, false, false, false},
        {"steady, shorter call", 4, false, false, false},
        {"steady, longer call", 16, false, false, true},
        {"written by a route", 8, true, false, true},
        {"ramp rewritten", 8, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParameterBufferList list;
        list.setModulatedParameters({{2, true}}, 2);
        std::vector<float> ramp = block(1.0f, 16);

        list.beginCall(8);
        list.writeAt(2, ramp.data(), true, 8);
        float* copy = c.writtenBefore ? list.getBuffer(1, 2) : list.readBuffer(1, 2);
        EXPECT_EQ(copy[7], 8.0f);

        list.beginCall(c.nextLength);
        if (c.changedDelivery)
            list.writeAt(2, ramp.data(), true, c.nextLength);
        copy[0] = -1.0f;
        const float* next = list.readBuffer(1, 2);
        EXPECT_EQ(next, copy);
        EXPECT_EQ(next[0], c.copiedAgain ? 1.0f : -1.0f);
        EXPECT_EQ(next[c.nextLength - 1], static_cast<float>(c.nextLength));
        // Voice 0 never had a copy: it copies at its first use whatever voice 1 did.
        EXPECT_EQ(list.readBuffer(0, 2)[0], 1.0f);
    }
}

// A copy first read and then handed out for writing in the same call is written: the next call
// copies it afresh, whichever voice or order took it.
TEST(ParameterBufferList, WritingACopyAlreadyReadInTheCallMakesItStale)
{
    for (unsigned long voice : {0ul, 1ul, 4ul})
    {
        SCOPED_TRACE(voice);
        ParameterBufferList list;
        list.setModulatedParameters({{2, true}}, 2);
        std::vector<float> ramp = block(1.0f, 8);
        list.beginCall(8);
        list.writeAt(2, ramp.data(), true, 8);
        float* read = list.readBuffer(voice, 2);
        float* written = list.getBuffer(voice, 2);
        EXPECT_EQ(written, read);
        written[0] = -1.0f;

        // Handed out for writing as its first use in a call: copied afresh, and again after.
        list.beginCall(8);
        float* again = list.getBuffer(voice, 2);
        EXPECT_EQ(again[0], 1.0f);
        again[3] = -4.0f;
        list.beginCall(8);
        EXPECT_EQ(list.readBuffer(voice, 2)[3], 4.0f);
    }
}

TEST(ParameterBufferList, RefreshEveryCallCopiesEvenCurrentCopies)
{
    ParameterBufferList list;
    list.refreshEveryCall = true;
    list.setModulatedParameters({{0, false}}, 1);
    std::vector<float> ramp = block(3.0f, 4);
    list.beginCall(4);
    list.writeAt(0, ramp.data(), true, 4);
    float* copy = list.readBuffer(0, 0);
    list.beginCall(4);
    copy[0] = -1.0f;
    EXPECT_EQ(list.readBuffer(0, 0)[0], 3.0f);
}
// Random calls of reads, route writes, deliveries and changing lengths: what a reader sees must
// not depend on whether current copies are left alone or copied at every first use.
TEST(ParameterBufferList, LeavingCurrentCopiesAloneShowsTheSameValues)
{
    ParameterBufferList lean, full;
    full.refreshEveryCall = true;
    for (ParameterBufferList* list : {&lean, &full})
        list->setModulatedParameters({{1, true}, {3, false}}, 3);
    std::vector<float> ramps[2] = {block(0.5f, 4096), block(-9.0f, 4096)};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, 99);
    const unsigned long lengths[] = {8, 8, 8, 4, 16, 64, 1};
    const unsigned long indices[] = {1, 3};
    for (int call = 0; call < 400; ++call)
    {
        const unsigned long n = lengths[pick(rng) % 7];
        for (ParameterBufferList* list : {&lean, &full})
            list->beginCall(n);
        for (int ramp = 0; ramp < 2; ++ramp)
        {
            const bool deliver = call == 0 || pick(rng) < 10;
            if (deliver)
                for (unsigned long i = 0; i < 4096; ++i)
                    ramps[ramp][i] += 0.25f;
            for (ParameterBufferList* list : {&lean, &full})
                list->writeAt(indices[ramp], ramps[ramp].data(), deliver, n);
        }
        for (int step = 0; step < 12; ++step)
        {
            const unsigned long voice = static_cast<unsigned long>(pick(rng) % 4);
            const unsigned long index = indices[pick(rng) % 2];
            const bool write = pick(rng) < 20;
            float* a = write ? lean.getBuffer(voice, index) : lean.readBuffer(voice, index);
            float* b = write ? full.getBuffer(voice, index) : full.readBuffer(voice, index);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_EQ(a[i], b[i]) << "call " << call << ", step " << step << ", frame " << i;
            if (write)
                for (unsigned long i = 0; i < n; ++i)
                {
                    a[i] *= 2.0f;
                    b[i] *= 2.0f;
                }
        }
    }
}
} // namespace
