// scene_funnel.cpp: balls poured through a funnel of segments past a rotating paddle onto a
// sloping floor; every so often a fast ball is shot down through the neck. The segments'
// swept test keeps even the fast balls from tunnelling.
#include <cmath>
#include <cstdio>

#include <kelvara/platform/random.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

using platform::Rnd;

constexpr int kSegmentID = 0;
// Balls share one ID, so they pass through each other and only the segments act on them: the
// swept test follows each ball's own motion, and a ball that others shoved across a segment
// (in a pile, say) would not be caught.
constexpr int kBallID = 1;
constexpr float kRadius = 6.0f;
// The floor slopes down from beyond the left bound (a ball at a segment's very end can miss it)
// to the gutter on the right, where balls slide off. It is one segment: a ball exactly on the
// joint of two would meet neither.
constexpr float kFloorLeft = -40.0f;
constexpr float kFloorRight = 760.0f;
constexpr float kFloorHigh = 640.0f;
constexpr float kFloorLow = 775.0f;
constexpr float kPaddleX = 400.0f;
constexpr float kPaddleY = 490.0f;

// The floor's height under x (between its two ends).
float floorAt(float x) { return kFloorHigh + (kFloorLow - kFloorHigh) * (x - kFloorLeft) / (kFloorRight - kFloorLeft); }

class Funnel final : public Scene {
public:
    void build() override
    {
        World& w = world();
        w.gravityy = gravity_;
        constexpr float f = 0.01f;
        Polyseg::Create(80, 140, 360, 290, f, kSegmentID);  // the funnel: an 80-unit neck
        Polyseg::Create(720, 140, 440, 290, f, kSegmentID);
        Polyseg::Create(40, 380, 170, 430, f, kSegmentID);  // ramps that catch what the paddle throws
        Polyseg::Create(760, 380, 630, 430, f, kSegmentID);
        paddle_ = Polyseg::Create(kPaddleX - 200, kPaddleY, kPaddleX + 200, kPaddleY, f, kSegmentID);
        Polyseg::Create(kFloorLeft, kFloorHigh, kFloorRight, kFloorLow, /*friction=*/0.0f, kSegmentID);
        Grid::Activate(16);
    }

    void beforeStep(long long step) override
    {
        world().gravityy = gravity_;
        RotatePolyseg(paddle_, paddleSpeed_, kPaddleX, kPaddleY);  // ends 200 units from the centre
        const long long every = std::lround(pourEvery_);
        if (every > 0 && step % every == 0 && alive() < std::lround(maxBalls_)) {
            // one number a statement (a call's arguments go in the order the compiler chooses): vx
            // is drawn before x, as always
            const auto vx = static_cast<float>(Rnd(-1, 1));
            const auto x = static_cast<float>(Rnd(150, 650));
            ball(x, 30.0f, vx, 0.0f, false);
        }
        const long long fastEvery = std::lround(fastEvery_);
        if (fastEvery > 0 && step % fastEvery == fastEvery / 2) {
            // 30 units a step, five times a ball's diameter: only a swept test stops it
            ball(430.0f, 20.0f, 0.0f, 30.0f, true);
            ++fast_;
        }
    }

    // Balls that slid off the floor go as they leave it (before they could roll back under it
    // along the world's bottom), so the pour can go on for ever.
    void afterStep(const Counts&) override
    {
        World& w = world();
        for (int i = w.verletcount - 1; i >= 0; --i) {
            Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            if (p.ppolyseg == 0 && p.X > kFloorRight && p.Y > kFloorLow - 30.0f) {
                p.remove();
                ++drained_;
            }
        }
    }

    void spawn(float x, float y) override { ball(x, y, 0.0f, 0.0f, false); }

    std::vector<Param> params() override
    {
        return {{"gravity", &gravity_, 0.0f, 0.6f},
                {"paddle, degrees a step", &paddleSpeed_, -5.0f, 5.0f},
                {"steps per ball", &pourEvery_, 1.0f, 60.0f, true},
                {"most balls", &maxBalls_, 0.0f, 600.0f, true},
                {"steps per fast ball", &fastEvery_, 0.0f, 300.0f, true}};
    }

    // No ball's centre lies under the floor between its ends.
    Claim claim() const override
    {
        const World& w = world();
        int below = 0;
        for (int i = 0; i < w.verletcount; ++i) {
            const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            if (p.ppolyseg == 0 && p.X > kFloorLeft && p.X < kFloorRight && p.Y > floorAt(p.X)) {
                ++below;
            }
        }
        char text[160];
        std::snprintf(text, sizeof text, "%d balls poured (%d fast), %d drained, %d below the floor", made_, fast_,
                      drained_, below);
        return {text, made_ > 0 && drained_ > 0 && below == 0};
    }

private:
    int alive() const { return made_ - drained_; }

    void ball(float x, float y, float vx, float vy, bool fast)
    {
        ++made_;
        Ref<Verlet> b = Verlet::Create(
            {.x = x, .y = y, .radius = kRadius, .id = kBallID, .oldOffsetX = -vx, .oldOffsetY = -vy, .friction = 0.0f});
        if (fast) {
            b->color(255, 80, 80);
        } else {
            const int green = static_cast<int>(Rnd(160, 230));  // drawn before red, as always
            b->color(static_cast<int>(Rnd(80, 140)), green, 255);
        }
    }

    Ref<Polyseg> paddle_;
    int made_ = 0;
    int fast_ = 0;
    int drained_ = 0;
    float gravity_ = 0.2f;
    float paddleSpeed_ = 1.0f;
    float pourEvery_ = 3.0f;
    float maxBalls_ = 200.0f;
    float fastEvery_ = 45.0f;
};

}  // namespace

std::unique_ptr<Scene> makeFunnel() { return std::make_unique<Funnel>(); }

}  // namespace kelvara::sandbox
