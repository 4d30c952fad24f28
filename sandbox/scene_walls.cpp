// scene_walls.cpp: solid constraints as walls that particles bounce off: two fixed ramps that
// falling balls glance off, and a stirrer of two crossed bars turning through the heap on the
// floor. The engine's contact marks are drawn where balls meet them.
#include <cmath>
#include <cstdio>

#include <kelvara/platform/random.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

using platform::Rnd;

constexpr int kWallID = 900;  // a ball is never caught by a wall that shares its ID
constexpr float kStirX = 400.0f;
constexpr float kStirY = 640.0f;
constexpr float kStirArm = 150.0f;    // the arms reach down into the heap on the floor
constexpr float kWallMass = 1000.0f;  // heavy ends take almost none of a contact's shift
constexpr float kDegrees = 3.14159265f / 180.0f;

class Walls final : public Scene {
public:
    void build() override
    {
        world().gravityy = gravity_;
        // a solid constraint is a wall between its two particles; these are fixed in place
        wall(80, 220, 330, 330);
        wall(720, 220, 470, 330);
        for (int k = 0; k < 4; ++k) {
            stirrer_[k] = wallEnd(kStirX, kStirY);
        }
        placeStirrer(false);
        Constraint::Create(stirrer_[0], stirrer_[2], 1.0f, 0, /*solid=*/1, -1.0f);  // two crossed bars
        Constraint::Create(stirrer_[1], stirrer_[3], 1.0f, 0, /*solid=*/1, -1.0f);
        Grid::Activate(16);
    }

    void beforeStep(long long step) override
    {
        world().gravityy = gravity_;
        // the host moves the walls: the fixed ends back where they belong (contacts shift
        // them a little), the stirrer's ends a turn further with their last place as the old one
        for (const Ref<Verlet>& end : fixed_) {
            end->X = end->OX;
            end->Y = end->OY;
        }
        angle_ += stirSpeed_;
        placeStirrer(true);
        const long long every = std::lround(pourEvery_);
        if (every > 0 && step % every == 0 && made_ < std::lround(maxBalls_)) {
            ball(static_cast<float>(Rnd(100, 700)), 20.0f);
        }
    }

    void afterStep(const Counts& counts) override { contacts_ += counts.wallContacts; }

    void spawn(float x, float y) override { ball(x, y); }

    void drawPlain() override
    {
        DrawVerlets();
        drawConstraintLines(255, 150, 60, /*solidOnly=*/true);
    }

    std::vector<Param> params() override
    {
        return {{"gravity", &gravity_, 0.0f, 0.5f},
                {"stirrer, degrees a step", &stirSpeed_, -6.0f, 6.0f},
                {"steps per ball", &pourEvery_, 1.0f, 60.0f, true},
                {"balls to pour", &maxBalls_, 0.0f, 400.0f, true}};
    }

    // Balls meet the walls: the engine made contacts with them.
    Claim claim() const override
    {
        char text[128];
        std::snprintf(text, sizeof text, "%d balls, %lld wall contacts", made_, contacts_);
        return {text, made_ > 0 && contacts_ > 0};
    }

private:
    static Ref<Verlet> wallEnd(float x, float y)
    {
        Ref<Verlet> end = Verlet::Create({.x = x, .y = y, .radius = 2, .mass = kWallMass, .id = kWallID, .active = 0});
        end->color(255, 150, 60);
        return end;
    }

    void wall(float x1, float y1, float x2, float y2)
    {
        fixed_.push_back(wallEnd(x1, y1));
        fixed_.push_back(wallEnd(x2, y2));
        Constraint::Create(fixed_[fixed_.size() - 2], fixed_.back(), 1.0f, 0, /*solid=*/1, -1.0f);
    }

    // The four arm ends at the current angle; with `moving`, the last place becomes the old one.
    void placeStirrer(bool moving)
    {
        for (int k = 0; k < 4; ++k) {
            Verlet& end = *stirrer_[k];
            const float a = (angle_ + 90.0f * static_cast<float>(k)) * kDegrees;
            end.OX = moving ? end.X : kStirX + kStirArm * std::cos(a);
            end.OY = moving ? end.Y : kStirY + kStirArm * std::sin(a);
            end.X = kStirX + kStirArm * std::cos(a);
            end.Y = kStirY + kStirArm * std::sin(a);
        }
    }

    void ball(float x, float y)
    {
        Ref<Verlet> b = Verlet::Create({.x = x, .y = y, .radius = 5, .id = ++made_, .friction = 0.01f});
        const int green = static_cast<int>(Rnd(150, 255));  // drawn before red, as always
        b->color(static_cast<int>(Rnd(150, 255)), green, 255);
    }

    std::vector<Ref<Verlet>> fixed_;
    Ref<Verlet> stirrer_[4];
    float angle_ = 0.0f;
    int made_ = 0;
    long long contacts_ = 0;
    float gravity_ = 0.15f;
    float stirSpeed_ = 1.5f;
    float pourEvery_ = 3.0f;
    float maxBalls_ = 150.0f;
};

}  // namespace

std::unique_ptr<Scene> makeWalls() { return std::make_unique<Walls>(); }

}  // namespace kelvara::sandbox
