// threads.cpp: the threads that step a world: the CPUs the process may use, and a host's task
// system in place of the world's own workers.
#include <kelvara/threads.hpp>
#include <kelvara/world.hpp>

#include "core/cpus.hpp"
#include "step/engine_state.hpp"

namespace kelvara {

int UsableCpus() { return detail::usableCpus(); }

int SetTaskSystem(const TaskSystem& tasks)
{
    detail::engine(world()).workers.setTaskSystem(tasks);
    return 0;
}

}  // namespace kelvara
