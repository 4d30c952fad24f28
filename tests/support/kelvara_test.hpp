// kelvara_test.hpp: the fixture every engine test uses: a fresh World made current, and a
// headless drawing layer that records what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <kelvara/detail/validate.hpp>
#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::testing {

/// Arguments of Verlet::Create by name; defaults make a resting, active, solid particle.
struct VerletArgs {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 2.0f;
    float mass = 1.0f;
    int id = 0;
    int active = 1;
    float ox = 0.0f;  ///< offset of the old position: velocity is (-ox, -oy)
    float oy = 0.0f;
    float friction = 0.0f;
    int fluid = 0;
    float flrad = 0.0f;
    float fllen = 0.0f;
    float flflex = 0.0f;
    float flflexi = 0.0f;
    int flid = 0;
};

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

    static Ref<Verlet> makeVerlet(const VerletArgs& a)
    {
        return Verlet::Create(a.x, a.y, a.radius, a.mass, a.id, a.active, a.ox, a.oy, a.friction, a.fluid, a.flrad,
                              a.fllen, a.flflex, a.flflexi, a.flid);
    }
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
