// scene_areas.cpp: collision areas, a circle and a box, that report what is inside them. The
// engine keeps the records; the scene asks, after every step, which particles lie in each and
// colours those.
#include <cstdio>

#include <kelvara/platform/random.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

using platform::Rnd;

constexpr int kCircle = 1;  // CollisionArea's typ: 1 a circle, anything else a box

// The sandbox's reading of an area: a circle around (x, y); a box with its top-left corner at
// (x, y), xlen wide and ylen high.
bool inside(const CollisionArea& a, float px, float py)
{
    if (a.typ == kCircle) {
        const float dx = px - a.x, dy = py - a.y;
        return dx * dx + dy * dy < a.radius * a.radius;
    }
    return px >= a.x && px < a.x + a.xlen && py >= a.y && py < a.y + a.ylen;
}

int countInside(const CollisionArea& a)
{
    const World& w = world();
    int n = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        n += inside(a, p.X, p.Y) ? 1 : 0;
    }
    return n;
}

class Areas final : public Scene {
public:
    void build() override
    {
        World& w = world();
        w.gravityy = 0.0f;  // a gas of balls that keeps moving
        w.damping = 1.0f;
        circle_ = CollisionArea::Create(kCircle, 250, 300, /*id=*/1, /*size1=*/120, /*size2=*/0);
        box_ = CollisionArea::Create(2, 430, 420, /*id=*/2, /*size1=*/280, /*size2=*/240);
        for (int i = 0; i < 150; ++i) {
            Ref<Verlet> b = Verlet::Create({.x = static_cast<float>(Rnd(20, 780)),
                                            .y = static_cast<float>(Rnd(20, 780)),
                                            .radius = 5,
                                            .id = i + 1,
                                            .oldOffsetX = static_cast<float>(Rnd(-3, 3)),
                                            .oldOffsetY = static_cast<float>(Rnd(-3, 3))});
            (void)b;
        }
        Grid::Activate(16);
        colour();
    }

    void afterStep(const Counts&) override { colour(); }

    void spawn(float x, float y) override
    {
        Verlet::Create({.x = x, .y = y, .radius = 5, .id = 1000 + ++spawned_});
        colour();
    }

    void drawOverlay() override
    {
        DrawLayer& layer = drawLayer();
        layer.setColor(255, 220, 60);
        drawWorldCircle(circle_->x, circle_->y, circle_->radius);
        label(*circle_, circle_->x - 20.0f, circle_->y - circle_->radius - 22.0f);
        layer.setColor(80, 230, 230);
        const float x0 = box_->x, y0 = box_->y, x1 = box_->x + box_->xlen, y1 = box_->y + box_->ylen;
        drawWorldLine(x0, y0, x1, y0);
        drawWorldLine(x1, y0, x1, y1);
        drawWorldLine(x1, y1, x0, y1);
        drawWorldLine(x0, y1, x0, y0);
        label(*box_, x0 + 4.0f, y0 - 22.0f);
        layer.setColor(255, 255, 255);
    }

    // Each area holds particles, and the count is of the particles there now.
    Claim claim() const override
    {
        const int inCircle = countInside(*circle_);
        const int inBox = countInside(*box_);
        char text[128];
        std::snprintf(text, sizeof text, "circle area holds %d, box area holds %d of %d particles", inCircle, inBox,
                      world().verletcount);
        return {text, inCircle > 0 && inBox > 0};
    }

private:
    static void label(const CollisionArea& a, float x, float y)
    {
        const Point at = worldToScreen(x, y);
        drawLayer().drawText(std::to_string(countInside(a)) + " inside", at[0], at[1]);
    }

    // Yellow in the circle, cyan in the box, grey elsewhere: drawing only, the step never reads it.
    void colour() const
    {
        const World& w = world();
        for (int i = 0; i < w.verletcount; ++i) {
            Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            if (inside(*circle_, p.X, p.Y)) {
                p.color(255, 220, 60);
            } else if (inside(*box_, p.X, p.Y)) {
                p.color(80, 230, 230);
            } else {
                p.color(150, 150, 150);
            }
        }
    }

    Ref<CollisionArea> circle_;
    Ref<CollisionArea> box_;
    int spawned_ = 0;
};

}  // namespace

std::unique_ptr<Scene> makeAreas() { return std::make_unique<Areas>(); }

}  // namespace kelvara::sandbox
