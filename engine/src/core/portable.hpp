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

#include <cstdint>

namespace kelvara::detail {

/// The bit pattern of `f`: std::bit_cast, which not every standard library has yet (the one
/// of the WebAssembly build lacks it); the compilers' builtin does the same.
constexpr std::uint32_t floatBits(float f) { return __builtin_bit_cast(std::uint32_t, f); }

/// The float whose bit pattern is `bits`: the way back from floatBits.
constexpr float floatFromBits(std::uint32_t bits) { return __builtin_bit_cast(float, bits); }

/// Asks for the cache line holding `address`, which a pass will read soon. Only a hint.
KV_ALWAYS_INLINE void prefetch(const void* address)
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

/// Whether the program may start threads of its own. A WebAssembly build without threads has
/// none to start (a page gets them only when served with the headers that allow shared memory):
/// there every stage runs on the thread that steps the world, with the same results.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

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
