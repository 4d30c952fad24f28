// testing.hpp: switches with which the tests force each path of the drawing layers, so that
// every path a machine can take is held to the plain one. Not for hosts.
#pragma once

#include <kelvara/platform/detail/pictures.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::platform::detail {

struct HeadlessTesting {
    /// The loop `layer` draws pictures with from now on; the AVX2 loop where it cannot run draws
    /// with the plain one.
    static void usePictureLoop(HeadlessDrawLayer& layer, PictureLoop loop);
};

}  // namespace kelvara::platform::detail
