// testing.hpp: switches with which the tests force each path of the drawing layers, so that
// every path a machine can take is held to the plain one. Not for hosts.
#pragma once

#include <vector>

#include <kelvara/platform/detail/pictures.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::platform::detail {

struct HeadlessTesting {
    /// The lane type `layer` draws pictures with from now on (Best: the widest the processor
    /// runs); one the processor cannot run draws with Scalar.
    static void usePictureLanes(HeadlessDrawLayer& layer, lanes::LaneSet set);

    /// The lane types this processor runs: Scalar and, on x86-64, Sse2, and Avx and Avx2 where
    /// it has them.
    static std::vector<lanes::LaneSet> laneSets()
    {
        std::vector<lanes::LaneSet> sets;
        for (const lanes::LaneSet set :
             {lanes::LaneSet::Scalar, lanes::LaneSet::Sse2, lanes::LaneSet::Avx, lanes::LaneSet::Avx2}) {
            if (lanes::available(set)) {
                sets.push_back(set);
            }
        }
        return sets;
    }
};

}  // namespace kelvara::platform::detail
