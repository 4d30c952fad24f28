// scene_boxes.cpp: the demonstration's textured boxes, with gravity on and a floor, so they
// fall and stack.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <kelvara/platform/image.hpp>

#include "scene.hpp"
#include "spawner.hpp"

namespace kelvara::sandbox {

namespace {

// The boxes fall into a bin: the world's bounds, narrowed and raised to it. A bound holds
// whatever presses on it (a segment lets a particle through that the pile above pushes across).
constexpr int kBinLeft = 340;
constexpr int kBinWidth = 120;
constexpr int kFloorY = 770;

class Boxes final : public Scene {
public:
    void build() override
    {
        World& w = world();
        w.iterations = 5;  // the demonstration's solver and grid
        w.maxsize = 8;
        w.gravityy = gravity_;
        SetBounds(kBinLeft, 0, kBinWidth, kFloorY);
        Grid::Activate(8);                 // laid over the new bounds
        platform::setAutoMidHandle(true);  // the box image turns about its centre
        if (!block_) {
            block_ = platform::loadImage("kelvara block.png");
        }
    }

    void beforeStep(long long step) override
    {
        world().gravityy = gravity_;
        const long long every = std::lround(spawnEvery_);
        if (boxes_ < std::lround(maxBoxes_) && every > 0 && step % every == 0) {
            demo::SpawnBox(boxes_++, block_);
            // the spawner places boxes across the whole window (x 50 to 751): into the bin with it
            World& w = world();
            const float x = w.verlets[static_cast<std::size_t>(w.verletcount - 4)]->X;
            shiftLastBox(static_cast<float>(kBinLeft) + (x - 50.0f) * static_cast<float>(kBinWidth - 4) / 700.0f - x,
                         0.0f);
        }
    }

    // A box like the spawner's, moved (with its velocity) so that its first corner is at (x, y).
    void spawn(float x, float y) override
    {
        demo::SpawnBox(boxes_++, block_);
        const World& w = world();
        const Verlet& first = *w.verlets[static_cast<std::size_t>(w.verletcount - 4)];
        shiftLastBox(x - first.X, y - first.Y);
    }

    void drawPlain() override { DrawPhysicsImages(); }

    void drawOverlay() override
    {
        constexpr float left = kBinLeft - 1.0f, right = kBinLeft + kBinWidth + 1.0f, floor = kFloorY + 1.0f;
        drawLayer().setColor(200, 200, 200);
        drawWorldLine(left, 300, left, floor);
        drawWorldLine(left, floor, right, floor);
        drawWorldLine(right, floor, right, 300);
        drawLayer().setColor(255, 255, 255);
    }

    // Close on the bin, its floor at the bottom of the view: a box spans about 24 pixels.
    View view() const override
    {
        constexpr float zoom = 4.0f;
        const float shown = static_cast<float>(kWorldSize) / zoom;  // world units across the view
        return {zoom, static_cast<float>(kBinLeft + kBinWidth / 2), static_cast<float>(kFloorY) + 6.0f - shown / 2.0f};
    }

    std::vector<Param> params() override
    {
        return {{"gravity", &gravity_, 0.0f, 0.5f},
                {"frames per box", &spawnEvery_, 1.0f, 30.0f, true},
                {"boxes to spawn", &maxBoxes_, 0.0f, 1500.0f, true}};
    }

    // The boxes lie on each other: every particle is in one heap on the floor, which stands
    // higher than one box (4 units with the particles' radius) and lower than a box still falling.
    Claim claim() const override
    {
        const World& w = world();
        float top = kFloorY;
        for (int i = 0; i < w.verletcount; ++i) {
            top = std::min(top, w.verlets[static_cast<std::size_t>(i)]->Y);
        }
        const float heap = static_cast<float>(kFloorY) - top;
        char text[128];
        std::snprintf(text, sizeof text, "%d boxes in a heap %.0f units high", boxes_, static_cast<double>(heap));
        return {text, boxes_ > 0 && heap > 8.0f && heap < 150.0f};
    }

private:
    // Moves the last box spawned, with its velocity.
    static void shiftLastBox(float dx, float dy)
    {
        const World& w = world();
        for (int i = w.verletcount - 4; i < w.verletcount; ++i) {
            Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            p.X += dx;
            p.OX += dx;
            p.Y += dy;
            p.OY += dy;
        }
    }

    ImageRef block_;
    int boxes_ = 0;
    float gravity_ = 0.1f;
    float spawnEvery_ = 1.0f;
    float maxBoxes_ = 300.0f;
};

}  // namespace

std::unique_ptr<Scene> makeBoxes() { return std::make_unique<Boxes>(); }

}  // namespace kelvara::sandbox
