// scene_fluids.cpp: water poured onto a pool of lava, where the water boils away and the lava
// sets into stone (a fluid property and a reaction), and slime, a second fluid whose drops
// bond to each other more strongly than to anything else.
#include <cmath>
#include <cstdio>
#include <memory>

#include "scene.hpp"

namespace kelvara::sandbox {

namespace {

// Fluid IDs pick the rules; the collision IDs are the same numbers.
constexpr int kWater = 1;
constexpr int kLava = 2;
constexpr int kStone = 3;
constexpr int kSlime = 4;
constexpr int kPourSteps = 400;
constexpr int kSlimeColumns = 12;
constexpr int kSlimeRows = 12;
// A fluid property's radius and length are each drop's share: a pair bonds within twice the
// radius and rests at twice the length, here the 7 units between the drops of the block.
constexpr float kSlimeRadius = 5.0f;
constexpr float kSlimeLength = 3.5f;
constexpr float kSlimeSpacing = 2.0f * kSlimeLength;

class Fluids final : public Scene {
public:
    void build() override
    {
        World& w = world();
        w.gravityy = 0.07f;
        w.damping = 0.99f;  // calms the splashes
        for (int id : {kWater, kLava, kStone, kSlime}) {
            AddIDALL(id);  // drops of one kind meet each other
        }
        lava_ = FLProperty::Create(kLava, kLava, lavaRadius_, lavaLength_, lavaFlex_, 0.3f);
        slime_ = FLProperty::Create(kSlime, kSlime, kSlimeRadius, kSlimeLength, slimeFlex_, 0.4f);
        // the stone the lava turns into: a template, never registered in the world itself
        auto stone = std::make_shared<Verlet>();
        stone->Siz = 4.0f;
        stone->mass = 2.0f;
        stone->ID = kStone;
        stone->flid = kStone;
        stone->fricap = 1.0f;
        stone->friccr = 0.1f;
        stone->hidden = 1;  // drawn
        stone->color(150, 150, 160);
        FLReaction::Create(kWater, kLava, /*v1delt=*/1, /*v2delt=*/0, /*v1cpy=*/nullptr, /*v2cpy=*/stone);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 38; ++col) {
                const float x = 410.0f + static_cast<float>(col) * 10.0f + static_cast<float>(row % 2) * 5.0f;
                lavaDrop(x, 790.0f - static_cast<float>(row) * 9.0f);
            }
        }
        slimeBlock(30.0f, 700.0f, kSlimeColumns, kSlimeRows);  // on the floor, clear of the water
        Grid::Activate(16);
    }

    void beforeStep(long long step) override
    {
        lava_->set(kLava, kLava, lavaRadius_, lavaLength_, lavaFlex_, 0.3f);
        slime_->set(kSlime, kSlime, kSlimeRadius, kSlimeLength, slimeFlex_, 0.4f);
        const long long every = std::lround(pourEvery_);
        if (step < kPourSteps && every > 0 && step % every == 0) {
            for (int i = 0; i < 2; ++i) {  // a pair of drops leaves the spout at 7.5 units a step
                waterDrop(20.0f, 460.0f + static_cast<float>(i) * 9.0f, 7.5f);
            }
        }
    }

    void spawn(float x, float y) override { slimeBlock(x, y, 4, 4); }

    std::vector<Param> params() override
    {
        return {{"water bonding radius", &waterRadius_, 4.0f, 12.0f},
                {"water link length", &waterLength_, 2.0f, 10.0f},
                {"water stiffness", &waterFlex_, 0.0f, 1.0f},
                {"lava pair radius", &lavaRadius_, 4.0f, 12.0f},
                {"lava pair length", &lavaLength_, 2.0f, 10.0f},
                {"lava pair stiffness", &lavaFlex_, 0.0f, 1.0f},
                {"slime pair stiffness", &slimeFlex_, 0.0f, 0.5f},
                {"steps per water pair", &pourEvery_, 1.0f, 30.0f, true}};
    }

    // Lava met by water turned to stone and the water went; the slime holds together.
    Claim claim() const override
    {
        const int stones = countFluid(kStone);
        const int water = countFluid(kWater);
        const int blob = largestSlimeBlob();
        char text[200];
        std::snprintf(text, sizeof text,
                      "lava turned to stone: %d of %d, water boiled away: %d of %d, largest slime blob: %d of %d drops",
                      stones, lavaMade_, waterMade_ - water, waterMade_, blob, slimeMade_);
        return {text, stones > 0 && water < waterMade_ && 2 * blob > slimeMade_};
    }

private:
    void lavaDrop(float x, float y)
    {
        Ref<Verlet> d = Verlet::Create({.x = x,
                                        .y = y,
                                        .radius = 5,
                                        .mass = 2,
                                        .id = kLava,
                                        .fluid = 1,
                                        .flrad = 7,
                                        .fllen = 5,
                                        .flflex = 0.2f,
                                        .flflexi = 0.2f,
                                        .flid = kLava});
        d->color(255, 90, 20);
        ++lavaMade_;
    }

    // -vx as the old position's offset: a velocity toward +x
    void waterDrop(float x, float y, float vx)
    {
        Ref<Verlet> d = Verlet::Create({.x = x,
                                        .y = y,
                                        .radius = 4,
                                        .id = kWater,
                                        .oldOffsetX = -vx,
                                        .fluid = 1,
                                        .flrad = waterRadius_,
                                        .fllen = waterLength_,
                                        .flflex = waterFlex_,
                                        .flflexi = 0.2f,
                                        .flid = kWater});
        d->color(60, 150, 255);
        ++waterMade_;
    }

    // Drops in rows offset by half a step, every neighbour at the links' rest length: a square
    // lattice would not do, its diagonals bond too and pull it together with a jolt.
    void slimeBlock(float x, float y, int columns, int rows)
    {
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                slimeDrop(x + kSlimeSpacing * (static_cast<float>(col) + 0.5f * static_cast<float>(row % 2)),
                          y + kSlimeSpacing * 0.866f * static_cast<float>(row));
            }
        }
    }

    void slimeDrop(float x, float y)
    {
        Ref<Verlet> d = Verlet::Create({.x = x,
                                        .y = y,
                                        .radius = 3.5f,
                                        .mass = 1.5f,
                                        .id = kSlime,
                                        .fluid = 1,
                                        .flrad = kSlimeRadius,
                                        .fllen = kSlimeLength,
                                        .flflex = 0.3f,
                                        .flflexi = 0.3f,
                                        .flid = kSlime});
        d->color(120, 230, 80);
        ++slimeMade_;
    }

    // Slime drops within bonding reach of each other (twice the property's radius) form one blob.
    int largestSlimeBlob() const
    {
        const World& w = world();
        std::vector<const Verlet*> drops;
        for (int i = 0; i < w.verletcount; ++i) {
            if (w.verlets[static_cast<std::size_t>(i)]->flid == kSlime) {
                drops.push_back(w.verlets[static_cast<std::size_t>(i)].get());
            }
        }
        std::vector<int> blob(drops.size(), -1);
        int largest = 0;
        for (std::size_t start = 0; start < drops.size(); ++start) {
            if (blob[start] >= 0) {
                continue;
            }
            std::vector<std::size_t> todo{start};
            blob[start] = static_cast<int>(start);
            int size = 0;
            while (!todo.empty()) {
                const Verlet& a = *drops[todo.back()];
                todo.pop_back();
                ++size;
                for (std::size_t k = 0; k < drops.size(); ++k) {
                    const float dx = a.X - drops[k]->X, dy = a.Y - drops[k]->Y;
                    constexpr float reach = 2.0f * kSlimeRadius;
                    if (blob[k] < 0 && dx * dx + dy * dy < reach * reach) {
                        blob[k] = static_cast<int>(start);
                        todo.push_back(k);
                    }
                }
            }
            largest = size > largest ? size : largest;
        }
        return largest;
    }

    Ref<FLProperty> lava_;
    Ref<FLProperty> slime_;
    int lavaMade_ = 0;
    int waterMade_ = 0;
    int slimeMade_ = 0;
    float waterRadius_ = 7.0f;
    float waterLength_ = 5.0f;
    float waterFlex_ = 0.1f;
    float lavaRadius_ = 6.5f;
    float lavaLength_ = 5.0f;
    float lavaFlex_ = 0.5f;
    float slimeFlex_ = 0.15f;
    float pourEvery_ = 2.0f;
};

}  // namespace

std::unique_ptr<Scene> makeFluids() { return std::make_unique<Fluids>(); }

}  // namespace kelvara::sandbox
