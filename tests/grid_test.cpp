// grid_test.cpp: the uniform grid: layout, placement of particles into cells, cell arrays,
// the order in which neighbouring cells are paired, and the pairs handed to the pair response.
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/pairs.hpp"
#include "step/engine_state.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

class GridTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        InitWorld();  // bounds 0..800 both ways
        w.gravityy = 0.0f;
    }
    // The pairs the grid offers in one pass over the current cells, in order.
    std::vector<std::pair<const Verlet*, const Verlet*>> offeredPairs()
    {
        std::vector<std::pair<const Verlet*, const Verlet*>> pairs;
        detail::forEachGridPair(w, detail::cellArray(w),
                                [&pairs](Verlet& p, Verlet& q) { pairs.emplace_back(&p, &q); });
        clearMarks();
        return pairs;
    }
    void clearMarks()
    {
        for (int i = 0; i < w.verletcount; ++i) {
            w.verlets[static_cast<std::size_t>(i)]->done = 0;
        }
    }
    Grid& cell(int x, int y) { return *w.grids[static_cast<std::size_t>(x + y * w.gridcolumns)]; }
};

// ==== Layout ====

TEST_F(GridTest, ActivateLaysCellsOverTheBounds)
{
    EXPECT_EQ(Grid::Active(), 0);
    EXPECT_EQ(Grid::IsActive(), 0);
    EXPECT_EQ(Grid::Activate(8), 1);
    EXPECT_EQ(Grid::Active(), 1);
    EXPECT_EQ(Grid::IsActive(), 1);
    EXPECT_EQ(Grid::GridSize(), 8);
    EXPECT_EQ(w.maxsize, 8);
    EXPECT_EQ(w.gridcolumns, 101);
    EXPECT_EQ(w.gridrows, 101);
    ASSERT_GE(w.grids.size(), 101u * 101u);
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 0}, {5, 7}, {0, 100}, {100, 100}}) {
        EXPECT_EQ(cell(x, y).x, x);
        EXPECT_EQ(cell(x, y).y, y);
        EXPECT_EQ(cell(x, y).VIGcount, 0);
        EXPECT_EQ(cell(x, y).VIG.size(), 20u);
    }
}

TEST_F(GridTest, ActivateOverwritesMaxsizeEitherWay)
{
    w.maxsize = 30;
    Grid::Activate(8);
    EXPECT_EQ(w.maxsize, 8);
    Grid::Activate(12);
    EXPECT_EQ(w.maxsize, 12);
    EXPECT_EQ(w.gridcolumns, 800 / 12 + 1);
}

TEST_F(GridTest, AllBoundsZeroLayOneCell)
{
    SetBounds(0, 0, 0, 0);
    Grid::Activate(8);
    EXPECT_EQ(w.gridcolumns, 1);
    EXPECT_EQ(w.gridrows, 1);
    Verlet::Create({.x = 1, .y = 1});
    Grid::Sort();
    EXPECT_EQ(cell(0, 0).VIGcount, 1);
}

// Our choice: a cell size of 0 or less is refused, returns 0 and changes nothing.
TEST_F(GridTest, NonPositiveCellSizeIsRefused)
{
    for (int size : {0, -8}) {
        EXPECT_EQ(Grid::Activate(size), 0);
        EXPECT_EQ(Grid::Active(), 0);
        EXPECT_EQ(w.gridsize, 0);
        EXPECT_EQ(w.maxsize, 0);
        EXPECT_EQ(w.grids.size(), 100u);
    }
    Grid::Activate(8);
    const Grid* first = w.grids[0].get();
    EXPECT_EQ(Grid::Activate(0), 0);
    EXPECT_EQ(Grid::Active(), 1);
    EXPECT_EQ(Grid::GridSize(), 8);
    EXPECT_EQ(w.maxsize, 8);
    EXPECT_EQ(w.gridcolumns, 101);
    EXPECT_EQ(w.grids[0].get(), first);
}

TEST_F(GridTest, ReversedBoundsLayNoCells)
{
    SetBounds(0, 0, -20, -20);  // columns and rows come out as -1
    EXPECT_EQ(Grid::Activate(8), 1);
    Verlet::Create({.x = -5, .y = -5});
    Grid::Update();  // nothing to place and nothing to pair, and no stray index
    EXPECT_TRUE(offeredPairs().empty());
}

// A world step on bounds reversed one way or both: no cell is laid, so the grid pairs nothing,
// on one thread and on two. Two overlapping particles keep their offset along each axis whose
// bounds are not reversed (along a reversed one the bounds hold both at the same place).
TEST_F(GridTest, WorldStepOnReversedBoundsPairsNothing)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    for (const Case& c :
         {Case{"rows reversed", 800, -20}, Case{"columns reversed", -20, 800}, Case{"both reversed", -20, -20}}) {
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            SetBounds(0, 0, c.width, c.height);
            SetThreads(threads);
            ASSERT_EQ(Grid::Activate(8), 1);
            auto a = Verlet::Create({.x = 20, .y = 20, .id = 1});
            auto b = Verlet::Create({.x = 22.5f, .y = 22, .id = 2});  // 3.2 apart, radii 2 and 2
            step();
            EXPECT_EQ(w.verletcount, 2);
            if (c.width > 0) {
                EXPECT_FLOAT_EQ(b->X - a->X, 2.5f);
            }
            if (c.height > 0) {
                EXPECT_FLOAT_EQ(b->Y - a->Y, 2.0f);
            }
            a->remove();
            b->remove();
        }
    }
}

// Bounds that span most of the int range, whose width has no int, still lay their cells; a
// layout whose cells would take more than the grid's memory limit is refused like a cell size
// of 0, and changes nothing.
TEST_F(GridTest, ActivateOnExtremeBounds)
{
    w.boundleft = -2'000'000'000;
    w.boundright = 2'000'000'000;
    w.boundtop = -2'000'000'000;
    w.boundbottom = 2'000'000'000;
    EXPECT_EQ(Grid::Activate(1 << 28), 1);
    EXPECT_EQ(w.gridcolumns, 15);  // 4e9 / 2^28 = 14.9, plus one
    EXPECT_EQ(w.gridrows, 15);
    EXPECT_EQ(Grid::Activate(1000), 0);  // 4 million columns of 4 million rows
    EXPECT_EQ(w.gridsize, 1 << 28);
    EXPECT_EQ(w.gridcolumns, 15);
    const int rows = static_cast<int>(detail::kMaxCells / 8192) + 1;  // 8,192 columns of these: just over
    SetBounds(0, 0, 8191, rows - 1);
    EXPECT_EQ(Grid::Activate(1), 0) << "8192 x " << rows << " cells, just over " << detail::kMaxCells;
    EXPECT_EQ(w.gridsize, 1 << 28);
    EXPECT_EQ(Grid::Activate(2), 1) << "4096 x " << (rows + 1) / 2 << " cells";
    EXPECT_EQ(w.gridcolumns, 4096);
}

// A world of 20,000 x 20,000 at cells of 8 (6.25 million cells, more than the 2^22 once refused)
// activates and steps with the grid: piles far apart touch within themselves, and the cells the
// particles leave are empty again.
TEST_F(GridTest, ALargeWorldStepsWithTheGrid)
{
    SetBounds(0, 0, 20000, 20000);
    ASSERT_EQ(Grid::Activate(8), 1);
    EXPECT_EQ(w.gridcolumns * w.gridrows, 2501 * 2501);
    w.gravityy = 0.0f;
    std::vector<Ref<Verlet>> made;
    for (const float corner : {100.0f, 19900.0f}) {
        for (int i = 0; i < 50; ++i) {
            made.push_back(Verlet::Create({.x = corner + static_cast<float>(i % 10) * 3.0f,
                                           .y = corner + static_cast<float>(i / 10) * 3.0f,
                                           .id = static_cast<int>(made.size()),
                                           .friction = 0.1f}));
        }
    }
    step();
    std::set<const Grid*> left;
    for (const Ref<Verlet>& v : made) {
        EXPECT_LT(v->fricap, 1.0f) << "every particle of a pile touches a neighbour";
        left.insert(v->GD);
        const float by = v->X < 1000.0f ? 1000.0f : -1000.0f;  // carried far off, into other cells
        v->X += by;
        v->OX += by;
    }
    step();
    std::set<const Grid*> now;
    for (const Ref<Verlet>& v : made) {
        now.insert(v->GD);
        EXPECT_EQ(left.count(v->GD), 0u);
    }
    int held = 0;
    for (const Ref<Grid>& cell : w.grids) {
        held += cell->VIGcount;
        EXPECT_TRUE(cell->VIGcount == 0 || now.count(cell.get()) == 1) << "a cell left behind still holds particles";
    }
    EXPECT_EQ(held, 100);
}

TEST_F(GridTest, ReactivationDropsOldCellsAndForgetsThem)
{
    Grid::Activate(8);
    auto v = Verlet::Create({.x = 20, .y = 20});
    Grid::Sort();
    ASSERT_EQ(v->GD, &cell(2, 2));
    std::weak_ptr<Grid> old = w.grids[2 + 2 * 101];
    SetBounds(0, 0, 80, 80);
    Grid::Activate(16);
    EXPECT_TRUE(old.expired());  // no cycle keeps an old cell alive
    EXPECT_EQ(v->GD, nullptr);   // and no particle points at a dropped cell
    EXPECT_EQ(w.gridcolumns, 6);
    for (std::size_t i = 36; i < w.grids.size(); ++i) {
        ASSERT_EQ(w.grids[i], nullptr) << "slot " << i;
    }
    Grid::Sort();
    EXPECT_EQ(v->GD, &cell(1, 1));
}

TEST_F(GridTest, RemovedParticleForgetsItsCell)
{
    Grid::Activate(8);
    auto v = Verlet::Create({.x = 20, .y = 20});
    Grid::Sort();
    ASSERT_NE(v->GD, nullptr);
    v->remove();
    step();  // a step later the particle is no longer held by the pass, only by us
    EXPECT_EQ(v->GD, nullptr);
    Grid::Activate(16);  // frees the old cells: a kept particle must not point at one
    EXPECT_EQ(v->GD, nullptr);
}

// A reaction removes a particle during the step; the step releases it at its end. Whatever the
// cells hold afterwards must be safe to walk: only registered particles. (Built with the address
// sanitizer, which takes records from the ordinary heap, walking a freed one fails here.)
TEST_F(GridTest, CellsHoldNoRemovedParticleAfterTheStep)
{
    Grid::Activate(8);
    Verlet::Create(100, 100, 4, 1, 1, 1, 0, 0, 0, 1, 7, 5, .1f, .1f, /*flid=*/1);  // removed by the reaction
    Verlet::Create(104, 100, 4, 1, 2, 1, 0, 0, 0, 1, 7, 5, .1f, .1f, /*flid=*/2);
    Verlet::Create(600, 600, 4, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FLReaction::Create(1, 2, 1, 0, nullptr, nullptr);
    step();  // nothing but the registry holds the particles
    ASSERT_EQ(w.verletcount, 2) << "the reaction removed one particle";
    std::set<const Verlet*> registered;
    for (int i = 0; i < w.verletcount; ++i) {
        registered.insert(w.verlets[static_cast<std::size_t>(i)].get());
    }
    int held = 0;
    for (int c = 0; c < w.gridcolumns * w.gridrows; ++c) {
        const Grid& g = *w.grids[static_cast<std::size_t>(c)];
        for (int k = 0; k < g.VIGcount; ++k) {
            EXPECT_TRUE(registered.contains(g.VIG[static_cast<std::size_t>(k)])) << "cell " << c;
            ++held;
        }
    }
    EXPECT_EQ(held, 2);
    Grid::Collisions();  // walks the cells and marks the particles in them
    clearMarks();
}

// ==== Placement ====

TEST_F(GridTest, SortPlacesByTruncatedCellCoordinates)
{
    SetBounds(100, 50, 800, 800);  // left 100, top 50
    Grid::Activate(8);             // 101 x 101 cells from (100, 50)
    const struct {
        const char* name;
        float x, y;
        int column, row;  // -1: in no cell
    } kCases[] = {
        {"first cell", 100, 50, 0, 0},
        {"inside", 117.5f, 75, 2, 3},
        {"on a cell border", 108, 58, 1, 1},
        {"just below the grid's right edge", 907.99f, 60, 100, 1},
        {"at the grid's right edge", 908, 60, -1, -1},
        {"less than a cell left of the bounds", 97, 60, 0, 1},
        {"a cell left of the bounds", 92, 60, -1, -1},
        {"less than a cell above the bounds", 110, 43, 1, 0},
        {"a cell above the bounds", 110, 42, -1, -1},
        {"below the last row", 110, 858, -1, -1},
    };
    std::vector<Ref<Verlet>> particles;
    for (const auto& c : kCases) {
        particles.push_back(Verlet::Create({.x = c.x, .y = c.y}));
    }
    particles[1]->setghost();  // flags do not matter for placement
    particles[2]->deactivate();
    Grid::Sort();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const auto& c = kCases[i];
        if (c.column < 0) {
            EXPECT_EQ(particles[i]->GD, nullptr) << c.name;
        } else {
            Grid& g = cell(c.column, c.row);
            EXPECT_EQ(particles[i]->GD, &g) << c.name;
            EXPECT_EQ(g.VIG[static_cast<std::size_t>(g.VIGcount - 1)], particles[i].get()) << c.name;
        }
    }
}

TEST_F(GridTest, FarOffAndUndefinedPositionsLandInNoCell)
{
    Grid::Activate(8);
    const float kFar[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
    for (float x : kFar) {
        auto v = Verlet::Create({.x = 4, .y = 4});
        v->X = x;
        Grid::Clear();
        Grid::Sort();
        EXPECT_EQ(v->GD, nullptr) << x;
        EXPECT_EQ(cell(0, 0).VIGcount, 0) << x;
        v->remove();
    }
}

TEST_F(GridTest, CellArraysGrowByTwentyAndAreKept)
{
    Grid::Activate(8);
    for (int i = 0; i < 18; ++i) {
        Verlet::Create({.x = 4, .y = 4, .id = 1});
    }
    Grid::Sort();
    EXPECT_EQ(cell(0, 0).VIG.size(), 20u);  // 18 leaves two free slots
    Verlet::Create({.x = 4, .y = 4, .id = 1});
    Grid::Clear();
    Grid::Sort();
    EXPECT_EQ(cell(0, 0).VIGcount, 19);
    EXPECT_EQ(cell(0, 0).VIG.size(), 40u);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(cell(0, 0).VIG[static_cast<std::size_t>(i)], w.verlets[static_cast<std::size_t>(i)].get());
    }
    Grid::Clear();
    EXPECT_EQ(cell(0, 0).VIGcount, 0);
    EXPECT_EQ(cell(0, 0).VIG.size(), 40u);
}

// ==== Pairs ====

TEST_F(GridTest, NeighbouringCellsArePairedOnce)
{
    Grid::Activate(8);
    const struct {
        const char* name;
        float ax, ay, bx, by;
    } kCases[] = {
        {"same cell", 10, 10, 12, 13},
        {"horizontal neighbours", 15, 10, 17, 10},
        {"vertical neighbours", 10, 15, 10, 17},
        {"diagonal down-right", 15, 15, 17, 17},
        {"diagonal down-left (empty cell's D and R)", 17, 15, 15, 17},
        {"last column and row", 799, 799, 805, 805},
        {"two cells apart", 10, 10, 26, 10},
    };
    for (const auto& c : kCases) {
        World fresh;
        WorldScope scope(fresh);
        SetBounds(0, 0, 800, 800);
        Grid::Activate(8);
        auto a = Verlet::Create({.x = c.ax, .y = c.ay});
        auto b = Verlet::Create({.x = c.bx, .y = c.by});
        Grid::Clear();
        Grid::Sort();
        std::vector<std::pair<const Verlet*, const Verlet*>> pairs;
        detail::forEachGridPair(fresh, detail::cellArray(fresh),
                                [&pairs](Verlet& p, Verlet& q) { pairs.emplace_back(&p, &q); });
        const bool apart = c.bx - c.ax > 8;
        EXPECT_EQ(pairs.size(), apart ? 0u : 1u) << c.name;
    }
}

TEST_F(GridTest, SameCellPairsPutTheFirstPlacedFirst)
{
    Grid::Activate(8);
    auto a = Verlet::Create({.x = 10, .y = 10});
    auto b = Verlet::Create({.x = 11, .y = 11});
    auto c = Verlet::Create({.x = 12, .y = 12});
    auto alone = Verlet::Create({.x = 400, .y = 400});  // a single particle pairs with nobody
    Grid::Sort();
    const auto pairs = offeredPairs();
    const std::vector<std::pair<const Verlet*, const Verlet*>> expected = {
        {a.get(), b.get()}, {a.get(), c.get()}, {b.get(), c.get()}};
    EXPECT_EQ(pairs, expected);
}

TEST_F(GridTest, VisitingOrderOfACellsNeighbours)
{
    Grid::Activate(8);
    auto g = Verlet::Create({.x = 4, .y = 4});     // cell (0, 0)
    auto r = Verlet::Create({.x = 12, .y = 4});    // (1, 0)
    auto d = Verlet::Create({.x = 4, .y = 12});    // (0, 1)
    auto dr = Verlet::Create({.x = 12, .y = 12});  // (1, 1)
    Grid::Sort();
    // g's turn: (g, R), (g, D), (D, R), (g, DR); then R's turn: (R, D of R = DR);
    // then row 1: D with its right neighbour DR
    const std::vector<std::pair<const Verlet*, const Verlet*>> expected = {{g.get(), r.get()},  {g.get(), d.get()},
                                                                           {d.get(), r.get()},  {g.get(), dr.get()},
                                                                           {r.get(), dr.get()}, {d.get(), dr.get()}};
    EXPECT_EQ(offeredPairs(), expected);
}

TEST_F(GridTest, UpdateMakesOneContactPerPair)
{
    Grid::Activate(8);
    // radius 2, 3 apart across a cell border: one contact moves each by half the overlap
    auto a = Verlet::Create({.x = 6.5f, .y = 20, .id = 1});
    auto b = Verlet::Create({.x = 9.5f, .y = 20, .id = 2});
    a->NX = 0.0f;
    b->NX = 0.0f;
    EXPECT_EQ(Grid::Update(), 0);
    EXPECT_FLOAT_EQ(a->NX, -0.5f);
    EXPECT_FLOAT_EQ(b->NX, 0.5f);
    EXPECT_EQ(a->done, 1);  // marks stay for the particle pass to clear
}

TEST_F(GridTest, CoincidentParticlesNudgeTheFirstPlaced)
{
    Grid::Activate(8);
    auto a = Verlet::Create({.x = 20, .y = 20});
    auto b = Verlet::Create({.x = 20, .y = 20});
    Grid::Update();
    EXPECT_FLOAT_EQ(a->X, 21.0f);
    EXPECT_FLOAT_EQ(b->X, 20.0f);
}

TEST_F(GridTest, WorldStepSeparatesThroughTheGrid)
{
    Grid::Activate(8);
    auto a = Verlet::Create({.x = 6.5f, .y = 20, .id = 1});
    auto b = Verlet::Create({.x = 9.5f, .y = 20, .id = 2});
    step();
    EXPECT_FLOAT_EQ(b->X - a->X, 4.0f);
    EXPECT_EQ(a->done, 0);
    EXPECT_EQ(b->done, 0);
}

// Our own mend: the grid offers only pairs that the all-pairs pass would test.
TEST_F(GridTest, GhostFirstAndTwoFixedParticlesAreNotPaired)
{
    Grid::Activate(8);
    // overlapping, with different IDs: any pair handed on would get a contact
    auto ghost = Verlet::Create({.x = 10, .y = 10, .id = 1, .friction = 0.1f});
    ghost->setghost();
    auto fixedA = Verlet::Create({.x = 11, .y = 10, .id = 2, .active = 0, .friction = 0.1f});
    auto fixedB = Verlet::Create({.x = 12, .y = 10, .id = 3, .active = 0, .friction = 0.1f});
    Grid::Update();
    // neither the ghost (first) nor the two fixed particles touched anything
    for (const auto& v : {ghost, fixedA, fixedB}) {
        EXPECT_FLOAT_EQ(v->fricap, 1.0f);
        EXPECT_FLOAT_EQ(v->X, v->OX);
    }
    clearMarks();
    // an active particle placed after the fixed ones still meets them, the fixed one first
    auto active = Verlet::Create({.x = 13, .y = 10, .id = 4, .friction = 0.1f});
    Grid::Clear();
    Grid::Sort();
    const auto pairs = offeredPairs();
    const std::vector<std::pair<const Verlet*, const Verlet*>> expected = {{fixedA.get(), active.get()},
                                                                           {fixedB.get(), active.get()}};
    EXPECT_EQ(pairs, expected);
}

TEST_F(GridTest, TwoSegmentEndsMeetOnlyAsWithoutTheGrid)
{
    // Two segments share an end point, so their fixed end particles coincide. No pass tests
    // two fixed particles: neither is nudged apart, and no reaction fires for them.
    auto first = Polyseg::Create(10, 10, 100, 10, 0, 1);
    auto second = Polyseg::Create(100, 10, 100, 100, 0, 2);
    auto marked = std::make_shared<Verlet>(*first->v2);
    marked->r = 7;
    FLReaction::Create(0, 0, 0, 0, marked, marked);  // fluid IDs 0 and 0: any tested pair
    Grid::Activate(8);
    step();
    for (const auto& end : {first->v2, second->v1}) {
        EXPECT_FLOAT_EQ(end->X, 100.0f);
        EXPECT_FLOAT_EQ(end->Y, 10.0f);
        EXPECT_EQ(end->r, 255);
    }
}

TEST_F(GridTest, RemovedParticleIsSkipped)
{
    Grid::Activate(8);
    auto a = Verlet::Create({.x = 10, .y = 10, .id = 1});
    auto b = Verlet::Create({.x = 11, .y = 10, .id = 2});
    Grid::Sort();
    b->remove();  // as a reaction might during the pass
    EXPECT_TRUE(offeredPairs().empty());
}

}  // namespace
}  // namespace kelvara::testing
