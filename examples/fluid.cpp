// fluid: water poured onto a pool of lava; where the two meet, the lava sets into stone.
//
// Fluid particles do not bounce off each other: every step, each one links to the particles
// within its bonding radius, and the links pull and push them toward a rest length. Rules
// for pairs of fluid IDs change that: an FLProperty gives a pair its own bonding radius,
// length and stiffness, and an FLReaction turns or removes particles when two kinds meet.

#include <cstdio>
#include <memory>

#include <kelvara/kelvara.hpp>

#include "example_host.hpp"

using namespace kelvara;

namespace {

// Fluid IDs pick the rules; collision IDs (the same numbers here) pick who meets whom.
constexpr int kWater = 1;
constexpr int kLava = 2;
constexpr int kStone = 3;

// The rules between the liquids: who links with whom, and what happens where they meet.
void setUpLiquids()
{
    // Drops of one liquid share a collision ID; particles of one ID ignore each other unless
    // the ID is listed with AddIDALL.
    AddIDALL(kWater);
    AddIDALL(kLava);
    AddIDALL(kStone);

    // Lava holds together: links between two lava drops are stiffer than the values the drops
    // carry themselves, which they still use against water and stone.
    FLProperty::Create(kLava, kLava, /*radius=*/6.5f, /*length=*/5.0f, /*flex=*/0.5f, /*flexi=*/0.3f);

    // Stone is a solid particle, the template the reaction copies into a lava drop: size,
    // mass, colour, collision ID and fluid settings (not fluid). It is never registered in the
    // world itself, so it is made as a plain record rather than with Verlet::Create.
    auto stone = std::make_shared<Verlet>();
    stone->Siz = 4.0f;
    stone->mass = 2.0f;
    stone->ID = kStone;
    stone->flid = kStone;
    stone->fricap = 1.0f;
    stone->friccr = 0.1f;
    stone->hidden = 1;  // drawn (a particle is shown while `hidden` is 1)
    stone->color(150, 150, 160);

    // When water meets lava, the water boils away (v1delt 1: removed from the world) and the
    // lava takes the stone's properties (v2cpy). The order of the pair does not matter.
    FLReaction::Create(kWater, kLava, /*v1delt=*/1, /*v2delt=*/0, /*v1cpy=*/nullptr, /*v2cpy=*/stone);
}

// A pool of lava on the right of the floor; returns the number of drops.
int fillLavaPool()
{
    int lavaCount = 0;
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 38; ++col) {
            const float x = 410.0f + static_cast<float>(col) * 10.0f + static_cast<float>(row % 2) * 5.0f;
            const float y = 790.0f - static_cast<float>(row) * 9.0f;
            Ref<Verlet> drop = Verlet::Create({.x = x,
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
            drop->color(255, 90, 20);
            ++lavaCount;
        }
    }
    return lavaCount;
}

// Water from a spout on the left: a pair of drops, leaving at 7.5 units a step (a negative
// offset of the old position is a velocity toward +x).
void pour()
{
    for (int i = 0; i < 2; ++i) {
        const float y = 460.0f + static_cast<float>(i) * 9.0f;
        Ref<Verlet> drop = Verlet::Create({.x = 20,
                                           .y = y,
                                           .radius = 4,
                                           .id = kWater,
                                           .oldOffsetX = -7.5f,
                                           .fluid = 1,
                                           .flrad = 7,
                                           .fllen = 5,
                                           .flflex = 0.1f,
                                           .flflexi = 0.2f,
                                           .flid = kWater});
        drop->color(60, 150, 255);
    }
}

// Counts each kind, and measures how deep the pool of lava and stone stands: the links hold
// the drops apart, so it keeps roughly the depth it started with.
void printSummary(const World& w, long long frames, int lavaCount, int waterCount)
{
    int water = 0;
    int lava = 0;
    int stones = 0;
    float poolTop = static_cast<float>(w.boundbottom);
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        water += p.flid == kWater ? 1 : 0;
        lava += p.flid == kLava ? 1 : 0;
        stones += p.flid == kStone ? 1 : 0;
        if ((p.flid == kLava || p.flid == kStone) && p.Y < poolTop) {
            poolTop = p.Y;
        }
    }
    std::printf("after %lld frames: lava turned to stone: %d of %d, water boiled away: %d of %d, "
                "lava pool %.0f deep\n",
                frames, stones, lavaCount, waterCount - water, waterCount, static_cast<float>(w.boundbottom) - poolTop);
}

}  // namespace

int main(int argc, char** argv)
{
    examples::ExampleHost host("fluid", "Water poured onto a pool of lava; where they meet, the lava sets into stone.",
                               argc, argv);
    if (!host.ok()) {
        return host.exitCode();
    }

    // Initialization
    //--------------------------------------------------------------------------------------
    World& w = world();
    InitWorld();        // bounds and view to the 800 x 800 window: the bounds are the container
    w.damping = 0.99f;  // a little more than the default 0.998 calms the splashes
    setUpLiquids();
    const int lavaCount = fillLavaPool();
    constexpr int kPourFrames = 400;  // a pair of drops every other frame until then
    //--------------------------------------------------------------------------------------

    // Frame loop
    int waterCount = 0;
    while (host.running()) {
        if (host.frames() < kPourFrames && host.frames() % 2 == 0) {
            pour();
            waterCount += 2;
        }
        UpdateWorld(1);  // Update: links are made in the particle pass and resolved at the end of the step
        DrawWorld();     // Draw
        host.endFrame();
    }

    // Shutdown
    //--------------------------------------------------------------------------------------
    printSummary(w, host.frames(), lavaCount, waterCount);
    return host.finish();
}
