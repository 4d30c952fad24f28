// portable.hpp: the compiler's and the processor's extras the fast paths use, behind small
// helpers that compile to nothing special where a compiler or processor lacks them.
// Internal to the engine.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELVARA_X86_LANES 1  // the SSE2 and AVX2 lane types are built (see lanes.hpp)
/// Compiles one function for processors with AVX (or AVX2); only called after cpuHasAvx()
/// (or cpuHasAvx2()).
#define KV_TARGET_AVX __attribute__((target("avx")))
#define KV_TARGET_AVX2 __attribute__((target("avx2")))
/// Inlines everything a function calls into it, so that lane operations built for a wider
/// instruction set than the default meet in one body compiled for that set.
#define KV_FLATTEN __attribute__((flatten))
#else
#define KV_TARGET_AVX
#define KV_TARGET_AVX2
#define KV_FLATTEN
#endif

#if defined(__GNUC__) || defined(__clang__)
#define KV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KV_ALWAYS_INLINE inline
#endif

namespace kelvara::detail {

/// Asks for the cache line holding `address`, which a pass will read soon. Only a hint.
inline void prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

/// Tells the processor that the thread is waiting in a loop (a pause), so that it spends less
/// power and leaves more of a shared core to the thread beside it.
inline void cpuRelax()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_ia32_pause();
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
    asm volatile("yield");
#endif
}

/// Whether the processor running the program has AVX, and AVX2 (asked once). Written here in
/// full, so that the platform's picture loop, which takes the engine's lane types from these
/// headers, needs none of the engine's internal symbols.
inline bool cpuHasAvx()
{
#if defined(KELVARA_X86_LANES)
    static const bool avx = [] {
        __builtin_cpu_init();  // also when asked during static initialisation
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
#else
    return false;
#endif
}

inline bool cpuHasAvx2()
{
#if defined(KELVARA_X86_LANES)
    static const bool avx2 = [] {
        __builtin_cpu_init();  // also when asked during static initialisation
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

}  // namespace kelvara::detail
