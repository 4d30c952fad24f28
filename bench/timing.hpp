// timing.hpp: the clocks and the statistic every benchmark program of the demo's scene uses.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace kelvara::bench {

/// CPU time of this thread in milliseconds: unlike the wall clock it does not count the time
/// other programs on a busy machine take from us.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

/// The median of a run's times (the upper middle one for an even count); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace kelvara::bench
