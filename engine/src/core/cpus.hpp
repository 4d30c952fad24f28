// cpus.hpp: how many CPUs the process may run on. Internal to the engine.
#pragma once

namespace kelvara::detail {

/// The CPUs in the calling thread's affinity mask (what `taskset` allows), at least 1; where
/// the system has no such mask, the hardware threads.
int usableCpus();

}  // namespace kelvara::detail
