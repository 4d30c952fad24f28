// grid_equivalence_test.cpp: the grid is purely a broad phase. Over random particle clouds it
// hands the pair response exactly the pairs within reach that the all-pairs loop of the
// particle pass would, each once.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/pairs.hpp"
#include "step/engine_state.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using Pair = std::pair<const Verlet*, const Verlet*>;

Pair unordered(const Verlet& a, const Verlet& b) { return &a < &b ? Pair{&a, &b} : Pair{&b, &a}; }

// The first rejections of the pair response (turn mark, ghost, the maxsize box), without its
// effects: what decides whether an offered pair can have any effect at all.
bool withinReach(const World& w, const Verlet& p, const Verlet& q)
{
    if (q.done != 0 || q.ghost != 0) {
        return false;
    }
    float dx = p.X - q.X;
    const float dy = p.Y - q.Y;
    if (dx == 0.0f && dy == 0.0f) {
        dx = 1.0f;  // coinciding centres are handled as one unit apart
    }
    const float reach = static_cast<float>(w.maxsize);
    return std::abs(dx) < reach && std::abs(dy) < reach;
}

void clearMarks(World& w)
{
    for (int i = 0; i < w.verletcount; ++i) {
        w.verlets[static_cast<std::size_t>(i)]->done = 0;
    }
}

// The all-pairs loop of the particle pass: each active (== 1) particle in slot order takes
// its turn, ghosts included in the marking but never first; every slot is its partner.
std::set<Pair> allPairsWithinReach(World& w)
{
    std::set<Pair> pairs;
    const int count = w.verletcount;
    for (int i = 0; i < count; ++i) {
        Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        if (p.active != 1) {
            continue;
        }
        p.done = 1;
        if (p.ghost != 0) {
            continue;
        }
        for (int j = 0; j < count; ++j) {
            const Verlet& q = *w.verlets[static_cast<std::size_t>(j)];
            if (withinReach(w, p, q)) {
                pairs.insert(unordered(p, q));
            }
        }
    }
    clearMarks(w);
    return pairs;
}

struct CloudCase {
    const char* name;
    unsigned seed;
    int left, top, width, height, cellsize;
    int scattered;  // particles anywhere on the grid, including less than a cell outside the bounds
    int onBorders;  // particles exactly on cell borders
    int crowd;      // particles packed into one cell (grows its array)
};
constexpr CloudCase kClouds[] = {
    {"Sparse", 1, 0, 0, 800, 800, 8, 600, 50, 0},
    {"DenseWithCrowd", 2, 0, 0, 120, 96, 8, 900, 100, 45},
    {"OffsetBounds", 3, -50, 30, 400, 220, 8, 1200, 150, 25},
    {"CoarseCells", 4, 10, 10, 300, 300, 16, 900, 100, 30},
    {"OddSizes", 5, 0, 0, 103, 77, 7, 700, 80, 20},
};

class GridEquivalence : public KelvaraTest, public ::testing::WithParamInterface<CloudCase> {};

TEST_P(GridEquivalence, OffersTheAllPairsSetOnce)
{
    const CloudCase& c = GetParam();
    SetBounds(c.left, c.top, c.width, c.height);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> radius(0.5f, static_cast<float>(c.cellsize - 2) / 2.0f);
    Grid::Activate(c.cellsize);
    const float size = static_cast<float>(c.cellsize);
    // the grid covers from one cell before the bounds (column 0 is reached from there) to the
    // end of its last column and row
    const float x0 = static_cast<float>(c.left) - size + 0.01f;
    const float y0 = static_cast<float>(c.top) - size + 0.01f;
    const float spanX = static_cast<float>(w.gridcolumns + 1) * size - 0.02f;
    const float spanY = static_cast<float>(w.gridrows + 1) * size - 0.02f;

    auto place = [&](float x, float y) {
        auto v = Verlet::Create({.x = x, .y = y, .radius = radius(rng), .id = static_cast<int>(rng() % 4)});
        const float flag = unit(rng);
        if (flag < 0.15f) {
            v->deactivate();
        } else if (flag < 0.20f) {
            v->active = 2;  // integrated but never first in a pair
        }
        if (unit(rng) < 0.1f) {
            v->setghost();
        }
    };
    for (int i = 0; i < c.scattered; ++i) {
        place(x0 + unit(rng) * spanX, y0 + unit(rng) * spanY);
    }
    for (int i = 0; i < c.onBorders; ++i) {
        const int column = static_cast<int>(rng() % static_cast<unsigned>(w.gridcolumns));
        const int row = static_cast<int>(rng() % static_cast<unsigned>(w.gridrows));
        const float bx = static_cast<float>(c.left) + static_cast<float>(column) * size;
        const float by = static_cast<float>(c.top) + static_cast<float>(row) * size;
        place(bx, rng() % 2 ? by : by + unit(rng) * size);
    }
    const float crowdX = static_cast<float>(c.left) + 2.0f * size, crowdY = static_cast<float>(c.top) + size;
    for (int i = 0; i < c.crowd; ++i) {
        place(crowdX + unit(rng) * (size - 0.01f), crowdY + unit(rng) * (size - 0.01f));
    }
    place(crowdX + 1.0f, crowdY + 1.0f);  // two particles at the very same point
    place(crowdX + 1.0f, crowdY + 1.0f);
    w.maxsize = c.cellsize;  // the grid's reach; creating the particles never raised it past this

    const std::set<Pair> expected = allPairsWithinReach(w);

    Grid::Clear();
    Grid::Sort();
    std::vector<Pair> offered;
    std::set<Pair> effective;
    detail::forEachGridPair(w, detail::cellArray(w), [&](Verlet& p, Verlet& q) {
        offered.push_back(unordered(p, q));
        if (withinReach(w, p, q)) {
            effective.insert(unordered(p, q));
        }
    });
    clearMarks(w);

    std::vector<Pair> sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a pair was offered twice";
    EXPECT_EQ(effective, expected);
    EXPECT_GT(expected.size(), 50u) << "the cloud should be dense enough to mean something";
    if (c.crowd > 18) {
        const int column = static_cast<int>((crowdX - static_cast<float>(c.left)) / size);
        const int row = static_cast<int>((crowdY - static_cast<float>(c.top)) / size);
        EXPECT_GT(w.grids[static_cast<std::size_t>(column + row * w.gridcolumns)]->VIG.size(), 20u);
    }
}
INSTANTIATE_TEST_SUITE_P(Clouds, GridEquivalence, ::testing::ValuesIn(kClouds),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvara::testing
