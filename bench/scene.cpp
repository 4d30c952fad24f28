// scene.cpp: the scenes the benchmarks measure.
#include "scene.hpp"

#include <algorithm>
#include <memory>

#include <kelvara/platform/embedded.hpp>
#include <kelvara/platform/image.hpp>
#include <kelvara/platform/random.hpp>
#include "grid/pairs.hpp"

#include "demo_world.hpp"
#include "spawner.hpp"

namespace kelvara::bench {

// Sets up the two benchmark worlds, fills them step by step and counts the pairs their grids hold.
// Engine calls such as UpdateWorld take no world argument, so a WorldScope must be open around
// them. BenchScene owns one of the two scenes and forwards to it: a build alternates spawn and
// advance until the count is reached, and later advance calls are the timed units. The two
// counting functions only read a world, and their figures describe the cells as the latest step
// left them.
ImageRef loadBlockImage()
{
    platform::setAutoMidHandle(true);
    if (ImageRef image = platform::loadImage("kelvara block.png")) {
        return image;
    }
    auto standIn = std::make_shared<Image>();
    standIn->width = 30;
    standIn->height = 30;
    standIn->handlex = 15.0f;
    standIn->handley = 15.0f;
    return standIn;
}

DemoScene::DemoScene(const ImageRef& blockimage, std::uint64_t seed) : blockimage_(blockimage)
{
    platform::SeedRnd(seed);
    demo::setUpWorldWithoutDisplay(world);
}

void DemoScene::spawn()
{
    // The count before the increment is the box's index, so the first box is spawned as number 0.
    WorldScope scope(world);
    demo::SpawnBox(boxcount, blockimage_);
    ++boxcount;
}

void DemoScene::spawnUntil(int boxes)
{
    // spawn() opens a scope of its own that ends when it returns; this one covers the UpdateWorld
    // call in the loop.
    WorldScope scope(world);
    while (boxcount < boxes) {
        spawn();
        UpdateWorld(1);
    }
}

// ==== The disc scene ====

DiscScene::DiscScene()
{
    WorldScope scope(world);
    SetBounds(0, 0, DiscRules::kBoxSize, DiscRules::kBoxSize);
    Grid::Activate(DiscRules::kCellSize);
    world.gravityx = 0.0f;
    // 20 / 480^2 is about 0.0000868 pixels per step per step, and the damping 1 - 40 / 480^2 is
    // about 0.999826.
    world.gravityy = DiscRules::gravityPerStep();
    world.damping = DiscRules::dampingPerStep();
}

int DiscScene::emit(int most)
{
    WorldScope scope(world);
    // A request for 25 gives 20 discs, and a negative one gives none.
    const int discs = std::clamp(most, 0, DiscRules::kEmittedPerFrame);
    for (int i = 0; i < discs; ++i) {
        // The 1.1 spacing exceeds the 1.0 diameter, so discs of one batch start apart; a full
        // batch spans y = 10 to 30.9.
        const float y = DiscRules::kEmitTop + DiscRules::kEmitSpacing * static_cast<float>(i);
        Verlet::Create({.x = DiscRules::kEmitX,
                        .y = y,
                        .radius = DiscRules::kRadius,
                        .mass = DiscRules::kMass,
                        .id = disccount,
                        .oldOffsetX = DiscRules::kEmitOldOffsetX,
                        .friction = DiscRules::kFriction});
        ++disccount;
    }
    return discs;
}

void DiscScene::frame()
{
    WorldScope scope(world);
    UpdateWorld(DiscRules::kStepsPerFrame);
}

void DiscScene::emitUntil(int discs)
{
    while (disccount < discs) {
        // Passing the shortfall keeps the last batch from overshooting: 50 discs arrive as 20, 20
        // and 10, each batch followed by a frame.
        emit(discs - disccount);
        frame();
    }
}

// ==== The scene table ====

const SceneInfo* findScene(std::string_view name)
{
    for (const SceneInfo& info : kScenes) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

namespace {

// Relies on the order of kScenes, boxes first and discs second; reordering the table must change
// this too.
const SceneInfo& infoOf(SceneKind kind) { return kind == SceneKind::Boxes ? kScenes[0] : kScenes[1]; }

}  // namespace

BenchScene::BenchScene(SceneKind kind, std::uint64_t seed) : info_(&infoOf(kind))
{
    if (kind == SceneKind::Boxes) {
        // Loaded once, when the first box scene is built, and shared by later ones.
        static const ImageRef blockimage = loadBlockImage();
        boxes_ = std::make_unique<DemoScene>(blockimage, seed);
    } else {
        discs_ = std::make_unique<DiscScene>();
    }
}

BenchScene::~BenchScene() = default;

// The constructor fills exactly one of the two pointers, so an empty boxes_ means discs_ is set.
World& BenchScene::world() { return boxes_ ? boxes_->world : discs_->world; }

const World& BenchScene::world() const { return boxes_ ? boxes_->world : discs_->world; }

int BenchScene::count() const { return boxes_ ? boxes_->boxcount : discs_->disccount; }

int BenchScene::spawn(int most)
{
    // Without this check the box branch would add a box even when none was asked for.
    if (most <= 0) {
        return 0;
    }
    if (boxes_) {
        boxes_->spawn();
        return 1;
    }
    return discs_->emit(most);
}

void BenchScene::advance()
{
    WorldScope scope(world());
    UpdateWorld(info_->stepsPerUnit);
}

void BenchScene::buildUntil(int count)
{
    while (this->count() < count) {
        spawn(count - this->count());
        advance();
    }
}

// ==== Counts of the grid's last pass ====

// Per cell g with right R, lower D and lower-right DR neighbours, in the grid pass's order:
// g with itself, g-R, g-D, D-R, g-DR, and D-R alone when g is empty.
std::int64_t gridPairsOffered(const World& w)
{
    const int columns = w.gridcolumns;
    const int rows = w.gridrows;
    auto countAt = [&w, columns](int x, int y) -> std::int64_t {
        return w.grids[static_cast<std::size_t>(x + y * columns)]->VIGcount;
    };
    std::int64_t pairs = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const bool hasRight = x < columns - 1;
            const bool hasDown = y < rows - 1;
            const std::int64_t g = countAt(x, y);
            const std::int64_t right = hasRight ? countAt(x + 1, y) : 0;
            const std::int64_t down = hasDown ? countAt(x, y + 1) : 0;
            const std::int64_t downRight = hasRight && hasDown ? countAt(x + 1, y + 1) : 0;
            // With 3 in g, 2 right, 1 down and 1 down-right: 3 + 6 + 3 + 3 + 2 = 17. The down *
            // right term belongs here because no other cell visits that diagonal.
            pairs += g * (g - 1) / 2 + g * right + g * down + g * downRight + down * right;
        }
    }
    return pairs;
}

// The offered pairs (as gridPairsOffered counts them) whose discs overlap and whose IDs
// differ: the pairs that get a contact response, as the positions stand after the step.
std::int64_t gridContacts(const World& w, float margin)
{
    auto touching = [margin](const Verlet& p, const Verlet& q) {
        if (p.ID == q.ID || p.ghost != 0 || q.ghost != 0) {
            return false;
        }
        const double dx = static_cast<double>(p.X) - q.X;
        const double dy = static_cast<double>(p.Y) - q.Y;
        // Two discs of Siz 0.5 with margin 0.1 count only when their centres are closer than 0.9;
        // the strict comparison leaves out exact touching.
        const double reach = static_cast<double>(p.Siz) + q.Siz - margin;
        return dx * dx + dy * dy < reach * reach;
    };
    auto between = [&](const Grid& a, const Grid& b) -> std::int64_t {
        std::int64_t n = 0;
        for (int i = 0; i < a.VIGcount; ++i) {
            // Within one cell, starting after i takes each pair once and never a particle with
            // itself; two different cells need the full product.
            const int from = &a == &b ? i + 1 : 0;
            for (int j = from; j < b.VIGcount; ++j) {
                n += touching(*a.VIG[static_cast<std::size_t>(i)], *b.VIG[static_cast<std::size_t>(j)]) ? 1 : 0;
            }
        }
        return n;
    };
    const Grid* const cells = w.grids.empty() ? nullptr : w.grids[0].get();  // one block, in cell order
    std::int64_t contacts = 0;
    detail::forEachCellPair(
        w.gridcolumns, w.gridrows, [cells](int c) { return cells[c].VIGcount == 0; },
        [&](int a, int b) { contacts += between(cells[a], cells[b]); });
    return contacts;
}

}  // namespace kelvara::bench
