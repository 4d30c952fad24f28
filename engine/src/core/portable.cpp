// portable.cpp: what the processor running the program can do.
#include "core/portable.hpp"

namespace kelvara::detail {

bool cpuHasAvx()
{
#if defined(KELVARA_X86_LANES)
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
#else
    return false;
#endif
}

bool cpuHasAvx2()
{
#if defined(KELVARA_X86_LANES)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace kelvara::detail
