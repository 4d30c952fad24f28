// cpus.cpp: the CPUs the process may run on, from its affinity mask.
#include "core/cpus.hpp"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kelvara::detail {

int usableCpus()
{
#if defined(__linux__)
    // a mask as wide as the kernel's: a machine of more CPUs than a cpu_set_t holds needs more
    for (int width = CPU_SETSIZE; width <= (1 << 16); width *= 2) {
        cpu_set_t* const mask = CPU_ALLOC(width);
        if (mask == nullptr) {
            break;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(width);
        const bool read = sched_getaffinity(0, bytes, mask) == 0;
        const int count = read ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (read) {
            return std::max(1, count);
        }
    }
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kelvara::detail
