// drawing_test.cpp: debug drawing of the world, checked through the recorded calls of the
// headless layer: layer order, the two hidden senses, where lines and particles truncate,
// oval culling, the drawing state left behind, and positions, radii and zooms far beyond
// any window (huge, infinite, NaN).
#include <limits>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using platform::DrawCall;
using Kind = DrawCall::Kind;

// Lines are drawn in opaque white with alpha blending, neither scaled nor turned.
const std::vector<DrawCall> kLineState = {
    call(Kind::Alpha, {1}),    call(Kind::Color, {255, 255, 255}), call(Kind::Blend, {3}),
    call(Kind::Scale, {1, 1}), call(Kind::Rotation, {0}),
};
// The state DrawVerlets leaves behind, in its order.
const std::vector<DrawCall> kVerletReset = {
    call(Kind::Scale, {1, 1}),          call(Kind::Alpha, {1}), call(Kind::Blend, {3}), call(Kind::Rotation, {0}),
    call(Kind::Color, {255, 255, 255}),
};

std::vector<DrawCall> concat(std::initializer_list<std::vector<DrawCall>> parts)
{
    std::vector<DrawCall> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

class DrawingTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        w.zoomcenterx = 400;
        w.zoomcentery = 400;
    }
    // Segments are registered by hand, so these tests depend on the drawing alone (a created
    // segment also registers its two end particles, which DrawVerlets would draw).
    Ref<Polyseg> addSegment(float x1, float y1, float x2, float y2)
    {
        auto s = std::make_shared<Polyseg>();
        s->X1 = x1;
        s->Y1 = y1;
        s->X2 = x2;
        s->Y2 = y2;
        s->index = w.polysegcount;
        w.polysegs[static_cast<std::size_t>(w.polysegcount++)] = s;
        return s;
    }
    std::vector<DrawCall> callsOf(std::initializer_list<Kind> kinds) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : layer.calls()) {
            for (Kind k : kinds) {
                if (c.kind == k) {
                    out.push_back(c);
                }
            }
        }
        return out;
    }
    std::vector<DrawCall> shapes() const { return callsOf({Kind::Line, Kind::Oval, Kind::Image}); }
    static void setZoom(float z)
    {
        world().zoomx = z;
        world().zoomy = z;
    }
};

// ==== DrawWorld ====

TEST_F(DrawingTest, DrawWorldDrawsConstraintsParticlesSegmentsThenImages)
{
    auto picture = std::make_shared<Image>();
    picture->width = picture->height = 30;
    const auto a = Verlet::Create({.x = 100, .y = 100, .radius = 2});
    const auto b = Verlet::Create({.x = 110, .y = 100, .radius = 3});
    const auto c = Constraint::Create(a, b, 1.0f, 0, 0, -1.0f);
    PhysicsImage::Create(c, picture, 255, 255, 255, 1, 1, 1, 3, 1);
    addSegment(0, 700, 800, 700);

    EXPECT_EQ(DrawWorld(), 0);
    const std::vector<DrawCall> expected = {
        call(Kind::Line, {100, 100, 110, 100}),
        call(Kind::Oval, {98, 98, 4, 4}),
        call(Kind::Oval, {107, 97, 6, 6}),
        call(Kind::Line, {0, 700, 800, 700}),
        call(Kind::Image, {105, 100, 0}, picture.get()),
    };
    EXPECT_EQ(shapes(), expected);
    // it leaves the state white, opaque, alpha blending, unscaled and unturned
    const auto& calls = layer.calls();
    ASSERT_GE(calls.size(), 5u);
    const std::vector<DrawCall> tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (std::vector<DrawCall>{call(Kind::Rotation, {0}), call(Kind::Scale, {1, 1}),
                                           call(Kind::Color, {255, 255, 255}), call(Kind::Alpha, {1}),
                                           call(Kind::Blend, {3})}));
}

TEST_F(DrawingTest, EmptyWorldDrawsOnlyThePhysicsImages)
{
    DrawWorld();
    EXPECT_TRUE(shapes().empty());

    // an image whose constraint and particles were never registered is still drawn
    auto picture = std::make_shared<Image>();
    auto c = std::make_shared<Constraint>();
    c->v1 = std::make_shared<Verlet>();
    c->v2 = std::make_shared<Verlet>();
    c->v1->X = c->v2->X = 50;
    c->v2->Y = 10;
    PhysicsImage::Create(c, picture, 255, 255, 255, 1, 1, 1, 3, 1);
    layer.clearCalls();
    DrawWorld();
    EXPECT_EQ(shapes(), (std::vector<DrawCall>{call(Kind::Image, {50, 5, 0}, picture.get())}));
}

// ==== Hidden: opposite senses ====

TEST_F(DrawingTest, HiddenConstraintsAndParticlesAreSkipped)
{
    const auto a = Verlet::Create({.x = 100, .y = 100});
    const auto b = Verlet::Create({.x = 200, .y = 100});
    const auto c = Constraint::Create(a, b, 1.0f, 0, 0, -1.0f);
    ASSERT_EQ(c->hidden, 0);
    ASSERT_EQ(a->hidden, 1);

    c->hide();  // constraint: hidden = 1 is not drawn
    a->hide();  // particle: hidden = 0 is not drawn
    DrawWorld();
    EXPECT_EQ(shapes(), (std::vector<DrawCall>{call(Kind::Oval, {198, 98, 4, 4})}));

    c->show();
    a->show();
    layer.clearCalls();
    DrawWorld();
    EXPECT_EQ(shapes(), (std::vector<DrawCall>{call(Kind::Line, {100, 100, 200, 100}), call(Kind::Oval, {98, 98, 4, 4}),
                                               call(Kind::Oval, {198, 98, 4, 4})}));
}

// ==== Lines: truncate the camera-shifted position, then zoom ====

TEST_F(DrawingTest, DrawConstraintsSetsTheLineStateFirst)
{
    const auto a = Verlet::Create({.x = 10.7f, .y = 20.2f});
    const auto b = Verlet::Create({.x = -3.9f, .y = 399.9f});
    Constraint::Create(a, b, 1.0f, 0, 0, -1.0f);
    EXPECT_EQ(DrawConstraints(), 0);
    // ends truncate toward zero: -3.9 -> -3
    EXPECT_EQ(layer.calls(), concat({kLineState, {call(Kind::Line, {10, 20, -3, 399})}}));
    layer.clearCalls();
    DrawPolysegs();
    EXPECT_EQ(layer.calls(), kLineState);
}

struct LineCase {
    const char* name;
    float camx, zoom, x;  // segment end at world x (its other end at world 400)
    float drawn;
};
constexpr LineCase kLineCases[] = {
    {"ZoomAfterTruncation", 0, 2, 10.7f, -380},  // (10 - 400) * 2 + 400
    {"CameraBeforeTruncation", 0.5f, 1, 10.7f, 11},  {"TowardZero", 0, 1, -0.7f, 0},
    {"StepsOfTheZoom", 0, 3, 400.9f, 400},  // a whole world pixel moves the end 3 pixels
    {"ZoomedEndsKeepFractions", 0, 0.5f, 1, 200.5f},
};
class LineTruncation : public DrawingTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTruncation, SegmentsAndConstraintsAgree)
{
    const LineCase& k = GetParam();
    w.camx = k.camx;
    setZoom(k.zoom);
    addSegment(k.x, 400, 400, 400);
    Constraint::Create(Verlet::Create({.x = k.x, .y = 400}), Verlet::Create({.x = 400, .y = 400}), 1.0f, 0, 0, -1.0f);
    DrawPolysegs();
    DrawConstraints();
    const auto lines = callsOf({Kind::Line});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].args[0], k.drawn);
    EXPECT_FLOAT_EQ(lines[1].args[0], k.drawn);
}
INSTANTIATE_TEST_SUITE_P(Cases, LineTruncation, ::testing::ValuesIn(kLineCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DrawingTest, DrawLineZoomedWorksInFloats)
{
    setZoom(0.5f);
    w.zoomcentery = 100;
    EXPECT_EQ(DrawLineZoomed(1, 2, 799, -3), 0);
    // lines are not culled: the layer clips them
    EXPECT_EQ(layer.calls(), (std::vector<DrawCall>{call(Kind::Line, {200.5f, 51, 599.5f, 48.5f})}));
}

// ==== Particles ====

TEST_F(DrawingTest, ParticleWithoutPictureIsAnUnturnedOval)
{
    const auto v = Verlet::Create({.x = 100.7f, .y = 50.2f, .radius = 2});
    v->alpha(0.5f);
    v->blend(4);
    v->setangle(33);
    v->scale(2, 3);
    v->color(10, 20, 30);
    EXPECT_EQ(DrawVerlets(), 0);
    const std::vector<DrawCall> expected = concat({
        {call(Kind::Alpha, {0.5f}), call(Kind::Blend, {4}), call(Kind::Rotation, {33}), call(Kind::Scale, {2, 3}),
         call(Kind::Color, {10, 20, 30}), call(Kind::Scale, {1, 1}), call(Kind::Rotation, {0}),
         call(Kind::Oval, {98, 48, 4, 4})},  // 4 x 4 about the truncated position (100, 50)
        kVerletReset,
    });
    EXPECT_EQ(layer.calls(), expected);
}

TEST_F(DrawingTest, ParticlePictureScalesWithTheZoom)
{
    auto picture = std::make_shared<Image>();
    picture->width = picture->height = 10;
    const auto v = Verlet::Create({.x = 450.9f, .y = 380});
    v->attachimage(picture);
    v->scale(0.5f, 0.25f);
    v->setangle(-20);
    w.camy = 5;
    setZoom(2);
    DrawVerlets();
    // zoom first, then truncate: (450.9 - 400) * 2 + 400 = 501.8 -> 501; (385 - 400) * 2 + 400 = 370
    const std::vector<DrawCall> expected = concat({
        {call(Kind::Alpha, {1}), call(Kind::Blend, {3}), call(Kind::Rotation, {-20}), call(Kind::Scale, {1, 0.5f}),
         call(Kind::Color, {255, 255, 255}), call(Kind::Image, {501, 370, 0}, picture.get())},
        kVerletReset,
    });
    EXPECT_EQ(layer.calls(), expected);
}

TEST_F(DrawingTest, OvalRadiiFollowTheZoomAndTruncate)
{
    Verlet::Create({.x = 400, .y = 400, .radius = 2.7f});
    setZoom(1.5f);
    Verlet::Create({.x = 410, .y = 400, .radius = 2});
    const auto ghost = Verlet::Create({.x = 420, .y = 400, .radius = 2});
    ghost->setghost();
    ghost->deactivate();
    DrawVerlets();
    const std::vector<DrawCall> expected = {
        call(Kind::Oval, {396, 396, 8, 8}),  // Int(2.7 * 1.5) = 4
        call(Kind::Oval, {412, 397, 6, 6}),  // (410 - 400) * 1.5 + 400 = 415, radius 3
        call(Kind::Oval, {427, 397, 6, 6}),  // ghost and fixed particles look the same
    };
    EXPECT_EQ(shapes(), expected);
}

// An oval of radius 2 on an 800 x 800 window: all four tests strict, margin = the radius.
struct OvalCase {
    int x, y;
    bool drawn;
};
constexpr OvalCase kOvalCases[] = {
    {-1, 400, true}, {-2, 400, false}, {801, 400, true}, {802, 400, false},
    {400, -1, true}, {400, -2, false}, {400, 801, true}, {400, 802, false},
};

TEST_F(DrawingTest, DrawVerletOvalCullsByItsRadii)
{
    for (const OvalCase& k : kOvalCases) {
        layer.clearCalls();
        EXPECT_EQ(DrawVerletOval(k.x, k.y, 2, 2), 0);
        EXPECT_EQ(layer.calls().size(), k.drawn ? 1u : 0u) << "at (" << k.x << ", " << k.y << ")";
    }
    layer.clearCalls();
    DrawVerletOval(-5, 801, 6, 2);  // each axis has its own radius
    DrawVerletOval(801, -5, 2, 6);
    DrawVerletOval(-5, -5, 2, 6);
    EXPECT_EQ(layer.calls(),
              (std::vector<DrawCall>{call(Kind::Oval, {-11, 799, 12, 4}), call(Kind::Oval, {799, -11, 4, 12})}));
}

// ==== Beyond the window: huge, infinite and NaN values ====

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

bool lit(const platform::HeadlessDrawLayer& layer, int x, int y) { return layer.pixel(x, y).r != 0; }

// A line from the window's middle to a far end keeps its direction; an end at infinity or
// NaN has none, and the line is not drawn.
struct FarLineCase {
    const char* name;
    float x2, y2;  // the far end, in world and window coordinates (zoom 1)
    bool drawn;
    int litX, litY;  // a pixel the line lights on its way there, when drawn
};
const FarLineCase kFarLineCases[] = {
    {"HugeX", 1e30f, 400, true, 799, 400},
    {"HugeNegativeY", 400, -3e9f, true, 400, 0},
    {"BeyondIntDiagonal", -5e9f, 5e9f, true, 399, 401},
    {"InfiniteX", kInf, 400, false, 0, 0},
    {"NaNY", 400, kNaN, false, 0, 0},
};
void PrintTo(const FarLineCase& k, std::ostream* os) { *os << k.name; }
class FarLine : public DrawingTest, public ::testing::WithParamInterface<FarLineCase> {};

TEST_P(FarLine, SegmentsAndConstraintsAgree)
{
    const FarLineCase& k = GetParam();
    addSegment(400, 400, k.x2, k.y2);
    const auto far = Verlet::Create({.x = 0, .y = 0});
    Constraint::Create(Verlet::Create({.x = 400, .y = 400}), far, 1.0f, 0, 0, -1.0f);
    far->X = k.x2;
    far->Y = k.y2;
    far->hide();
    for (int (*draw)() : {DrawPolysegs, DrawConstraints}) {
        layer.clearScreen();
        layer.clearCalls();
        draw();
        const auto lines = callsOf({Kind::Line});
        if (!k.drawn) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].args[0], 400.0f);
        EXPECT_EQ(lines[0].args[1], 400.0f);
        EXPECT_FLOAT_EQ(lines[0].args[2], k.x2);
        EXPECT_FLOAT_EQ(lines[0].args[3], k.y2);
        EXPECT_TRUE(lit(layer, k.litX, k.litY));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, FarLine, ::testing::ValuesIn(kFarLineCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A particle without a picture: a NaN position or radius draws nothing; a huge or infinite
// one is clamped, so it is culled unless the oval covers the window.
struct FarParticleCase {
    const char* name;
    float x, y, radius;
    bool coversWindow;  // else: nothing drawn
};
const FarParticleCase kFarParticleCases[] = {
    {"NaNPosition", kNaN, 400, 2, false},
    {"NaNRadius", 400, 400, kNaN, false},
    {"InfinitePosition", kInf, 400, 2, false},
    {"FarBeyondInt", -1e20f, 400, 2, false},
    {"InfiniteRadius", 400, 400, kInf, true},
    {"HugeRadius", 400, 400, 3e9f, true},
    {"HugeNegativeRadius", 400, 400, -1e30f, false},
    {"HugeRadiusFarAway", 1e30f, 400, 1e30f, true},
};
void PrintTo(const FarParticleCase& k, std::ostream* os) { *os << k.name; }
class FarParticle : public DrawingTest, public ::testing::WithParamInterface<FarParticleCase> {};

TEST_P(FarParticle, IsClampedCulledOrSkipped)
{
    const FarParticleCase& k = GetParam();
    const auto v = Verlet::Create({.x = 400, .y = 400});
    v->X = k.x;
    v->Y = k.y;
    v->Siz = k.radius;
    EXPECT_EQ(DrawVerlets(), 0);
    const auto ovals = callsOf({Kind::Oval});
    if (!k.coversWindow) {
        EXPECT_TRUE(ovals.empty());
        return;
    }
    ASSERT_EQ(ovals.size(), 1u);
    const std::vector<float>& box = ovals[0].args;  // x, y, w, h
    EXPECT_LE(box[0], 0.0f);
    EXPECT_LE(box[1], 0.0f);
    EXPECT_GE(box[0] + box[2], 800.0f);
    EXPECT_GE(box[1] + box[3], 800.0f);
    EXPECT_TRUE(lit(layer, 0, 0));
    EXPECT_TRUE(lit(layer, 799, 799));
}
INSTANTIATE_TEST_SUITE_P(Cases, FarParticle, ::testing::ValuesIn(kFarParticleCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DrawingTest, ParticlePictureAtNaNOrFarAwayIsNotDrawn)
{
    auto picture = std::make_shared<Image>();
    picture->width = picture->height = 10;
    for (float x : {kNaN, kInf, -kInf, 1e30f, -3e9f}) {
        const auto v = Verlet::Create({.x = 400, .y = 400});
        v->attachimage(picture);
        v->X = x;
    }
    Verlet::Create({.x = 400, .y = 400, .radius = 2})->Y = kNaN;
    DrawVerlets();
    EXPECT_TRUE(shapes().empty());
    // the drawing state is still set for each and reset at the end
    EXPECT_EQ(callsOf({Kind::Color}).size(), 7u);
}

TEST_F(DrawingTest, HugeZoomDrawsWhatCoversTheWindowOnly)
{
    auto picture = std::make_shared<Image>();
    picture->width = picture->height = 30;
    addSegment(399, 400, 401, 400);                     // about the zoom centre: crosses the whole window
    Verlet::Create({.x = 400, .y = 400, .radius = 2});  // at the zoom centre: covers it
    Verlet::Create({.x = 100, .y = 100, .radius = 2});  // zoomed far outside
    const auto a = Verlet::Create({.x = 100, .y = 300}), b = Verlet::Create({.x = 110, .y = 300});
    a->hide();
    b->hide();
    PhysicsImage::Create(Constraint::Create(a, b, 1.0f, 0, 0, -1.0f), picture, 255, 255, 255, 1, 1, 1, 3, 1);
    EXPECT_EQ(SetZoom(1e10f, 1e10f), 0);
    EXPECT_EQ(DrawWorld(), 0);

    const auto drawn = shapes();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, Kind::Line);  // the constraint, wholly above the window
    EXPECT_FLOAT_EQ(drawn[0].args[1], (300.0f - 400.0f) * 1e10f + 400.0f);
    EXPECT_EQ(drawn[1].kind, Kind::Oval);
    EXPECT_LE(drawn[1].args[0], 0.0f);
    EXPECT_GE(drawn[1].args[0] + drawn[1].args[2], 800.0f);
    EXPECT_EQ(drawn[2].kind, Kind::Line);
    EXPECT_FLOAT_EQ(drawn[2].args[0], -1e10f + 400.0f);
    EXPECT_FLOAT_EQ(drawn[2].args[2], 1e10f + 400.0f);
}

// Radii and positions at the limits of int: the culling test and the box never overflow.
struct OvalLimitCase {
    const char* name;
    int x, y, rx, ry;
    bool drawn;
};
const OvalLimitCase kOvalLimitCases[] = {
    {"LargestRadiiInTheMiddle", 400, 400, kIntMax, kIntMax, true},
    {"LargestRadiusAtTheLargestX", kIntMax, 400, kIntMax, 2, true},
    {"LargestRadiusAtTheSmallestX", kIntMin, 400, kIntMax, 2, false},
    {"SmallestRadii", 400, 400, kIntMin, kIntMin, false},
    {"SmallestRadiusAtTheSmallestY", 400, kIntMin, 2, kIntMin, false},
};
void PrintTo(const OvalLimitCase& k, std::ostream* os) { *os << k.name; }
class OvalLimits : public DrawingTest, public ::testing::WithParamInterface<OvalLimitCase> {};

TEST_P(OvalLimits, CullAndDrawIn64Bits)
{
    const OvalLimitCase& k = GetParam();
    EXPECT_EQ(DrawVerletOval(k.x, k.y, k.rx, k.ry), 0);
    if (!k.drawn) {
        EXPECT_TRUE(layer.calls().empty());
        return;
    }
    const auto wide = [](long long v) { return static_cast<float>(v); };
    const long long x = k.x, y = k.y, rx = k.rx, ry = k.ry;
    EXPECT_EQ(layer.calls(),
              (std::vector<DrawCall>{call(Kind::Oval, {wide(x - rx), wide(y - ry), wide(2 * rx), wide(2 * ry)})}));
}
INSTANTIATE_TEST_SUITE_P(Cases, OvalLimits, ::testing::ValuesIn(kOvalLimitCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ==== Missing references ====

TEST_F(DrawingTest, ConstraintMissingAnEndIsSkipped)
{
    auto broken = std::make_shared<Constraint>();
    broken->v1 = Verlet::Create({.x = 1, .y = 1});
    w.constraints[0] = broken;
    w.constraintcount = 1;
    Constraint::Create(Verlet::Create({.x = 5, .y = 5}), Verlet::Create({.x = 9, .y = 5}), 1.0f, 0, 0, -1.0f);
    DrawConstraints();
    EXPECT_EQ(callsOf({Kind::Line}), (std::vector<DrawCall>{call(Kind::Line, {5, 5, 9, 5})}));
}

}  // namespace
}  // namespace kelvara::testing
