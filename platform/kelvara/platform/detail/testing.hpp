// testing.hpp: switches with which the tests force each path of the drawing layers, so that
// every path a machine can take is held to the plain one. Not for hosts.
#pragma once

#include <vector>

#include <kelvara/platform/detail/pictures.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::platform::detail {

struct HeadlessTesting {
    /// How `layer` draws pictures from now on.
    static void usePictureLoop(HeadlessDrawLayer& layer, PictureLoop loop);

    /// Every way this processor can draw a picture: each lane type it runs (Scalar and, on
    /// x86-64, Sse2, and Avx and Avx2 where it has them), numbering in 32 bits; and the Scalar
    /// lanes numbering in 64 bits, as for pictures or windows too large for 32.
    static std::vector<PictureLoop> pictureLoops()
    {
        std::vector<PictureLoop> loops;
        for (const lanes::LaneSet set :
             {lanes::LaneSet::Scalar, lanes::LaneSet::Sse2, lanes::LaneSet::Avx, lanes::LaneSet::Avx2}) {
            if (lanes::available(set)) {
                loops.push_back({set, false});
            }
        }
        loops.push_back({lanes::LaneSet::Scalar, true});
        return loops;
    }
};

}  // namespace kelvara::platform::detail
