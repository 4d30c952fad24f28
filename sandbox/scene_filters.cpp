// scene_filters.cpp: collision filters, coloured by group. Red balls share an ID, so they pass
// through each other; green ones too, and an exclusion lets red and green pass through each
// other as well. Blue balls share an ID listed with AddIDALL, so they collide with each other
// after all and pile up. A heavy white ball with an ID of its own collides with everything.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <kelvara/platform/random.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

using platform::Rnd;

constexpr int kRed = 1;
constexpr int kBlue = 2;
constexpr int kGreen = 3;
constexpr int kWhite = 4;
constexpr float kRadius = 6.0f;

struct Group {
    int id;
    int r, g, b;
};
constexpr Group kGroups[] = {{kRed, 255, 80, 80}, {kBlue, 80, 140, 255}, {kGreen, 90, 220, 90}};

// Pairs of the two IDs whose centres are closer than one radius: balls that collide never get
// that close, so only balls that pass through each other count.
int deepOverlaps(int idA, int idB)
{
    const World& w = world();
    int n = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& a = *w.verlets[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < w.verletcount; ++k) {
            const Verlet& b = *w.verlets[static_cast<std::size_t>(k)];
            const bool pair = (a.ID == idA && b.ID == idB) || (a.ID == idB && b.ID == idA);
            const float dx = a.X - b.X, dy = a.Y - b.Y;
            n += pair && dx * dx + dy * dy < kRadius * kRadius ? 1 : 0;
        }
    }
    return n;
}

class Filters final : public Scene {
public:
    void build() override
    {
        world().gravityy = 0.1f;
        AddIDALL(kBlue);               // blue meets blue after all
        AddIDExclusion(kRed, kGreen);  // red and green pass through each other
        for (int i = 0; i < 60; ++i) {
            ball(kGroups[0], 150.0f + static_cast<float>(i % 6) * 14.0f, 120.0f + static_cast<float>(i / 6) * 14.0f);
        }
        for (int i = 0; i < 40; ++i) {  // green falls on the red heap
            ball(kGroups[2], 155.0f + static_cast<float>(i % 5) * 14.0f, 20.0f + static_cast<float>(i / 5) * 12.0f);
        }
        for (int i = 0; i < 80; ++i) {
            ball(kGroups[1], 530.0f + static_cast<float>(i % 10) * 14.0f, 300.0f + static_cast<float>(i / 10) * 14.0f);
        }
        // the white ball falls on the red and green heap, and lies on it
        Ref<Verlet> white =
            Verlet::Create({.x = 200, .y = 40, .radius = 14, .mass = 8, .id = kWhite, .friction = 0.01f});
        white->color(255, 255, 255);
        Grid::Activate(8);
    }

    void spawn(float x, float y) override
    {
        const int group = std::clamp(static_cast<int>(std::lround(spawnGroup_)), 1, 3) - 1;
        for (int i = 0; i < 5; ++i) {
            const float dy = static_cast<float>(Rnd(-10, 10));  // drawn before dx, as always
            ball(kGroups[group], x + static_cast<float>(Rnd(-10, 10)), y + dy);
        }
    }

    std::vector<Param> params() override
    {
        return {{"right click spawns group (1 red, 2 blue, 3 green)", &spawnGroup_, 1.0f, 3.0f, true}};
    }

    // The filtered groups overlap (red with red, red with green); the blue pile does not.
    Claim claim() const override
    {
        const int redRed = deepOverlaps(kRed, kRed);
        const int redGreen = deepOverlaps(kRed, kGreen);
        const int blueBlue = deepOverlaps(kBlue, kBlue);
        char text[160];
        std::snprintf(text, sizeof text, "overlapping pairs: red-red %d, red-green %d, blue-blue %d", redRed, redGreen,
                      blueBlue);
        return {text, redRed > 0 && redGreen > 0 && blueBlue == 0};
    }

private:
    static void ball(const Group& group, float x, float y)
    {
        Ref<Verlet> b = Verlet::Create({.x = x, .y = y, .radius = kRadius, .id = group.id, .friction = 0.01f});
        b->color(group.r, group.g, group.b);
    }

    float spawnGroup_ = 2.0f;
};

}  // namespace

std::unique_ptr<Scene> makeFilters() { return std::make_unique<Filters>(); }

}  // namespace kelvara::sandbox
