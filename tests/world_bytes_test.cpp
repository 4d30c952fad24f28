// world_bytes_test.cpp: a world saved as bytes and loaded into a fresh world is the same world,
// value for value, and steps to the same bits; every kind of bad buffer is refused with its
// own result and leaves the world it was loaded into as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "state/crc32.hpp"

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "spawner.hpp"
#include "world_dump.hpp"

namespace kelvara::testing {
namespace {

// A world with something of every kind: boxes with a picture, a rope, a wall, segments, areas,
// fluids with a reaction and its template, exclusions, a host's move, the grid.
struct Mixed {
    World w;
    NullDrawLayer layer{800, 800};
    ImageRef block = std::make_shared<Image>();

    Mixed()
    {
        WorldScope scope(w);
        DrawLayerScope layerScope(layer);
        block->name = "kelvara block.png";
        demo::setUpWorldWithoutDisplay(w);
        w.gravityy = 0.05f;
        platform::Random random(11);
        for (int box = 0; box < 60; ++box) {
            demo::SpawnBox(box, block, random);
            UpdateWorld(1);
        }
        Polyseg::Create(100, 700, 700, 760, 0.05f, 900);
        CollisionArea::Create(1, 400, 400, 3, 20, 0);
        AddIDExclusion(3, 4);
        AddIDALL(5);
        FLProperty::Create(1, 1, 4.0f, 3.0f, 0.2f, 0.2f);
        auto stone = std::make_shared<Verlet>();
        stone->Siz = 3.0f;
        stone->name = "stone";
        FLReaction::Create(1, 2, 1, 0, nullptr, stone);
        for (int i = 0; i < 40; ++i) {
            Verlet::Create({.x = 300.0f + static_cast<float>(i % 8) * 5,
                            .y = 100.0f + static_cast<float>(i / 8) * 5,
                            .radius = 2,
                            .id = 1000,
                            .fluid = 1,
                            .flrad = 4,
                            .fllen = 3,
                            .flflex = 0.3f,
                            .flflexi = 0.3f,
                            .flid = 1 + i % 2});
        }
        auto a = Verlet::Create({.x = 500, .y = 300, .active = 0});
        auto b = Verlet::Create({.x = 600, .y = 340, .active = 0});
        Constraint::Create(a, b, 1.0f, 0, /*solid=*/1, -1.0f);
        vcollision::Create(a, 501, 301, 500, 300);
        a->name = "wall end";
        UpdateWorld(30);
        FindVerlet("wall end")->remove();  // leaves a vacated slot naming the moved particle
    }
};

ImageRef pictureFrom(const Mixed& m, const std::string& name) { return name == m.block->name ? m.block : nullptr; }

TEST(WorldBytes, LoadedWorldIsTheSavedOneAndStepsAlike)
{
    Mixed saved;
    std::vector<std::uint8_t> bytes;
    {
        WorldScope scope(saved.w);
        bytes = SaveWorld();
    }
    World loaded;
    ASSERT_EQ(LoadWorld(loaded, bytes, [&](const std::string& name) { return pictureFrom(saved, name); }), kLoaded);
    const std::string before = dumpWorld(saved.w);
    const std::string after = dumpWorld(loaded);
    EXPECT_TRUE(after == before) << firstDifference(before, after);
    EXPECT_EQ(loaded.physicsimages.front()->image, saved.block) << "pictures come from the host, by name";

    for (World* w : {&saved.w, &loaded}) {
        WorldScope scope(*w);
        DrawLayerScope layerScope(saved.layer);
        UpdateWorld(300);
    }
    EXPECT_EQ(demo::PositionsHash(loaded), demo::PositionsHash(saved.w));
    const std::string steppedSaved = dumpWorld(saved.w);
    const std::string steppedLoaded = dumpWorld(loaded);
    EXPECT_TRUE(steppedLoaded == steppedSaved) << firstDifference(steppedSaved, steppedLoaded);
}

// Saved, loaded and saved again: the same bytes.
TEST(WorldBytes, SavingALoadedWorldGivesTheSameBytes)
{
    Mixed saved;
    const std::vector<std::uint8_t> bytes = SaveWorld(saved.w);
    World loaded;
    ASSERT_EQ(LoadWorld(loaded, bytes, [&](const std::string& name) { return pictureFrom(saved, name); }), kLoaded);
    EXPECT_TRUE(SaveWorld(loaded) == bytes);
}

// Loading into a world that holds records of its own: they all leave it.
TEST(WorldBytes, LoadingReplacesWhatTheWorldHeld)
{
    Mixed saved;
    const std::vector<std::uint8_t> bytes = SaveWorld(saved.w);
    World w;
    Ref<Verlet> old;
    {
        WorldScope scope(w);
        old = Verlet::Create({.x = 10, .y = 10});
        Grid::Activate(40);
    }
    ASSERT_EQ(LoadWorld(w, bytes, [&](const std::string& name) { return pictureFrom(saved, name); }), kLoaded);
    EXPECT_EQ(old->deleted, 1) << "a particle the world held leaves it as remove() leaves it";
    const std::string want = dumpWorld(saved.w);
    const std::string got = dumpWorld(w);
    EXPECT_TRUE(got == want) << firstDifference(want, got);
}

// ==== Bad buffers ====

constexpr std::size_t kHeader = 32;

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8U | bytes[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// The checksum made right again, after a change to the payload.
void reseal(std::vector<std::uint8_t>& bytes)
{
    putWord(bytes, 24, static_cast<std::uint32_t>(bytes.size() - kHeader));
    putWord(bytes, 28, detail::state::crc32(bytes.data() + kHeader, bytes.size() - kHeader));
}

// The first count after the settings and the kept state: the pictures'. The kept state is the
// grid pass's measure, then the solver's layout: two words, how many sets of cuts it keeps,
// and each set's groups, rests, and count of cuts and the cuts.
std::size_t picturesAt(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = kHeader + 4 * (27 + 3);
    const std::size_t sets = wordAt(bytes, at);
    at += 4;
    for (std::size_t i = 0; i < sets; ++i) {
        at += 4 * (3 + wordAt(bytes, at + 8));
    }
    return at;
}

struct BadCase {
    const char* name;
    void (*spoil)(std::vector<std::uint8_t>&);
    int expected;
};

const BadCase kBadCases[] = {
    {"Empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, kLoadNotAWorld},
    {"Garbage", [](std::vector<std::uint8_t>& b) { std::fill(b.begin(), b.end(), std::uint8_t{0x5A}); },
     kLoadNotAWorld},
    {"TextFile",
     [](std::vector<std::uint8_t>& b) {
         b.assign({'h', 'e', 'l', 'l', 'o', '\n'});
     },
     kLoadNotAWorld},
    {"HeaderCut", [](std::vector<std::uint8_t>& b) { b.resize(12); }, kLoadTruncated},
    {"HeaderOnly", [](std::vector<std::uint8_t>& b) { b.resize(kHeader); }, kLoadTruncated},
    {"CutInHalf", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }, kLoadTruncated},
    {"LastByteMissing", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, kLoadTruncated},
    {"ByteTooMany", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, kLoadMalformed},
    {"NewerFormat", [](std::vector<std::uint8_t>& b) { putWord(b, 8, 2); }, kLoadNewerFormat},
    {"FormatZero", [](std::vector<std::uint8_t>& b) { putWord(b, 8, 0); }, kLoadMalformed},
    {"BitFlippedEarly", [](std::vector<std::uint8_t>& b) { b[kHeader + 5] ^= 0x10; }, kLoadCorrupted},
    {"BitFlippedLate", [](std::vector<std::uint8_t>& b) { b[b.size() - 3] ^= 0x01; }, kLoadCorrupted},
    {"ChecksumWrong", [](std::vector<std::uint8_t>& b) { b[28] ^= 0x80; }, kLoadCorrupted},
    // sealed again, so that only the format's own rules can catch them
    {"CountPastTheEnd",
     [](std::vector<std::uint8_t>& b) {
         // the first count of the payload, after the settings and the kept state: the pictures
         putWord(b, picturesAt(b), 0x7FFFFFFF);
         reseal(b);
     },
     kLoadMalformed},
    {"ParticleCountHuge",
     [](std::vector<std::uint8_t>& b) {
         const std::size_t pictures = picturesAt(b);
         const std::size_t names = wordAt(b, pictures);
         std::size_t at = pictures + 4;
         for (std::size_t i = 0; i < names; ++i) {
             at += 4 + wordAt(b, at);
         }
         putWord(b, at + 4, 0x40000000);  // the particles' entries
         reseal(b);
     },
     kLoadMalformed},
    {"KeptCutsForNoGroups",
     [](std::vector<std::uint8_t>& b) {
         EXPECT_GT(wordAt(b, kHeader + 4 * (27 + 3)), 0u) << "the solver keeps a set of cuts";
         putWord(b, kHeader + 4 * (27 + 4), 0);  // the solver's first set of cuts: its groups
         reseal(b);
     },
     kLoadMalformed},
    {"GridCellsHuge",
     [](std::vector<std::uint8_t>& b) {
         putWord(b, kHeader + 4 * 24, 0x10000);  // gridcolumns, against the cells saved
         reseal(b);
     },
     kLoadMalformed},
    {"PayloadCutAndSealed",
     [](std::vector<std::uint8_t>& b) {
         b.resize(std::max(b.size(), kHeader + 40) - 40);  // the last 40 bytes of the payload gone
         reseal(b);
     },
     kLoadMalformed},
};

class BadBuffer : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBuffer, IsRefusedAndChangesNothing)
{
    Mixed saved;
    std::vector<std::uint8_t> bytes = SaveWorld(saved.w);
    GetParam().spoil(bytes);
    Mixed target;  // a world with records of its own, which must keep them all
    const Ref<Verlet> kept = target.w.verlets[0];
    const std::string before = dumpWorld(target.w);
    const int result = LoadWorld(target.w, bytes, [&](const std::string& name) { return pictureFrom(saved, name); });
    EXPECT_EQ(result, GetParam().expected) << LoadResultText(result);
    const std::string after = dumpWorld(target.w);
    EXPECT_TRUE(after == before) << firstDifference(before, after);
    EXPECT_EQ(target.w.verlets[0], kept);
    EXPECT_EQ(kept->deleted, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBuffer, ::testing::ValuesIn(kBadCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WorldBytes, MissingPictureIsRefusedAndChangesNothing)
{
    Mixed saved;
    const std::vector<std::uint8_t> bytes = SaveWorld(saved.w);
    World w;
    const std::string before = dumpWorld(w);
    EXPECT_EQ(LoadWorld(w, bytes), kLoadMissingPicture);
    EXPECT_EQ(LoadWorld(w, bytes, [](const std::string&) { return ImageRef(); }), kLoadMissingPicture);
    EXPECT_EQ(dumpWorld(w), before);
}

// Every cut of a saved world is refused, and so is every single flipped bit of its header (but
// the engine's version) and of a stretch of its payload.
TEST(WorldBytes, EveryCutAndFlippedBitIsRefused)
{
    World small;
    {
        WorldScope scope(small);
        SetBounds(0, 0, 200, 200);
        Grid::Activate(50);
        auto a = Verlet::Create({.x = 10, .y = 10, .radius = 3});
        auto b = Verlet::Create({.x = 20, .y = 10, .radius = 3});
        Constraint::Create(a, b, 1.0f, 5, 0, -1.0f);
        UpdateWorld(3);
    }
    const std::vector<std::uint8_t> bytes = SaveWorld(small);
    World w;
    const std::string before = dumpWorld(w);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(LoadWorld(w, cut), kLoaded) << "cut to " << size << " bytes";
    }
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), kHeader + 256); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> flipped = bytes;
            flipped[at] ^= static_cast<std::uint8_t>(1U << bit);
            if (at >= 12 && at < 24) {
                // the engine's version that saved it is for the reader to see: any loads
                World other;
                EXPECT_EQ(LoadWorld(other, flipped), kLoaded) << "byte " << at << " bit " << bit;
                continue;
            }
            EXPECT_NE(LoadWorld(w, flipped), kLoaded) << "byte " << at << " bit " << bit;
        }
    }
    EXPECT_EQ(dumpWorld(w), before);
}

}  // namespace
}  // namespace kelvara::testing
