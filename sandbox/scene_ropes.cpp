// scene_ropes.cpp: chains and a cloth of breakable constraints hung from fixed particles.
// Drag the cloth (or a chain) with the left button: pulled past its breakpoint, a link breaks
// and the cloth tears.
#include <cmath>
#include <cstdio>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

constexpr int kRopeID = 1;  // one ID for all chain particles: links of a chain never collide
constexpr int kClothID = 2;
constexpr float kLink = 12.0f;
constexpr int kClothColumns = 26;
constexpr int kClothRows = 18;
constexpr float kClothLeft = 390.0f;
constexpr float kClothTop = 60.0f;

class Ropes final : public Scene {
public:
    void build() override
    {
        world().gravityy = gravity_;
        for (int k = 0; k < 3; ++k) {
            // each chain starts held out to the side, so it swings; the last link is heavier
            rope(60.0f + 80.0f * static_cast<float>(k), 60.0f, 24, 0.3f + 0.2f * static_cast<float>(k));
        }
        cloth();
        Grid::Activate(8);
        applied_ = breakpoint_;
    }

    void beforeStep(long long) override
    {
        World& w = world();
        w.gravityy = gravity_;
        if (breakpoint_ != applied_) {  // a new breakpoint holds for every link at once
            applied_ = breakpoint_;
            for (int i = 0; i < w.constraintcount; ++i) {
                w.constraints[static_cast<std::size_t>(i)]->breakpoint = std::round(breakpoint_);
            }
        }
    }

    void spawn(float x, float y) override { rope(x, y, 12, 0.0f); }  // hangs straight down

    void drawPlain() override
    {
        drawConstraintLines(230, 210, 170);
        DrawLayer& layer = drawLayer();
        layer.setColor(255, 120, 60);
        for (const Ref<Verlet>& pin : pins_) {
            const Point at = worldToScreen(pin->X, pin->Y);
            layer.drawOval(at[0] - 3.0f, at[1] - 3.0f, 6.0f, 6.0f);
        }
        layer.setColor(255, 255, 255);
    }

    std::vector<Param> params() override
    {
        return {{"gravity", &gravity_, 0.0f, 0.5f}, {"breakpoint (stretch)", &breakpoint_, 1.0f, 100.0f, true}};
    }

    // Dragging tears the cloth: some of its links have broken.
    Claim claim() const override
    {
        int torn = 0;
        for (const Ref<Constraint>& c : clothLinks_) {
            torn += c->setremove != 0 ? 1 : 0;
        }
        int ropesTorn = 0;
        for (const Ref<Constraint>& c : ropeLinks_) {
            ropesTorn += c->setremove != 0 ? 1 : 0;
        }
        char text[160];
        std::snprintf(text, sizeof text, "cloth links torn: %d of %zu, chain links torn: %d of %zu", torn,
                      clothLinks_.size(), ropesTorn, ropeLinks_.size());
        return {text, torn > 0};
    }

private:
    Ref<Constraint> link(const Ref<Verlet>& a, const Ref<Verlet>& b)
    {
        return Constraint::Create(a, b, /*elasticity=*/1.0f, static_cast<int>(std::round(breakpoint_)), /*solid=*/0,
                                  /*length=*/-1.0f);
    }

    // A chain from a pinned particle at (x, y), its links laid out `slant` (units across for
    // each unit down) to the right.
    void rope(float x, float y, int links, float slant)
    {
        const float across = kLink * slant / std::sqrt(1.0f + slant * slant);
        const float down = kLink / std::sqrt(1.0f + slant * slant);
        Ref<Verlet> last = Verlet::Create({.x = x, .y = y, .radius = 3, .id = kRopeID, .active = 0});
        pins_.push_back(last);
        for (int i = 1; i <= links; ++i) {
            const bool end = i == links;
            const float n = static_cast<float>(i);
            Ref<Verlet> next = Verlet::Create({.x = x + across * n,
                                               .y = y + down * n,
                                               .radius = end ? 6.0f : 3.0f,
                                               .mass = end ? 4.0f : 1.0f,
                                               .id = kRopeID});
            next->color(230, 190, 120);
            ropeLinks_.push_back(link(last, next));
            last = next;
        }
    }

    // Rows of particles, each joined to its right and lower neighbour; the top row is pinned
    // at every fifth particle, so the cloth sags between the pins.
    void cloth()
    {
        std::vector<Ref<Verlet>> grid;
        for (int row = 0; row < kClothRows; ++row) {
            for (int col = 0; col < kClothColumns; ++col) {
                const bool pinned = row == 0 && (col % 5 == 0 || col == kClothColumns - 1);
                Ref<Verlet> p = Verlet::Create({.x = kClothLeft + kLink * static_cast<float>(col),
                                                .y = kClothTop + kLink * static_cast<float>(row),
                                                .radius = 3,
                                                .id = kClothID,
                                                .active = pinned ? 0 : 1});
                p->color(140, 190, 255);
                if (pinned) {
                    pins_.push_back(p);
                }
                if (col > 0) {
                    clothLinks_.push_back(link(grid.back(), p));
                }
                if (row > 0) {
                    clothLinks_.push_back(link(grid[grid.size() - kClothColumns], p));
                }
                grid.push_back(p);
            }
        }
    }

    std::vector<Ref<Verlet>> pins_;
    std::vector<Ref<Constraint>> clothLinks_;
    std::vector<Ref<Constraint>> ropeLinks_;
    float gravity_ = 0.1f;
    float breakpoint_ = 15.0f;
    float applied_ = 15.0f;
};

}  // namespace

std::unique_ptr<Scene> makeRopes() { return std::make_unique<Ropes>(); }

}  // namespace kelvara::sandbox
