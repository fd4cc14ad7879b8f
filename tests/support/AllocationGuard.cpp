/*
 * Counts heap allocations, releases and requested bytes for each thread by replacing the program's
 * global allocation functions. Each replacement adds to the thread's totals and then forwards to
 * an allocator that is not counted itself, so one request is counted once. A guard copies the
 * totals when it is made and later reports the difference. Guards can therefore overlap, but each
 * must be read on the thread that made it. Requests are counted before they are tried, so failed
 * ones are included.
 */
#include "AllocationGuard.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Sanitizers intercept malloc and free themselves; there only the C++ allocation functions are
// replaced (they forward to the sanitizer's malloc), and malloc goes uncounted.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QUARZEL_GUARD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
// The test is nested inside the defined() check because a preprocessor without __has_feature could
// not parse it in the same condition.
#define QUARZEL_GUARD_SANITIZED 1
#endif
#endif
#ifndef QUARZEL_GUARD_SANITIZED
// The macro has a value in every build, since it is used both in #if and as an expression in
// mallocCounted.
#define QUARZEL_GUARD_SANITIZED 0
#endif

namespace
{
// Per-thread running totals; a guard remembers where they stood when it was made. Plain
// integers in static TLS: touching them never allocates.
struct Counters
{
    // The totals only grow. A release does not lower the bytes, as free is not told the size of
    // the block.
    std::size_t allocations;
    std::size_t releases;
    std::size_t bytes;
};
// The constant initial value needs no code at thread start, so the first malloc of a thread
// already finds valid totals.
thread_local Counters counters{0, 0, 0};

inline void noteAllocation(std::size_t size)
{
    ++counters.allocations;
    counters.bytes += size;
}

// Releasing a null pointer does nothing, so it is not counted.
inline void noteRelease(void* pointer)
{
    if (pointer != nullptr)
        ++counters.releases;
}
} // namespace

#if !QUARZEL_GUARD_SANITIZED
// glibc's allocator under its internal names, so the replacements below can forward to it.
extern "C"
{
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace
{
// Goes past the malloc replacement below, because operator new has already counted the request and
// would otherwise count it twice.
inline void* rawAllocate(std::size_t size)
{
    return __libc_malloc(size);
}
inline void* rawAllocateAligned(std::size_t alignment, std::size_t size)
{
    return __libc_memalign(alignment, size);
}
inline void rawRelease(void* pointer)
{
    __libc_free(pointer);
}
} // namespace

extern "C"
{
void* malloc(std::size_t size) noexcept
{
    noteAllocation(size);
    return __libc_malloc(size);
}

void free(void* pointer) noexcept
{
    noteRelease(pointer);
    __libc_free(pointer);
}

// Both factors are passed on separately, so that glibc can check their product for overflow.
void* calloc(std::size_t count, std::size_t size) noexcept
{
    noteAllocation(count * size);
    return __libc_calloc(count, size);
}

// Counts as one allocation of the full new size plus one release, even if the block stays in
// place. Growing a block to 150 bytes adds 150, and a null pointer adds no release.
void* realloc(void* pointer, std::size_t size) noexcept
{
    noteAllocation(size);
    noteRelease(pointer);
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation(size);
    return __libc_memalign(alignment, size);
}

// Forwards to memalign, whose blocks can be released with free like any other.
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a power of two and at least the size of a pointer. 24 fails because 24
    // & 23 is 16. A rejected request is not counted, and the error is returned.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation(size);
    // A null pointer is a failure only for a size above 0, and the caller's pointer is written
    // only on success.
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr && size != 0)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    noteAllocation(size);
    return __libc_valloc(size);
}

// Counts the requested size, not the whole pages that pvalloc rounds it up to.
void* pvalloc(std::size_t size) noexcept
{
    noteAllocation(size);
    return __libc_pvalloc(size);
}
}

#else

namespace
{
// malloc is not replaced in this branch, so nothing is counted a second time here either.
inline void* rawAllocate(std::size_t size)
{
    return std::malloc(size);
}
inline void* rawAllocateAligned(std::size_t alignment, std::size_t size)
{
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    // A size of 100 with an alignment of 64 becomes 163 / 64 x 64 = 128. A size of 0 becomes one
    // full alignment.
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}
inline void rawRelease(void* pointer)
{
    std::free(pointer);
}
} // namespace

#endif

// ---------------------------------------------------------------------------------------------
// The C++ allocation functions, every form.

namespace
{
// Shared by the unaligned forms of new. The request is counted once, however often the loop
// retries, and with its original size: a size of 0 adds no bytes but still asks for one, so that
// the result is a real pointer.
void* newOrThrow(std::size_t size)
{
    noteAllocation(size);
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* pointer = rawAllocate(size))
            return pointer;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, install another handler or throw. It is therefore fetched
        // again after each failed attempt, and the loop ends with memory or an exception.
        handler();
    }
}

// Works like newOrThrow, but first raises small alignments to the size of a pointer: on a 64-bit
// platform 4 becomes 8.
void* newAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    noteAllocation(size);
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* pointer = rawAllocateAligned(align, size))
            return pointer;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// One function serves every form of delete, because plain and aligned blocks both go back through
// the same free.
void release(void* pointer) noexcept
{
    noteRelease(pointer);
    rawRelease(pointer);
}
} // namespace

void* operator new(std::size_t size)
{
    return newOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return newOrThrow(size);
}
// A noexcept function must not let an exception out, so bad_alloc and anything thrown by the
// handler become a null result.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return newOrThrow(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return newOrThrow(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return newAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return newAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return newAlignedOrThrow(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return newAlignedOrThrow(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
// The size is ignored here, and so is the alignment in the forms below, as the allocator finds the
// block from its pointer.
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}
// The language calls the nothrow forms when a constructor throws inside a nothrow new expression.
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

// ---------------------------------------------------------------------------------------------

namespace quarzel::test
{

// Takes the starting point without resetting the totals, so other guards on the thread are not
// disturbed.
AllocationGuard::AllocationGuard()
    : startAllocations(counters.allocations), startReleases(counters.releases), startBytes(counters.bytes)
{
}

AllocationGuard::~AllocationGuard() = default;

// Covers only the allocations made on the calling thread since the guard was made; work on other
// threads does not appear.
std::size_t AllocationGuard::count() const
{
    return counters.allocations - startAllocations;
}

std::size_t AllocationGuard::releases() const
{
    return counters.releases - startReleases;
}

std::size_t AllocationGuard::bytes() const
{
    return counters.bytes - startBytes;
}

// Tells a test whether direct calls of malloc show up in the counts. With a sanitizer only new and
// delete do.
bool AllocationGuard::mallocCounted()
{
    return !QUARZEL_GUARD_SANITIZED;
}

} // namespace quarzel::test
