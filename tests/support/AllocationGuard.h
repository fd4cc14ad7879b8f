#pragma once

// Catches heap traffic on the audio path.
//
// Every test executable replaces the global operator new/delete (all forms) and, in builds
// without a sanitizer, malloc/calloc/realloc/free/memalign and friends. While an
// AllocationGuard is alive, every allocation and every release made ON THE GUARD'S THREAD
// is counted; other threads (a parameter writer, gtest's own machinery elsewhere) never
// trip it. Guards nest: each counts what happened during its own lifetime.
//
//     {
//         AllocationGuard guard;
//         kernel.process(512, 0, 0);
//         EXPECT_EQ(guard.count(), 0u);          // allocations only
//         EXPECT_EQ(guard.releases(), 0u);       // frees (they take the allocator's lock too)
//     }
//
//     EXPECT_NO_ALLOC(kernel.process(512, 0, 0));  // neither allocations nor releases
//     ASSERT_NO_ALLOC(kernel.process(512, 0, 0));
//
// Under ThreadSanitizer or AddressSanitizer the sanitizer owns malloc and free, so only the
// operator new/delete family is counted; mallocCounted() tells whether malloc is watched too.

#include <cstddef>

#include <gtest/gtest.h>

namespace quarzel::test
{

class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations (operator new, malloc, calloc, realloc, aligned forms) since construction.
    std::size_t count() const;
    // Releases (operator delete, free, realloc of a live block) since construction.
    std::size_t releases() const;
    // Bytes requested by the counted allocations.
    std::size_t bytes() const;

    // False in sanitizer builds, where only operator new/delete are seen.
    static bool mallocCounted();

private:
    std::size_t startAllocations;
    std::size_t startReleases;
    std::size_t startBytes;
};

} // namespace quarzel::test

using quarzel::test::AllocationGuard;

#define QUARZEL_NO_ALLOC_IMPL(FAIL_MACRO, ...)                                                      \
    do                                                                                             \
    {                                                                                              \
        std::size_t quarzelAllocs_ = 0, quarzelReleases_ = 0;                                      \
        {                                                                                          \
            ::quarzel::test::AllocationGuard quarzelGuard_;                                        \
            __VA_ARGS__;                                                                           \
            quarzelAllocs_ = quarzelGuard_.count();                                                \
            quarzelReleases_ = quarzelGuard_.releases();                                           \
        }                                                                                          \
        FAIL_MACRO(quarzelAllocs_, 0u) << "heap allocations in: " #__VA_ARGS__;                    \
        FAIL_MACRO(quarzelReleases_, 0u) << "heap releases in: " #__VA_ARGS__;                     \
    } while (false)

// Runs the statement (a block in braces is fine, commas included) and fails when it allocated
// or freed heap memory on this thread.
#define EXPECT_NO_ALLOC(...) QUARZEL_NO_ALLOC_IMPL(EXPECT_EQ, __VA_ARGS__)
#define ASSERT_NO_ALLOC(...) QUARZEL_NO_ALLOC_IMPL(ASSERT_EQ, __VA_ARGS__)
