// images_test.cpp: physics images: the record, the constraint angle, DrawPhysicsImages with its
// drawing state, and the image paths of the view transform (truncation, culling margin).
#include "rules/constraint_angle.hpp"

#include "kelvara_test.hpp"

#include <cmath>
#include <limits>

namespace kelvara::testing {
namespace {

using platform::DrawCall;
using Kind = DrawCall::Kind;

// The state DrawPhysicsImages leaves behind, in its order.
const std::vector<DrawCall> kStateReset = {
    call(Kind::Rotation, {0}), call(Kind::Scale, {1, 1}), call(Kind::Color, {255, 255, 255}),
    call(Kind::Alpha, {1}),    call(Kind::Blend, {3}),
};

// Shared setup for the image tests. They draw into a layer that records its calls, then compare
// those calls, so both the values and their order are checked without a real window.
class ImagesTest : public KelvaraTest {
protected:
    ImageRef picture = makePicture(30, 30);

    // Fills in only the size and a centred handle, with no pixel data. Sizes are not checked,
    // which lets the limit tests ask for extreme ones. The cast comes before the division, so an
    // odd width of 45 gives a handle of 22.5.
    static ImageRef makePicture(int width, int height)
    {
        auto img = std::make_shared<Image>();
        img->width = width;
        img->height = height;
        img->handlex = static_cast<float>(width) / 2.0f;
        img->handley = static_cast<float>(height) / 2.0f;
        return img;
    }
    // A constraint from v1 at (x1, y1) to v2 at (x2, y2).
    static Ref<Constraint> join(float x1, float y1, float x2, float y2)
    {
        // The two particles are function arguments and may be created in either order, so a test
        // must not rely on which one is listed first.
        return Constraint::Create(Verlet::Create({.x = x1, .y = y1}), Verlet::Create({.x = x2, .y = y2}), 1.0f, 0, 0,
                                  -1.0f);
    }
    // The colour parts, alpha, scales and blend mode all differ, so a mix-up between fields shows
    // in the checks. With the default autorotate of 1 the current angle becomes the offset, and
    // the image starts out drawn at rotation 0.
    Ref<PhysicsImage> attach(const Ref<Constraint>& c, int autorotate = 1)
    {
        return PhysicsImage::Create(c, picture, 10, 20, 30, 0.5f, 0.25f, 0.75f, 4, autorotate);
    }
    // Keeps the recorded order. After DrawPhysicsImages the style kinds also include the closing
    // reset, so a Color or Scale list holds one entry more than the images that set it.
    std::vector<DrawCall> callsOf(Kind kind) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : layer.calls()) {
            if (c.kind == kind) {
                out.push_back(c);
            }
        }
        return out;
    }
    // The rotation each drawn image was drawn with (the last rotation set before it).
    std::vector<float> drawnRotations() const
    {
        std::vector<float> out;
        // NaN equals nothing, so an image drawn before any rotation was set fails the comparison
        // instead of passing as 0.
        float rotation = NAN;
        for (const DrawCall& c : layer.calls()) {
            if (c.kind == Kind::Rotation) {
                // Rotation is layer state and stays in force until it is set again. The reset that
                // follows the last image changes this variable but adds no entry.
                rotation = c.args[0];
            } else if (c.kind == Kind::Image) {
                out.push_back(rotation);
            }
        }
        return out;
    }
};

// ==== The record ====

TEST_F(ImagesTest, NewImageHoldsZerosAndNoReferences)
{
    const PhysicsImage p;
    EXPECT_EQ(p.c, nullptr);
    EXPECT_EQ(p.image, nullptr);
    EXPECT_FLOAT_EQ(p.rotationoffset, 0.0f);
    EXPECT_FLOAT_EQ(p.alph, 0.0f);
    EXPECT_EQ(p.r + p.g + p.b, 0);
    EXPECT_FLOAT_EQ(p.sclx, 0.0f);
    EXPECT_FLOAT_EQ(p.scly, 0.0f);
    EXPECT_EQ(p.blendmode, 0);
}

// One constraint may carry several images: the second attach adds a new entry and leaves the first
// alone.
TEST_F(ImagesTest, CreateSetsFieldsAndAppendsInOrder)
{
    const auto c = join(0, 0, 0, 10);
    const auto first = attach(c);
    const auto second = attach(c);
    ASSERT_EQ(w.physicsimages.size(), 2u);
    EXPECT_EQ(w.physicsimages[0], first);
    EXPECT_EQ(w.physicsimages[1], second);
    EXPECT_EQ(first->c, c);
    EXPECT_EQ(first->image, picture);
    EXPECT_EQ(first->r, 10);
    EXPECT_EQ(first->g, 20);
    EXPECT_EQ(first->b, 30);
    EXPECT_FLOAT_EQ(first->alph, 0.5f);
    EXPECT_FLOAT_EQ(first->sclx, 0.25f);
    EXPECT_FLOAT_EQ(first->scly, 0.75f);
    EXPECT_EQ(first->blendmode, 4);
}

TEST_F(ImagesTest, SettersStoreTheirValues)
{
    const auto p = attach(join(0, 0, 0, 10));
    EXPECT_EQ(p->scale(2.0f, 3.0f), 0);
    EXPECT_EQ(p->alpha(0.125f), 0);
    EXPECT_EQ(p->blend(5), 0);
    EXPECT_EQ(p->color(1, 2, 300), 0);  // passed on unchecked
    EXPECT_FLOAT_EQ(p->sclx, 2.0f);
    EXPECT_FLOAT_EQ(p->scly, 3.0f);
    EXPECT_FLOAT_EQ(p->alph, 0.125f);
    EXPECT_EQ(p->blendmode, 5);
    EXPECT_EQ(p->r, 1);
    EXPECT_EQ(p->g, 2);
    EXPECT_EQ(p->b, 300);
}

// ==== The constraint's angle: x difference first ====

struct AngleCase {
    const char* name;
    // The y axis points down the screen, so a positive dy puts v1 below v2.
    float dx, dy;  // v1 - v2
    float angle;
};
// The angle is atan2(dx, dy), zero when v1 hangs straight below v2: (10, 0) gives 90 and (3, 3)
// gives 45. For V1StraightAbove the x difference is a positive zero, which gives 180 and not -180.
constexpr AngleCase kAngleCases[] = {
    {"V1StraightBelow", 0, 10, 0},    {"V1StraightRight", 10, 0, 90}, {"V1StraightLeft", -10, 0, -90},
    {"V1StraightAbove", 0, -10, 180}, {"V1BelowRight", 3, 3, 45},     {"V1AboveLeft", -2, -2, -135},
    {"Coinciding", 0, 0, 0},
};
class ConstraintAngle : public ImagesTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(ConstraintAngle, IsAtan2OfXThenYInDegrees)
{
    const AngleCase& k = GetParam();
    // Placing v2 at (100, 200) shows that the angle depends on the difference of the positions,
    // not on the positions themselves.
    const auto c = join(100 + k.dx, 200 + k.dy, 100, 200);
    EXPECT_NEAR(detail::constraintAngle(*c->v1, *c->v2), k.angle, 1e-4f);
    // autorotate 1 stores it as the offset; autorotate 0 and 2 store nothing
    EXPECT_NEAR(attach(c, 1)->rotationoffset, k.angle, 1e-4f);
    EXPECT_FLOAT_EQ(attach(c, 0)->rotationoffset, 0.0f);
    EXPECT_FLOAT_EQ(attach(c, 2)->rotationoffset, 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Cases, ConstraintAngle, ::testing::ValuesIn(kAngleCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ImagesTest, DrawnRotationIsOffsetMinusAngle)
{
    // v1 to the right of v2 at the same height: angle 90
    const auto c = join(110, 200, 100, 200);
    const auto unturned = attach(c, 1);
    const auto plain = attach(c, 0);
    const auto turned = attach(c, 1);
    EXPECT_EQ(turned->rotate(45), 0);
    turned->rotate(-15);
    DrawPhysicsImages();
    // The offsets are 90, 0 and 90 + 45 - 15 = 120, as rotate adds to the offset. Subtracting the
    // angle of 90 gives 0, -90 and 30, in the order the images were attached.
    const std::vector<float> expected = {0.0f, -90.0f, 30.0f};
    EXPECT_EQ(drawnRotations(), expected);

    // the box turns a further 90 degrees clockwise on the screen: v1 now straight below v2
    c->v1->X = 100;
    c->v1->Y = 210;
    layer.clearCalls();
    DrawPhysicsImages();
    // The angle is now 0, so the offsets 90, 0 and 120 appear unchanged: all three images turned
    // by the same 90 degrees.
    const std::vector<float> turnedBy90 = {90.0f, 0.0f, 120.0f};
    EXPECT_EQ(drawnRotations(), turnedBy90);
    // Drawing works the angle out afresh and leaves the stored offset alone, otherwise the images
    // would drift from draw to draw.
    EXPECT_FLOAT_EQ(unturned->rotationoffset, 90.0f);
}

// ==== DrawPhysicsImages ====

TEST_F(ImagesTest, EachImageSetsItsStateThenDrawsAtTheMidpoint)
{
    w.zoomcenterx = 400;
    w.zoomcentery = 400;
    const auto p = attach(join(100, 50, 100, 70));  // angle 180 - rotation 0 at first
    p->rotate(10);
    DrawPhysicsImages();
    // The style calls must precede the image, because the layer applies its current state when it
    // draws. The offset is 180 + 10, less the angle of 180 gives 10, and the midpoint of y 50 and
    // 70 is 60.
    std::vector<DrawCall> expected = {
        call(Kind::Color, {10, 20, 30}),   call(Kind::Alpha, {0.5f}),  call(Kind::Blend, {4}),
        call(Kind::Scale, {0.25f, 0.75f}), call(Kind::Rotation, {10}), call(Kind::Image, {100, 60, 0}, picture.get()),
    };
    expected.insert(expected.end(), kStateReset.begin(), kStateReset.end());
    EXPECT_EQ(layer.calls(), expected);
}

TEST_F(ImagesTest, EmptyListStillResetsTheState)
{
    // The reset does not depend on the loop having run, so code drawing afterwards can count on
    // the same state with or without images.
    EXPECT_EQ(DrawPhysicsImages(), 0);
    EXPECT_EQ(layer.calls(), kStateReset);
}

TEST_F(ImagesTest, ImagesAreDrawnInListOrder)
{
    const auto a = attach(join(10, 10, 10, 20));
    const auto b = attach(join(30, 10, 30, 20));
    const auto c = attach(join(50, 10, 50, 20));
    a->color(1, 1, 1);
    b->color(2, 2, 2);
    c->color(3, 3, 3);
    // Removing the middle entry must keep the order of the others. The x positions 10 and 50 then
    // tell which two were drawn.
    b->remove();
    DrawPhysicsImages();
    const auto images = callsOf(Kind::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_FLOAT_EQ(images[0].args[0], 10.0f);
    EXPECT_FLOAT_EQ(images[1].args[0], 50.0f);
}

struct ViewCase {
    const char* name;
    float camx, camy, zoom;
    float x1, y1, x2, y2;  // the constraint's ends
    float sx, sy;          // where the image is drawn
};
// The midpoint is taken first, then camera, zoom and truncation follow. CameraShiftsBeforeZoom:
// (490, 420) plus (10, -20) is (500, 400), and (500 - 400) * 2 + 400 = 600. ZoomedThenTruncated:
// 399.7 becomes 399.4 and then 399, whereas truncating before the zoom would give 398.
constexpr ViewCase kViewCases[] = {
    // zoom 2 about (400, 400) moves the image but keeps its own scale
    {"ZoomMovesAboutCentre", 0, 0, 2, 499, 400, 501, 400, 600, 400},
    {"CameraShiftsBeforeZoom", 10, -20, 2, 490, 410, 490, 430, 600, 400},
    // the window position truncates toward zero: 10.9 -> 10, -0.5 -> 0
    {"TruncatesDown", 0, 0, 1, 10.4f, 20, 11.4f, 20, 10, 20},
    {"TruncatesTowardZero", 0, 0, 1, -1.0f, -0.5f, 0.0f, -0.5f, 0, 0},
    {"ZoomedThenTruncated", 0, 0, 2, 400.2f, 399.7f, 400.2f, 399.7f, 400, 399},
};
class PhysicsImageView : public ImagesTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(PhysicsImageView, DrawsAtTheTruncatedWindowPosition)
{
    const ViewCase& k = GetParam();
    w.zoomcenterx = 400;
    w.zoomcentery = 400;
    w.camx = k.camx;
    w.camy = k.camy;
    w.zoomx = k.zoom;
    w.zoomy = k.zoom;
    attach(join(k.x1, k.y1, k.x2, k.y2))->scale(0.2f, 0.3f);
    DrawPhysicsImages();
    const auto images = callsOf(Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args, (std::vector<float>{k.sx, k.sy, 0}));
    // The first Scale call belongs to the image; the last is the reset to 1, 1.
    const std::vector<DrawCall> scales = callsOf(Kind::Scale);
    EXPECT_EQ(scales.front(), call(Kind::Scale, {0.2f, 0.3f})) << "the zoom must not resize a physics image";
}
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsImageView, ::testing::ValuesIn(kViewCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ImagesTest, DrawImageZoomedTruncatesTheWindowPosition)
{
    w.zoomcenterx = 400;
    w.zoomcentery = 400;
    // At zoom 1 the point stays put, so only truncation acts: 10.9 becomes 10 and -0.5 becomes 0.
    // The last argument reaches the layer unchanged. Below, only zoomx is altered, so y stays at
    // 399.
    DrawImageZoomed(picture, 10.9f, -0.5f, 2);
    w.zoomx = 0.5f;
    DrawImageZoomed(picture, 1.0f, 399.0f, 0);  // (1 - 400) * 0.5 + 400 = 200.5
    const std::vector<DrawCall> expected = {call(Kind::Image, {10, 0, 2}, picture.get()),
                                            call(Kind::Image, {200, 399, 0}, picture.get())};
    EXPECT_EQ(layer.calls(), expected);
}

// A 30 x 30 picture has a margin of 60 on an 800 x 800 window; all four tests are strict.
struct MarginCase {
    int x, y;
    bool drawn;
};
// The cases come in pairs on either side of one limit, -60 or 800 + 60 = 860, while the other
// coordinate stays at 400, well inside.
constexpr MarginCase kMarginCases[] = {
    {-59, 400, true}, {-60, 400, false}, {859, 400, true}, {860, 400, false},
    {400, -59, true}, {400, -60, false}, {400, 859, true}, {400, 860, false},
};

TEST_F(ImagesTest, DrawImageOnScreenCullsBeyondWidthPlusHeight)
{
    for (const MarginCase& k : kMarginCases) {
        layer.clearCalls();
        EXPECT_EQ(DrawImageOnScreen(picture, k.x, k.y, 0), 0);
        EXPECT_EQ(layer.calls().size(), k.drawn ? 1u : 0u) << "at (" << k.x << ", " << k.y << ")";
    }
    // the margin is width + height of the unscaled picture, whatever the scale
    layer.setScale(10.0f, 10.0f);
    // Drops what setScale recorded, so the count below covers only images.
    layer.clearCalls();
    // Unequal sides tell the sum, 50, from twice the width, 90, or twice the height, 10; the
    // square picture cannot. The drawn range for x is therefore -49 to 849.
    const auto wide = makePicture(45, 5);  // margin 50
    DrawImageOnScreen(wide, -49, 0, 0);
    DrawImageOnScreen(wide, -50, 0, 0);
    DrawImageOnScreen(wide, 849, 0, 0);
    DrawImageOnScreen(wide, 850, 0, 0);
    ASSERT_EQ(layer.calls().size(), 2u);
    EXPECT_FLOAT_EQ(layer.calls()[0].args[0], -49.0f);
    EXPECT_FLOAT_EQ(layer.calls()[1].args[0], 849.0f);
}

TEST_F(ImagesTest, CullingUsesTheCurrentWindowSize)
{
    platform::HeadlessDrawLayer small(200, 100);
    // Makes the smaller layer the current one, so the limits become 200 + 60 = 260 and 100 + 60 =
    // 160. The two culled points each break just one of them.
    DrawLayerScope scope(small);
    DrawImageOnScreen(picture, 259, 159, 0);
    DrawImageOnScreen(picture, 260, 50, 0);
    DrawImageOnScreen(picture, 50, 160, 0);
    ASSERT_EQ(small.calls().size(), 1u);
    EXPECT_EQ(small.calls()[0].args, (std::vector<float>{259, 159, 0}));
}

// ==== Beyond the window: huge, infinite and NaN values ====

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Sizes and positions at the limits of int: the margin and the test are worked out in 64
// bits, so a picture as wide as an int still shows from anywhere, and nothing overflows.
struct ScreenLimitCase {
    const char* name;
    int width, height, x, y;
    bool drawn;
};
// Two sides of kIntMax give a margin of 2^32 - 2, beyond 32 bits, and kIntMin lies well inside it.
// Two sides of kIntMin give a margin of -2^32, which no position can satisfy, so nothing is drawn.
const ScreenLimitCase kScreenLimitCases[] = {
    {"LargestPictureInTheMiddle", kIntMax, kIntMax, 400, 400, true},
    {"LargestPictureAtTheSmallestX", kIntMax, kIntMax, kIntMin, 400, true},
    {"LargestPictureAtTheLargestY", kIntMax, kIntMax, 400, kIntMax, true},
    {"SmallPictureAtTheSmallestX", 30, 30, kIntMin, 400, false},
    {"SmallPictureAtTheLargestX", 30, 30, kIntMax, 400, false},
    {"SmallestSizes", kIntMin, kIntMin, 400, 400, false},
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as the struct. Without it the raw bytes would be printed.
void PrintTo(const ScreenLimitCase& k, std::ostream* os) { *os << k.name; }
class ScreenLimits : public ImagesTest, public ::testing::WithParamInterface<ScreenLimitCase> {};

TEST_P(ScreenLimits, CullIn64Bits)
{
    const ScreenLimitCase& k = GetParam();
    const ImageRef image = makePicture(k.width, k.height);
    EXPECT_EQ(DrawImageOnScreen(image, k.x, k.y, 0), 0);
    if (!k.drawn) {
        EXPECT_TRUE(layer.calls().empty());
        return;
    }
    // The expected positions go through the same cast to float as the recorded ones. kIntMax is
    // not exact in a float and rounds to 2^31.
    EXPECT_EQ(
        layer.calls(),
        (std::vector<DrawCall>{call(Kind::Image, {static_cast<float>(k.x), static_cast<float>(k.y), 0}, image.get())}));
}
INSTANTIATE_TEST_SUITE_P(Cases, ScreenLimits, ::testing::ValuesIn(kScreenLimitCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A zoomed point that is NaN draws nothing; one beyond the range of int is clamped to it, so
// only a picture wide enough to reach the window from there is drawn.
TEST_F(ImagesTest, DrawImageZoomedClampsFarPointsAndSkipsNaN)
{
    w.zoomcenterx = 400;
    w.zoomcentery = 400;
    // Clamping leaves the far values at the ends of int, still far outside the margin of 60 that
    // the 30 x 30 picture has. Trying each value on both axes shows that x and y are both handled.
    for (float x : {NAN, kInf, -kInf, 1e30f, -3e9f}) {
        DrawImageZoomed(picture, x, 400, 0);
        DrawImageZoomed(picture, 400, x, 0);
    }
    EXPECT_TRUE(layer.calls().empty());

    const ImageRef huge = makePicture(kIntMax, 2);  // a margin of 2^31 + 1
    DrawImageZoomed(huge, 1e30f, 400, 0);
    // -kInf is clamped to -2^31, which is inside the limit of -(2^31 + 1) by exactly one, so the
    // picture is drawn.
    DrawImageZoomed(huge, 400, -kInf, 0);
    // This picture would show from either end of int, so drawing nothing proves that NaN is
    // skipped and not clamped.
    DrawImageZoomed(huge, NAN, 400, 0);
    w.zoomx = 1e10f;  // (400.5 - 400) * 1e10 + 400 = 5e9
    DrawImageZoomed(huge, 400.5f, 400, 0);
    const std::vector<DrawCall> expected = {call(Kind::Image, {static_cast<float>(kIntMax), 400, 0}, huge.get()),
                                            call(Kind::Image, {400, static_cast<float>(kIntMin), 0}, huge.get()),
                                            call(Kind::Image, {static_cast<float>(kIntMax), 400, 0}, huge.get())};
    EXPECT_EQ(layer.calls(), expected);
}

TEST_F(ImagesTest, PhysicsImagesAtNaNOrFarAwayAreNotDrawnAndTheStateIsReset)
{
    const auto nan = join(100, 100, 100, 120);
    nan->v1->X = NAN;
    const auto far = join(100, 100, 100, 120);
    // Both ends move, so the midpoint itself lies at -1e30.
    far->v1->Y = far->v2->Y = -1e30f;
    const auto inf = join(100, 100, 100, 120);
    inf->v2->X = kInf;
    // An ordinary position inside the window; only the zoom set below carries it off.
    const auto zoomedAway = join(300, 100, 300, 120);
    for (const auto& c : {nan, far, inf, zoomedAway}) {
        attach(c);
    }
    w.zoomcenterx = 400;
    SetZoom(1e10f, 1.0f);  // 300 - 400 times 1e10: far left of the window

    EXPECT_EQ(DrawPhysicsImages(), 0);
    EXPECT_TRUE(callsOf(Kind::Image).empty());
    // Four images set their colour although none is drawn, and the reset adds the fifth call.
    // Style is set before culling is decided.
    EXPECT_EQ(callsOf(Kind::Color).size(), 5u);  // each image's style, then the reset
    const auto& calls = layer.calls();
    // Guards the iterator arithmetic on the next line, which would start before the beginning of a
    // shorter list.
    ASSERT_GE(calls.size(), kStateReset.size());
    EXPECT_EQ(std::vector<DrawCall>(calls.end() - static_cast<long>(kStateReset.size()), calls.end()), kStateReset);
}

// ==== Lifetime: only remove() stops the drawing ====

TEST_F(ImagesTest, ImageOutlivesItsConstraintAndParticles)
{
    // The test keeps its own reference to the constraint, so its particles can still be moved
    // after everything has been removed.
    const auto c = join(100, 100, 100, 120);
    attach(c);
    c->hide();
    c->v1->remove();
    c->v2->remove();
    c->remove();
    c->v1->X = 300;  // still followed
    c->v2->X = 300;
    DrawPhysicsImages();
    const auto images = callsOf(Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The image holds on to the constraint and reads the particles when drawn: x is the new 300, y
    // the midpoint of 100 and 120.
    EXPECT_EQ(images[0].args, (std::vector<float>{300, 110, 0}));
}

TEST_F(ImagesTest, RemoveTakesOutTheFirstEntryOnlyAndIgnoresRepeats)
{
    const auto c = join(0, 0, 0, 10);
    const auto a = attach(c);
    const auto b = attach(c);
    w.physicsimages.push_back(a);  // listed twice: only the first entry goes
    // The list goes from a, b, a to b, a, so what remains shows that the front entry was taken.
    EXPECT_EQ(a->remove(), 0);
    ASSERT_EQ(w.physicsimages.size(), 2u);
    EXPECT_EQ(w.physicsimages[0], b);
    EXPECT_EQ(w.physicsimages[1], a);
    a->remove();
    EXPECT_EQ(a->remove(), 0);  // no longer listed: nothing changes
    ASSERT_EQ(w.physicsimages.size(), 1u);
    EXPECT_EQ(w.physicsimages[0], b);
    EXPECT_EQ(a->c, c);  // fields are kept
    EXPECT_EQ(a->image, picture);
}

// ==== Missing references: skipped safely ====

TEST_F(ImagesTest, ImageWithoutConstraintParticleOrPictureIsSkipped)
{
    // Autorotate is 1, but without a constraint there is no angle to store, so the offset stays 0.
    const auto noConstraint = PhysicsImage::Create(nullptr, picture, 1, 1, 1, 1, 1, 1, 3, 1);
    EXPECT_FLOAT_EQ(noConstraint->rotationoffset, 0.0f);
    const auto noPicture = PhysicsImage::Create(join(0, 0, 0, 10), nullptr, 1, 1, 1, 1, 1, 1, 3, 1);
    auto lost = std::make_shared<Constraint>();
    // Only v1 is set, so the constraint exists but one of its ends is missing.
    lost->v1 = Verlet::Create({.x = 5});
    const auto noParticle = PhysicsImage::Create(lost, picture, 1, 1, 1, 1, 1, 1, 3, 1);
    const auto good = attach(join(100, 100, 100, 110));
    // Incomplete records are listed like any others; they are passed over when drawing, not
    // refused on creation.
    ASSERT_EQ(w.physicsimages.size(), 4u);

    DrawPhysicsImages();
    // The three incomplete images leave no calls at all, not even style calls, unlike a complete
    // image that is merely culled.
    std::vector<DrawCall> expected = {
        call(Kind::Color, {10, 20, 30}),   call(Kind::Alpha, {0.5f}), call(Kind::Blend, {4}),
        call(Kind::Scale, {0.25f, 0.75f}), call(Kind::Rotation, {0}), call(Kind::Image, {100, 105, 0}, picture.get()),
    };
    expected.insert(expected.end(), kStateReset.begin(), kStateReset.end());
    EXPECT_EQ(layer.calls(), expected);

    layer.clearCalls();
    // A null picture still returns 0, so the result does not tell a caller whether anything was
    // drawn.
    EXPECT_EQ(DrawImageZoomed(nullptr, 10, 10, 0), 0);
    EXPECT_EQ(DrawImageOnScreen(nullptr, 10, 10, 0), 0);
    EXPECT_TRUE(layer.calls().empty());
}

}  // namespace
}  // namespace kelvara::testing
