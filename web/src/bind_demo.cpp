// bind_demo.cpp: the demonstration's scene for JavaScript (demo.setUpWorld, demo.SpawnBox,
// demo.PositionsHash), its random numbers (platform.SeedRnd, platform.Random), and what a page
// needs beyond the C++ interface (web.positions). web/js/post.js gathers the names registered
// here as "demo_SpawnBox" into their namespaces.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "spawner.hpp"

namespace kelvara::web {

namespace {

using emscripten::function;
using emscripten::val;

// Seeds cross as JavaScript numbers: whole numbers up to 2^53 are exact.
std::uint64_t seedOf(double seed) { return static_cast<std::uint64_t>(seed); }

void seedRnd(double seed) { platform::SeedRnd(seedOf(seed)); }

platform::Random* makeRandom(double seed) { return new platform::Random(seedOf(seed)); }

// SpawnBox with the program's generator (SeedRnd), as the demonstration calls it.
void spawnBox(int boxcount, const ImageRef& blockimage) { demo::SpawnBox(boxcount, blockimage); }

// 16 hexadecimal digits, as the determinism test prints a hash (a JavaScript number would
// lose the low bits of 64).
std::string positionsHash(const World& w)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(demo::PositionsHash(w)));
    return text;
}

// x0, y0, x1, y1, ... of the registered particles, in registry order: a view into the module's
// memory, good until the next call or until the module's memory grows (copy it with slice()).
val positions(const World& w)
{
    static std::vector<float> xy;
    xy.resize(static_cast<std::size_t>(w.verletcount) * 2);
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        xy[static_cast<std::size_t>(i) * 2] = v.X;
        xy[static_cast<std::size_t>(i) * 2 + 1] = v.Y;
    }
    return val(emscripten::typed_memory_view(xy.size(), xy.data()));
}

}  // namespace

EMSCRIPTEN_BINDINGS(kelvara_demo)
{
    emscripten::enum_<demo::PairSearch>("demo_PairSearch")
        .value("Grid", demo::PairSearch::Grid)
        .value("AllPairs", demo::PairSearch::AllPairs);
    emscripten::constant("demo_kWindowWidth", demo::kWindowWidth);
    emscripten::constant("demo_kWindowHeight", demo::kWindowHeight);
    function("demo_setUpWorld", &demo::setUpWorld);
    function("demo_setUpWorldWithoutDisplay", &demo::setUpWorldWithoutDisplay);
    function("demo_SpawnBox", &spawnBox);
    function("demo_PositionsHash", &positionsHash);

    emscripten::class_<platform::Random>("platform_Random")
        .constructor(&makeRandom, emscripten::allow_raw_pointers())
        .function("uniform", &platform::Random::uniform);
    function("platform_SeedRnd", &seedRnd);
    function("platform_Rnd", &platform::Rnd);

    function("web_positions", &positions);
}

}  // namespace kelvara::web
