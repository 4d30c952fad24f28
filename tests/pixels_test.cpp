// pixels_test.cpp: what the engine's drawing puts on screen, read back from the headless
// layer's pixels: box pictures turned, tinted, masked and scaled; the blend modes; lines with
// their last pixel; particle ovals; and the culling margins at the window's edges.
#include "kelvara_test.hpp"

#include <kelvara/platform/embedded.hpp>
#include <kelvara/platform/image.hpp>
#include <kelvara/platform/random.hpp>
#include <spawner.hpp>

namespace kelvara::testing {
namespace {

using platform::PixelImage;
using platform::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};

class PixelsTest : public KelvaraTest {
protected:
    void SetUp() override { InitWorld(); }  // zoom centre (400, 400)

    // A filtered w x h picture of one colour with its handle at its centre; `masked(x, y)`
    // marks the pixels the loader would have made transparent (black ones).
    template <class Masked>
    static Ref<PixelImage> picture(int width, int height, Rgba colour, Masked masked)
    {
        auto img = std::make_shared<PixelImage>();
        img->width = width;
        img->height = height;
        img->handlex = static_cast<float>(width) / 2.0f;
        img->handley = static_cast<float>(height) / 2.0f;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                img->pixels.push_back(masked(x, y) ? Rgba{0, 0, 0, 0} : colour);
            }
        }
        return img;
    }
    static Ref<PixelImage> white(int width, int height)
    {
        return picture(width, height, Rgba{255, 255, 255, 255}, [](int, int) { return false; });
    }
    // Fills the window with one colour, then restores the state the engine expects.
    void fill(Rgba colour)
    {
        layer.setBlend(kBlendSolid);
        layer.setColor(colour.r, colour.g, colour.b);
        layer.drawPolygon({0, 0, 800, 0, 800, 800, 0, 800});
        layer.setBlend(kBlendAlpha);
        layer.setColor(255, 255, 255);
    }
    // A physics image on a constraint from v1 (x1, y1) to v2 (x2, y2); autorotate 0, so its
    // drawn rotation is minus the constraint's angle.
    Ref<PhysicsImage> attach(const ImageRef& img, float x1, float y1, float x2, float y2, Rgba tint, float alpha,
                             int blendmode, float scale = 1.0f)
    {
        const auto c = Constraint::Create(Verlet::Create({.x = x1, .y = y1}), Verlet::Create({.x = x2, .y = y2}), 1.0f,
                                          0, 0, -1.0f);
        c->v1->hide();
        c->v2->hide();
        auto p = PhysicsImage::Create(c, img, tint.r, tint.g, tint.b, alpha, scale, scale, blendmode, 0);
        return p;
    }
    // The lit pixels (different from `background`) within the square of side 2 * reach about (cx, cy).
    std::vector<std::pair<int, int>> litAround(int cx, int cy, int reach, Rgba background = kBlack) const
    {
        std::vector<std::pair<int, int>> out;
        for (int y = cy - reach; y < cy + reach; ++y) {
            for (int x = cx - reach; x < cx + reach; ++x) {
                if (layer.pixel(x, y) != background) {
                    out.emplace_back(x, y);
                }
            }
        }
        return out;
    }
};

// ==== Box pictures: turned, tinted, masked, scaled ====

// A 30 x 30 white picture whose top-left quarter is masked, at scale 0.2: a 6 x 6 square in the
// box colour with a 3 x 3 hole. A constraint lying left to right (v1 left of v2, angle -90)
// turns it 90 degrees clockwise, so the hole moves from the top left to the top right.
TEST_F(PixelsTest, BoxPictureIsTurnedTintedMaskedAndScaled)
{
    const Rgba tint{200, 120, 40, 255};
    const Rgba background{0, 0, 255, 255};
    const auto img = picture(30, 30, Rgba{255, 255, 255, 255}, [](int x, int y) { return x < 15 && y < 15; });
    struct Case {
        const char* name;
        float x1, y1, x2, y2;  // constraint ends; midpoint (400, 400)
        int holeX;             // left column of the 3 x 3 hole
    } cases[] = {{"Unturned", 400, 401, 400, 399, 397}, {"TurnedClockwise", 399, 400, 401, 400, 400}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w.physicsimages.clear();
        fill(background);
        attach(img, k.x1, k.y1, k.x2, k.y2, tint, 1.0f, kBlendAlpha, 0.2f);
        DrawPhysicsImages();
        // the picture covers window pixels 397 .. 402 in both directions and nothing else
        EXPECT_EQ(litAround(400, 400, 10, background).size(), 36u - 9u);
        for (int y = 397; y < 403; ++y) {
            for (int x = 397; x < 403; ++x) {
                const bool hole = y < 400 && x >= k.holeX && x < k.holeX + 3;
                EXPECT_EQ(layer.pixel(x, y), hole ? background : tint) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(PixelsTest, TurnedPictureCoversADiamond)
{
    // v1 below and right of v2: angle 45, so the picture turns 45 degrees anticlockwise; at
    // scale 0.2 the 6 x 6 square becomes a diamond reaching 4.24 pixels from the centre
    attach(white(30, 30), 401, 401, 399, 399, Rgba{255, 255, 255, 255}, 1.0f, kBlendMask, 0.2f);
    DrawPhysicsImages();
    const Rgba lit{255, 255, 255, 255};
    EXPECT_EQ(layer.pixel(403, 400), lit) << "a tip of the diamond, outside the unturned square";
    EXPECT_EQ(layer.pixel(396, 400), lit);
    EXPECT_EQ(layer.pixel(400, 403), lit);
    EXPECT_EQ(layer.pixel(402, 402), kBlack) << "a corner of the unturned square";
    EXPECT_EQ(layer.pixel(397, 397), kBlack);
}

// The demonstration's own block picture on a spawned box: 6 x 6 in the box colour, with the
// masked corners of the picture left out.
TEST_F(PixelsTest, SpawnedBoxShowsTheBlockPictureInItsColour)
{
    ASSERT_FALSE(platform::findEmbeddedFile("kelvara block.png").empty()) << "linked in by name";
    platform::setAutoMidHandle(true);
    const ImageRef block = platform::loadImage("kelvara block.png");
    platform::setAutoMidHandle(false);
    ASSERT_NE(block, nullptr);
    platform::SeedRnd(77);
    demo::SpawnBox(0, block);
    const Verlet& a = *w.verlets[0];
    const int cx = static_cast<int>(a.X) + 1;  // the midpoint of the A-C diagonal
    const int cy = static_cast<int>(a.Y) + 1;
    const Rgba tint{static_cast<std::uint8_t>(a.r), static_cast<std::uint8_t>(a.g), static_cast<std::uint8_t>(a.b),
                    255};

    DrawPhysicsImages();
    const auto lit = litAround(cx, cy, 8);
    ASSERT_FALSE(lit.empty());
    for (const auto& [x, y] : lit) {
        EXPECT_TRUE(x >= cx - 3 && x < cx + 3 && y >= cy - 3 && y < cy + 3)
            << "outside the 6 x 6 square: " << x << ", " << y;
    }
    // the top and bottom rows sample white rows of the picture: the box colour exactly, but
    // their end pixels fall on masked corners
    for (const int y : {cy - 3, cy + 2}) {
        EXPECT_EQ(layer.pixel(cx - 3, y), kBlack) << "masked corner at row " << y;
        EXPECT_EQ(layer.pixel(cx + 2, y), kBlack) << "masked corner at row " << y;
        for (int x = cx - 2; x < cx + 2; ++x) {
            EXPECT_EQ(layer.pixel(x, y), tint) << "at " << x << ", " << y;
        }
    }
}

// ==== Blend modes ====

struct BlendCase {
    const char* name;
    int mode;
    float alpha;
    Rgba background, tint, expected;
};
constexpr BlendCase kBlendCases[] = {
    {"MaskDrawsAtHalfAlphaAndAbove", kBlendMask, 0.5f, {0, 0, 200, 255}, {200, 10, 0, 255}, {200, 10, 0, 255}},
    {"MaskDropsUnderHalfAlpha", kBlendMask, 0.49f, {0, 0, 200, 255}, {200, 10, 0, 255}, {0, 0, 200, 255}},
    {"SolidIgnoresAlpha", kBlendSolid, 0.25f, {0, 0, 200, 255}, {200, 10, 0, 255}, {200, 10, 0, 255}},
    {"UnknownModeIsSolid", 9, 0.25f, {0, 0, 200, 255}, {200, 10, 0, 255}, {200, 10, 0, 255}},
    {"AlphaMixes", kBlendAlpha, 0.5f, {0, 0, 200, 255}, {200, 10, 0, 255}, {100, 5, 100, 255}},
    {"LightAdds", kBlendLight, 1.0f, {100, 50, 200, 255}, {100, 100, 100, 255}, {200, 150, 255, 255}},
    {"LightAddsByAlpha", kBlendLight, 0.5f, {100, 50, 20, 255}, {100, 100, 100, 255}, {150, 100, 70, 255}},
    {"ShadeMultiplies", kBlendShade, 1.0f, {200, 100, 50, 255}, {255, 51, 0, 255}, {200, 20, 0, 255}},
};
class PixelBlend : public PixelsTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(PixelBlend, ImageCombinesWithWhatIsBelow)
{
    const BlendCase& k = GetParam();
    fill(k.background);
    attach(white(10, 10), 100, 101, 100, 99, k.tint, k.alpha, k.mode);
    DrawPhysicsImages();
    EXPECT_EQ(layer.pixel(100, 100), k.expected);
    EXPECT_EQ(layer.pixel(94, 100), k.background) << "outside the picture";

    // a particle's oval uses the same modes
    fill(k.background);
    const auto v = Verlet::Create({.x = 300, .y = 300, .radius = 3});
    v->color(k.tint.r, k.tint.g, k.tint.b);
    v->alpha(k.alpha);
    v->blend(k.mode);
    DrawVerlets();
    EXPECT_EQ(layer.pixel(300, 300), k.expected);
}
INSTANTIATE_TEST_SUITE_P(Modes, PixelBlend, ::testing::ValuesIn(kBlendCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PixelsTest, StateResetLeavesLaterDrawingOpaqueWhite)
{
    attach(white(10, 10), 100, 101, 100, 99, Rgba{50, 60, 70, 255}, 0.3f, kBlendShade, 3.0f);
    DrawPhysicsImages();
    layer.drawOval(500, 500, 4, 4);  // drawn as the demonstration draws its text after the images
    EXPECT_EQ(layer.pixel(502, 502), (Rgba{255, 255, 255, 255}));
}

// ==== Lines ====

TEST_F(PixelsTest, ConstraintAndSegmentLinesIncludeTheirLastPixel)
{
    const auto c = Constraint::Create(Verlet::Create({.x = 100.8f, .y = 50}), Verlet::Create({.x = 110.3f, .y = 50}),
                                      1.0f, 0, 0, -1.0f);
    c->v1->hide();
    c->v2->hide();
    auto seg = std::make_shared<Polyseg>();
    seg->X1 = 200;
    seg->Y1 = 60;
    seg->X2 = 200;
    seg->Y2 = 70;
    w.polysegs[0] = seg;
    w.polysegcount = 1;
    DrawWorld();
    const Rgba lit{255, 255, 255, 255};
    for (int x = 100; x <= 110; ++x) {
        EXPECT_EQ(layer.pixel(x, 50), lit) << "constraint pixel " << x;
    }
    EXPECT_EQ(layer.pixel(99, 50), kBlack);
    EXPECT_EQ(layer.pixel(111, 50), kBlack);
    for (int y = 60; y <= 70; ++y) {
        EXPECT_EQ(layer.pixel(200, y), lit) << "segment pixel " << y;
    }
    EXPECT_EQ(layer.pixel(200, 71), kBlack);
    EXPECT_EQ(litAround(150, 60, 60).size(), 11u + 11u);
}

// ==== Particles ====

TEST_F(PixelsTest, ParticleOfRadiusTwoIsAFourByFourOval)
{
    const auto v = Verlet::Create({.x = 200.9f, .y = 300.2f, .radius = 2});
    v->color(0, 255, 0);
    v->setangle(30);  // ovals are never turned
    v->scale(5, 5);   // nor scaled
    DrawVerlets();
    const auto lit = litAround(200, 300, 10);
    ASSERT_FALSE(lit.empty());
    int minX = 9999, maxX = -1, minY = 9999, maxY = -1;
    for (const auto& [x, y] : lit) {
        EXPECT_EQ(layer.pixel(x, y), (Rgba{0, 255, 0, 255}));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // centred on the truncated position (200, 300): pixels 198 .. 201 each way
    EXPECT_EQ(minX, 198);
    EXPECT_EQ(maxX, 201);
    EXPECT_EQ(minY, 298);
    EXPECT_EQ(maxY, 301);
    for (int y = 299; y <= 300; ++y) {
        for (int x = 198; x <= 201; ++x) {
            EXPECT_NE(layer.pixel(x, y), kBlack) << "middle rows are full: " << x << ", " << y;
        }
    }
}

// ==== Culling at the window's edges ====

TEST_F(PixelsTest, OvalsAtTheEdgesShowTheirInnerSide)
{
    struct {
        float x, y;
        int litX, litY;  // a pixel that shows, or -1 when nothing is drawn
    } cases[] = {{-1, 400, 0, 400},    {801, 400, 799, 400}, {400, -1, 400, 0},
                 {400, 801, 400, 799}, {-2, 400, -1, -1},    {802, 400, -1, -1}};
    for (const auto& k : cases) {
        layer.clearScreen();
        layer.clearCalls();
        const auto v = Verlet::Create({.x = k.x, .y = k.y, .radius = 2});
        DrawVerlets();
        v->remove();
        const bool drawn = !layer.calls().empty() &&
                           std::any_of(layer.calls().begin(), layer.calls().end(), [](const platform::DrawCall& c) {
                               return c.kind == platform::DrawCall::Kind::Oval;
                           });
        EXPECT_EQ(drawn, k.litX >= 0) << "particle at " << k.x << ", " << k.y;
        if (k.litX >= 0) {
            EXPECT_NE(layer.pixel(k.litX, k.litY), kBlack) << "particle at " << k.x << ", " << k.y;
        }
    }
}

// The margin of a picture is its unscaled width plus height, so a picture scaled up enough can
// be culled while part of it would show: 30 x 30 at scale 4.5 reaches 67.5 pixels from its handle.
TEST_F(PixelsTest, ScaledPictureIsCulledByItsUnscaledMargin)
{
    const auto img = white(30, 30);
    struct {
        float x;         // window x of the handle (midpoint of a vertical constraint)
        int edgeColumn;  // the window column next to the edge
        bool shows;
    } cases[] = {{-59, 0, true}, {-60, 0, false}, {859, 799, true}, {860, 799, false}};
    for (const auto& k : cases) {
        layer.clearScreen();
        w.physicsimages.clear();
        attach(img, k.x, 401, k.x, 399, Rgba{255, 255, 255, 255}, 1.0f, kBlendAlpha, 4.5f);
        DrawPhysicsImages();
        EXPECT_EQ(layer.pixel(k.edgeColumn, 400) != kBlack, k.shows) << "handle at x " << k.x;
        EXPECT_EQ(layer.pixel(k.edgeColumn, 400 - 60) != kBlack, k.shows) << "handle at x " << k.x;
    }
}

}  // namespace
}  // namespace kelvara::testing
