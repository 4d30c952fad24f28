// scene_stress.cpp: thousands of particles in a heap, with the grid broad phase: the scene to
// watch the step's timings in (G switches the grid off and on).
#include <cmath>
#include <cstdio>

#include <kelvara/platform/random.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

using platform::Rnd;

constexpr float kRadius = 3.0f;
constexpr int kColumns = 100;

class Stress final : public Scene {
public:
    void build() override
    {
        world().gravityy = gravity_;
        const int count = static_cast<int>(std::lround(count_));
        for (int i = 0; i < count; ++i) {
            // a block falling from the top, rows 7 units apart with a little jitter
            const float x = 50.0f + 7.0f * static_cast<float>(i % kColumns) + static_cast<float>(Rnd(-1, 1));
            const float y = 20.0f + 7.0f * static_cast<float>(i / kColumns) + static_cast<float>(Rnd(-1, 1));
            particle(x, y);
        }
        Grid::Activate(8);
    }

    void beforeStep(long long) override { world().gravityy = gravity_; }

    void spawn(float x, float y) override
    {
        for (int i = 0; i < 100; ++i) {
            const float dy = static_cast<float>(Rnd(-30, 30));  // drawn before dx, as always
            particle(x + static_cast<float>(Rnd(-30, 30)), y + dy);
        }
    }

    std::vector<Param> params() override
    {
        return {{"gravity", &gravity_, 0.0f, 0.5f}, {"particles (R rebuilds)", &count_, 100.0f, 20000.0f, true}};
    }

    // Every particle stays inside the world (the bounds hold, nothing is lost).
    Claim claim() const override
    {
        const World& w = world();
        int outside = 0;
        for (int i = 0; i < w.verletcount; ++i) {
            const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            outside += p.X < 0.0f || p.X > kWorldSize || p.Y < 0.0f || p.Y > kWorldSize ? 1 : 0;
        }
        char text[128];
        std::snprintf(text, sizeof text, "%d particles, %d outside the world, grid %s", w.verletcount, outside,
                      w.gridactive != 0 ? "on" : "off");
        return {text, w.verletcount >= made_ && made_ > 0 && outside == 0};
    }

private:
    void particle(float x, float y)
    {
        Ref<Verlet> p = Verlet::Create({.x = x, .y = y, .radius = kRadius, .id = ++made_, .friction = 0.02f});
        // One number a statement: the order of a call's arguments is the compiler's to choose.
        // Blue is drawn first, then green, then red, as the scene has always drawn them.
        const int blue = static_cast<int>(Rnd(120, 255));
        const int green = static_cast<int>(Rnd(120, 255));
        p->color(static_cast<int>(Rnd(120, 255)), green, blue);
    }

    int made_ = 0;
    float gravity_ = 0.1f;
    float count_ = 3000.0f;
};

}  // namespace

std::unique_ptr<Scene> makeStress() { return std::make_unique<Stress>(); }

}  // namespace kelvara::sandbox
