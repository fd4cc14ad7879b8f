#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUARZEL_FLUSH_DENORMALS_X86 1
#elif defined(__aarch64__)
#include <cstdint>
#define QUARZEL_FLUSH_DENORMALS_ARM64 1
#endif

// Flushes denormal results and inputs to zero while in scope and restores the previous mode on exit.
// Filter and envelope tails decay into the denormal range, where x86 arithmetic gets very slow;
// the kernel puts one of these around each render call.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(QUARZEL_FLUSH_DENORMALS_X86)
        saved = _mm_getcsr();
        _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
#elif defined(QUARZEL_FLUSH_DENORMALS_ARM64)
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | kFlushToZero));
#endif
    }

    ~ScopedFlushDenormals() noexcept
    {
#if defined(QUARZEL_FLUSH_DENORMALS_X86)
        _mm_setcsr(saved);
#elif defined(QUARZEL_FLUSH_DENORMALS_ARM64)
        asm volatile("msr fpcr, %0" : : "r"(saved));
#endif
    }

    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
#if defined(QUARZEL_FLUSH_DENORMALS_X86)
    static constexpr unsigned int kFlushToZero = 0x8000;     // MXCSR FTZ
    static constexpr unsigned int kDenormalsAreZero = 0x0040; // MXCSR DAZ
    unsigned int saved = 0;
#elif defined(QUARZEL_FLUSH_DENORMALS_ARM64)
    static constexpr uint64_t kFlushToZero = uint64_t(1) << 24; // FPCR FZ
    uint64_t saved = 0;
#endif
};
