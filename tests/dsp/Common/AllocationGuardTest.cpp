/*
 * Tests AllocationGuard, which counts the heap allocations, releases and bytes of the thread that
 * created it, from its construction on. Most tests open a guard, run a small piece of code and
 * compare the counts with known numbers. The last test turns to the macros built on the same
 * counting and checks that they report heap traffic as failures.
 */
#include "AllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Keeps the optimiser from dropping an allocation whose result is never used.
void* volatile sink = nullptr;

// Makes exactly one allocation and one release per call; the thread and nesting tests below rely
// on that when they turn calls into expected counts.
void allocateWithNew()
{
    auto* p = new int(7);
    sink = p;
    delete p;
}
} // namespace

TEST(AllocationGuard, CountsEveryFormOfOperatorNew)
{
    // An alignment of 64 is above what plain operator new usually guarantees, so creating a Wide
    // goes through the aligned overload.
    struct alignas(64) Wide
    {
        float lanes[16];
    };
    struct Case
    {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"new", [] { allocateWithNew(); }},
        {"new[]",
         [] {
             auto* p = new float[32];
             sink = p;
             delete[] p;
         }},
        {"nothrow new",
         [] {
             auto* p = new (std::nothrow) int(1);
             sink = p;
             delete p;
         }},
        {"aligned new",
         [] {
             auto* p = new Wide();
             sink = p;
             delete p;
         }},
        {"vector growth",
         [] {
             std::vector<int> v;
             v.push_back(1);
             sink = v.data();
         }},
        {"string beyond the small buffer",
         [] {
             std::string s(100, 'x');
             sink = s.data();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The guard opens after SCOPED_TRACE, so memory taken for the trace message stays out of
        // the counts.
        AllocationGuard guard;
        c.run();
        EXPECT_EQ(guard.count(), 1u);
        EXPECT_EQ(guard.releases(), 1u);
        EXPECT_GT(guard.bytes(), 0u);
    }
}

TEST(AllocationGuard, CountsMallocWhereItCanSeeIt)
{
    if (!AllocationGuard::mallocCounted())
        GTEST_SKIP() << "the sanitizer owns malloc in this build";
    struct Case
    {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"malloc",
         [] {
             sink = std::malloc(16);
             std::free(sink);
         }},
        {"calloc",
         [] {
             sink = std::calloc(4, 4);
             std::free(sink);
         }},
        {"aligned_alloc",
         [] {
             // The size, 128, is a multiple of the alignment, 64, as the C standard originally
             // required of aligned_alloc.
             sink = std::aligned_alloc(64, 128);
             std::free(sink);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AllocationGuard guard;
        c.run();
        EXPECT_EQ(guard.count(), 1u);
        EXPECT_EQ(guard.releases(), 1u);
    }
}

TEST(AllocationGuard, QuietCodeCountsNothing)
{
    std::vector<float> buffer(4096, 0.0f);
    AllocationGuard guard;
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<float>(i) * 0.5f;
    // clear() keeps the capacity of 4096 elements, so the push_backs that follow reuse storage
    // taken before the guard opened.
    buffer.clear();
    buffer.push_back(1.0f); // within capacity
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(guard.releases(), 0u);
    EXPECT_NO_ALLOC(buffer.push_back(2.0f));
}

TEST(AllocationGuard, OtherThreadsDoNotTripIt)
{
    std::atomic<bool> go{false}, done{false};
    std::size_t seenThere = 0;
    std::thread worker([&] {
        while (!go.load())
            std::this_thread::yield();
        AllocationGuard inner;
        for (int i = 0; i < 100; ++i)
            allocateWithNew();
        seenThere = inner.count();
        done.store(true);
    });
    {
        // The guard opens before go is set and is read after done is seen, so the worker's 100
        // allocations fall wholly inside its span. Starting and joining the thread stay outside.
        AllocationGuard guard;
        go.store(true);
        while (!done.load())
            std::this_thread::yield();
        EXPECT_EQ(guard.count(), 0u);
        EXPECT_EQ(guard.releases(), 0u);
    }
    worker.join();
    EXPECT_EQ(seenThere, 100u);
}

TEST(AllocationGuard, NestedGuardsCountTheirOwnSpan)
{
    AllocationGuard outer;
    allocateWithNew();
    {
        AllocationGuard inner;
        allocateWithNew();
        allocateWithNew();
        EXPECT_EQ(inner.count(), 2u);
    }
    // The inner span also counts for the outer guard: 1 allocation before it plus 2 inside it make
    // 3.
    EXPECT_EQ(outer.count(), 3u);
}

TEST(AllocationGuard, NoAllocMacrosFailOnHeapTraffic)
{
    // Static because EXPECT_FATAL_FAILURE runs its statement in a function that cannot reach local
    // variables.
    static int* kept = nullptr;
    EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOC(kept = new int(1)), "heap allocations in");
    EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOC(delete kept), "heap releases in");
    EXPECT_FATAL_FAILURE(ASSERT_NO_ALLOC(kept = new int(2)), "heap allocations in");
    delete kept;
}
