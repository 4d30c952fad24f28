// kelvara_test.hpp: the fixture every engine test uses: a fresh World made current, and a
// headless drawing layer that records what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>
#include "core/validate.hpp"

namespace kelvara::testing {

/// A drawing call as the headless layer records it, for comparing with its calls().
inline platform::DrawCall call(platform::DrawCall::Kind kind, std::vector<float> args, const Image* image = nullptr)
{
    return platform::DrawCall{kind, std::move(args), {}, image};
}

class KelvaraTest : public ::testing::Test {
protected:
    World w;
    WorldScope worldScope{w};
    platform::HeadlessDrawLayer layer{800, 800};
    DrawLayerScope layerScope{layer};

    /// Runs n world steps, checking every registry's invariants after each.
    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            UpdateWorld(1);
            ASSERT_EQ(detail::checkRegistries(w), "") << "after step " << i + 1;
        }
    }
};

}  // namespace kelvara::testing
