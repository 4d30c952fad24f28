// headless_pictures_test.cpp: pictures drawn by the headless layer, held pixel for pixel to a
// plain reference. The reference visits every window pixel on its own: it takes the pixel's
// centre back through the turn and the scale into the picture (no stepping along rows, no
// spans), samples the picture as the layer's rules say (nearest texel, or bilinear between
// texel centres with clamped edges and colours weighed by alpha) and blends the tinted sample
// onto what was below. Turns of 0, 90, 45 degrees and odd angles, mirrored, enlarged and
// shrunk pictures, partly off the window, filtered and not, in every blend mode; in every way
// the layer can draw them (each lane type the processor runs, and the Scalar lanes numbering
// pixels in 64 bits), every one of them also held bit for bit to the Scalar lanes.
//
// Tolerance: the layer and the reference reach a pixel centre's position in the picture by
// different sums, which can differ in the last bits. Where that position lies within 1e-9
// picture pixels of a place where the result jumps (the picture's edge: covered or not; for
// nearest sampling a texel edge: which texel; for bilinear sampling a line through texel
// centres, where a transparent neighbour's weight reaches zero), either side is right: such a
// pixel may equal the reference at the position nudged by up to 1e-9 in u and v. Only the
// quarter and eighth turns (whose cosine or sine is inexact) and the random placements get
// this tolerance; every other case must give the same bytes, including the unturned ones
// whose centres lie exactly on the picture's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <kelvara/platform/detail/pictures.hpp>
#include <kelvara/platform/detail/testing.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

namespace kelvara::platform {
namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr double kNear = 1e-9;  // picture pixels; see the tolerance above

using detail::PictureLoop;
using detail::lanes::LaneSet;

// How a picture was drawn, for the traces.
std::string nameOf(PictureLoop loop)
{
    constexpr const char* kNames[] = {"best", "scalar", "SSE2", "AVX", "AVX2"};
    return std::string(kNames[static_cast<int>(loop.lanes)]) + " lanes" + (loop.wideNumbers ? ", 64-bit numbers" : "");
}

// A picture of mixed colours (7 x 5 unless asked otherwise): mostly opaque, some half
// transparent, some fully transparent (black as the loader's mask leaves it, and a coloured
// one), with its handle off its centre.
PixelImage makePicture(bool filtered, int width = 7, int height = 5, float handlex = 3.25f, float handley = 2.0f)
{
    PixelImage p;
    p.width = width;
    p.height = height;
    p.handlex = handlex;
    p.handley = handley;
    p.filtered = filtered;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int n = y * p.width + x;
            std::uint8_t a = 255;
            if (n % 11 == 3) {
                a = 0;
            } else if (n % 7 == 5) {
                a = 128;
            } else if (n % 13 == 8) {
                a = 40;
            }
            Rgba t{static_cast<std::uint8_t>((n * 73 + 20) % 256), static_cast<std::uint8_t>((n * 151 + 90) % 256),
                   static_cast<std::uint8_t>(255 - (n * 37) % 200), a};
            if (a == 0 && n % 2 == 0) {
                t = Rgba{0, 0, 0, 0};
            }
            p.pixels.push_back(t);
        }
    }
    return p;
}

Rgba backgroundAt(int x, int y)
{
    return Rgba{static_cast<std::uint8_t>((x * 7 + y * 3) % 256), static_cast<std::uint8_t>((x * x + 5 * y) % 256),
                static_cast<std::uint8_t>(std::min(255, 150 + x - y + (x * y) % 40)), 255};
}

// Fills the window pixel by pixel with single-pixel lines, so the background does not depend
// on the picture drawing under test.
void drawBackground(HeadlessDrawLayer& layer)
{
    layer.setBlend(kBlendSolid);
    layer.setAlpha(1.0f);
    layer.setRotation(0.0f);
    layer.setScale(1.0f, 1.0f);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba c = backgroundAt(x, y);
            layer.setColor(c.r, c.g, c.b);
            layer.drawLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y));
        }
    }
}

struct Geometry {
    const char* name;
    float x, y, degrees, sx, sy;
    bool visible;  // whether any pixel centre of the window falls inside the picture
    // whether rounding may put centres on either side of a picture or texel edge, so that the
    // tolerance applies
    bool nearEdges = false;
};
const Geometry kGeometries[] = {
    {"Unturned", 20.0f, 15.0f, 0.0f, 1.0f, 1.0f, true},
    {"UnturnedAtAFraction", 20.3f, 15.7f, 0.0f, 1.0f, 1.0f, true},
    {"UnturnedCentresOnTheEdges", 20.75f, 15.5f, 0.0f, 1.0f, 1.0f, true},  // left, top in; right, bottom out
    {"FullTurnCountsAsUnturned", 20.0f, 15.0f, 360.0f, 1.0f, 1.0f, true},
    {"Enlarged", 30.0f, 20.0f, 0.0f, 4.0f, 3.0f, true},
    {"EnlargedCentresOnTheEdges", 30.0f, 20.5f, 0.0f, 2.0f, 2.0f, true},
    {"QuarterTurn", 31.0f, 22.0f, 90.0f, 3.0f, 3.0f, true, true},
    {"QuarterTurnBackAtHalfScale", 31.5f, 22.0f, -90.0f, 0.5f, 0.5f, true, true},  // centres on texel edges
    {"HalfTurn", 30.0f, 25.0f, 180.0f, 2.5f, 2.0f, true},
    {"EighthTurn", 32.0f, 24.0f, 45.0f, 4.0f, 4.0f, true, true},
    {"OddAngle", 30.25f, 23.6f, 33.3f, 3.7f, 2.9f, true},
    {"OddAngleBackwards", 29.0f, 21.4f, -161.7f, 2.2f, 5.1f, true},
    {"MirroredAcross", 30.0f, 24.0f, 0.0f, -3.0f, 3.0f, true},
    {"MirroredBothWaysAndTurned", 30.0f, 24.0f, 71.0f, -2.5f, -4.0f, true},
    {"ShrunkAndTurned", 30.0f, 24.0f, 12.0f, 0.6f, 0.45f, true},
    {"DemoBoxScaleTurned", 30.0f, 24.0f, 27.5f, 0.2f, 0.2f, true},
    {"OffTheLeftEdge", 2.0f, 20.0f, 25.0f, 4.0f, 4.0f, true},
    {"OffTheTopRightCorner", 62.0f, 1.0f, -40.0f, 5.0f, 3.0f, true},
    {"OffTheBottom", 30.0f, 46.5f, 200.0f, 4.0f, 4.0f, true},
    {"CoversTheWholeWindow", 32.0f, 24.0f, 17.0f, 40.0f, 40.0f, true},
    {"BeyondTheWindow", -50.0f, 20.0f, 10.0f, 2.0f, 2.0f, false},
};

struct Paint {
    const char* name;
    Rgba tint;  // colour set before drawing (alpha unused)
    float alpha;
};
const Paint kPaints[] = {{"White", {255, 255, 255, 255}, 1.0f}, {"TintedSeeThrough", {230, 180, 90, 255}, 0.7f}};

const int kModes[] = {kBlendMask, kBlendSolid, kBlendAlpha, kBlendLight, kBlendShade, 9};

// ==== The reference ====

struct Drawing {
    float x, y, degrees, sx, sy;
    int mode;
    Rgba tint;
    float alpha;
};

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// The sample at picture position (u, v): colour 0..255 and alpha 0..1; nothing outside.
struct Sample {
    float r, g, b, a;
};
std::optional<Sample> sample(const PixelImage& p, double u, double v, bool bilinear)
{
    if (!(u >= 0.0 && u < p.width && v >= 0.0 && v < p.height)) {
        return std::nullopt;
    }
    auto texel = [&p](int tx, int ty) {
        tx = std::clamp(tx, 0, p.width - 1);
        ty = std::clamp(ty, 0, p.height - 1);
        return p.pixels[static_cast<std::size_t>(ty * p.width + tx)];
    };
    if (!bilinear) {
        const Rgba t = texel(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
        return Sample{static_cast<float>(t.r), static_cast<float>(t.g), static_cast<float>(t.b), t.a / 255.0f};
    }
    // between the four texel centres around (u, v); weights by the distance to them
    const double su = u - 0.5, sv = v - 0.5;
    const double left = std::floor(su), top = std::floor(sv);
    const float fx = static_cast<float>(su - left), fy = static_cast<float>(sv - top);
    const int tx = static_cast<int>(left), ty = static_cast<int>(top);
    const Rgba corners[4] = {texel(tx, ty), texel(tx + 1, ty), texel(tx, ty + 1), texel(tx + 1, ty + 1)};
    const float weights[4] = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
    float r = 0.0f, g = 0.0f, b = 0.0f, cover = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float w = corners[k].a * weights[k];  // alpha-weighted, so transparent texels add no colour
        r += corners[k].r * w;
        g += corners[k].g * w;
        b += corners[k].b * w;
        cover += w;
    }
    if (cover > 0.0f) {
        return Sample{r / cover, g / cover, b / cover, cover / 255.0f};
    }
    return Sample{0.0f, 0.0f, 0.0f, 0.0f};
}

Rgba blendOnto(Rgba d, int mode, float r, float g, float b, float a)
{
    switch (mode) {
        case kBlendMask: return a < 0.5f ? d : Rgba{toByte(r), toByte(g), toByte(b), 255};
        case kBlendAlpha:
            return Rgba{toByte(d.r * (1.0f - a) + r * a), toByte(d.g * (1.0f - a) + g * a),
                        toByte(d.b * (1.0f - a) + b * a), d.a};
        case kBlendLight: return Rgba{toByte(d.r + r * a), toByte(d.g + g * a), toByte(d.b + b * a), d.a};
        case kBlendShade:
            return Rgba{toByte(d.r * (1.0f - a + r / 255.0f * a)), toByte(d.g * (1.0f - a + g / 255.0f * a)),
                        toByte(d.b * (1.0f - a + b / 255.0f * a)), d.a};
        default: return Rgba{toByte(r), toByte(g), toByte(b), 255};
    }
}

struct Position {
    double u, v;
};

// Where the centre of window pixel (px, py) lies in the picture.
Position pictureAt(const PixelImage& p, const Drawing& s, int px, int py)
{
    const double radians = s.degrees * (3.14159265358979323846 / 180.0);
    const double c = std::cos(radians), sn = std::sin(radians);
    const double dx = px + 0.5 - s.x, dy = py + 0.5 - s.y;
    // the picture is turned clockwise on the screen (y down), so this turns back
    return Position{(dx * c + dy * sn) / s.sx + p.handlex, (-dx * sn + dy * c) / s.sy + p.handley};
}

bool usesBilinear(const PixelImage& p, const Drawing& s)
{
    return p.filtered && (s.sx != 1.0f || s.sy != 1.0f || std::fmod(s.degrees, 360.0f) != 0.0f);
}

Rgba referencePixel(const PixelImage& p, const Drawing& s, Rgba below, Position at)
{
    const std::optional<Sample> t = sample(p, at.u, at.v, usesBilinear(p, s));
    if (!t) {
        return below;
    }
    return blendOnto(below, s.mode, t->r * (s.tint.r / 255.0f), t->g * (s.tint.g / 255.0f), t->b * (s.tint.b / 255.0f),
                     t->a * s.alpha);
}

// Whether (u, v) lies within the tolerance of a place where the result jumps: the picture's
// edge; for nearest sampling a texel edge; for bilinear sampling a line through texel centres,
// where a texel's weight reaches zero (next to transparent texels the alpha-weighted colour
// jumps there, which solid mode shows).
bool nearAnEdge(const PixelImage& p, bool bilinear, Position at)
{
    auto near = [](double w, double edge) { return std::fabs(w - edge) <= kNear; };
    const bool inside = at.u >= -kNear && at.u < p.width + kNear && at.v >= -kNear && at.v < p.height + kNear;
    if (!inside) {
        return false;
    }
    if (near(at.u, 0.0) || near(at.u, p.width) || near(at.v, 0.0) || near(at.v, p.height)) {
        return true;
    }
    const double shift = bilinear ? 0.5 : 0.0;
    return near(at.u - shift, std::round(at.u - shift)) || near(at.v - shift, std::round(at.v - shift));
}

struct Comparison {
    int covered = 0;  // pixels whose centre the reference puts inside the picture
    int nudged = 0;   // pixels that equal the reference only at a nudged position
    int mismatches = 0;
    std::string firstMismatches;
};

// Draws the picture on the layer as `s` places and paints it.
void drawPicture(HeadlessDrawLayer& layer, const PixelImage& p, const Drawing& s)
{
    layer.setColor(s.tint.r, s.tint.g, s.tint.b);
    layer.setAlpha(s.alpha);
    layer.setBlend(s.mode);
    layer.setRotation(s.degrees);
    layer.setScale(s.sx, s.sy);
    layer.drawImage(p, s.x, s.y, 0);
}

// Draws the picture with the layer over the background and holds every window pixel to the
// reference; `tolerant` lets pixels near edges take the reference at a nudged position.
Comparison drawAndCompare(const PixelImage& p, const Drawing& s, bool tolerant, PictureLoop loop)
{
    HeadlessDrawLayer layer(kWidth, kHeight);
    layer.setRecording(false);
    detail::HeadlessTesting::usePictureLoop(layer, loop);
    drawBackground(layer);
    drawPicture(layer, p, s);

    const bool bilinear = usesBilinear(p, s);
    Comparison out;
    std::ostringstream log;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const Rgba below = backgroundAt(px, py);
            const Position at = pictureAt(p, s, px, py);
            const Rgba drawn = layer.pixel(px, py);
            const Rgba expected = referencePixel(p, s, below, at);
            out.covered += at.u >= 0.0 && at.u < p.width && at.v >= 0.0 && at.v < p.height ? 1 : 0;
            bool matches = drawn == expected;
            if (tolerant && nearAnEdge(p, bilinear, at)) {
                for (const double du : {-kNear, 0.0, kNear}) {
                    for (const double dv : {-kNear, 0.0, kNear}) {
                        if (!matches && drawn == referencePixel(p, s, below, Position{at.u + du, at.v + dv})) {
                            matches = true;
                            ++out.nudged;
                        }
                    }
                }
            }
            if (!matches && ++out.mismatches <= 5) {
                log << " (" << px << ", " << py << "): drawn " << int(drawn.r) << "," << int(drawn.g) << ","
                    << int(drawn.b) << " expected " << int(expected.r) << "," << int(expected.g) << ","
                    << int(expected.b) << ";";
            }
        }
    }
    out.firstMismatches = log.str();
    return out;
}

// ==== The tests ====

TEST(HeadlessPictures, TableOfTurnsScalesAndModesMatchesTheReference)
{
    const PixelImage sharp = makePicture(false), smooth = makePicture(true);
    for (const PictureLoop loop : detail::HeadlessTesting::pictureLoops()) {
        SCOPED_TRACE(nameOf(loop));
        int nudged = 0;
        for (const Geometry& g : kGeometries) {
            for (const PixelImage* p : {&sharp, &smooth}) {
                for (const Paint& paint : kPaints) {
                    for (const int mode : kModes) {
                        SCOPED_TRACE(std::string(g.name) + (p->filtered ? " filtered " : " unfiltered ") + paint.name +
                                     " mode " + std::to_string(mode));
                        const Drawing s{g.x, g.y, g.degrees, g.sx, g.sy, mode, paint.tint, paint.alpha};
                        const Comparison c = drawAndCompare(*p, s, g.nearEdges, loop);
                        EXPECT_EQ(c.mismatches, 0) << c.firstMismatches;
                        EXPECT_EQ(c.covered > 0, g.visible) << c.covered << " pixels covered";
                        nudged += c.nudged;
                    }
                }
            }
        }
        EXPECT_GT(nudged, 0) << "the quarter and eighth turns put centres on edges, as meant";
    }
}

// Random placements, turns and scales (a fixed seed): span ends and picture edges fall at
// every fraction of a pixel. Besides the 7 x 5 picture, one a single texel wide and one a
// single texel high, whose filter clamps on both sides at once.
TEST(HeadlessPictures, RandomPlacementsMatchTheReference)
{
    const PixelImage pictures[] = {makePicture(true),
                                   makePicture(false),
                                   makePicture(true, 1, 6, 0.25f, 2.5f),
                                   makePicture(false, 1, 6, 0.25f, 2.5f),
                                   makePicture(true, 6, 1, 3.5f, 0.75f),
                                   makePicture(false, 6, 1, 3.5f, 0.75f)};
    for (const PictureLoop loop : detail::HeadlessTesting::pictureLoops()) {
        SCOPED_TRACE(nameOf(loop));
        std::mt19937 rng(20240611u);
        std::uniform_real_distribution<float> across(-10.0f, 74.0f), down(-10.0f, 58.0f), turn(-400.0f, 400.0f),
            size(0.15f, 9.0f), coin(0.0f, 1.0f);
        int covered = 0;
        for (int k = 0; k < 180; ++k) {
            const float sx = size(rng) * (coin(rng) < 0.2f ? -1.0f : 1.0f);
            const float sy = coin(rng) < 0.3f ? sx : size(rng) * (coin(rng) < 0.2f ? -1.0f : 1.0f);
            const float x = across(rng), y = down(rng), degrees = turn(rng);
            const int mode = kModes[(k / 6) % 6];
            const PixelImage& p = pictures[k % 6];
            const Drawing s{x, y, degrees, sx, sy, mode, Rgba{200, 255, 120, 255}, 0.9f};
            SCOPED_TRACE("case " + std::to_string(k) + ": " + std::to_string(p.width) + " x " +
                         std::to_string(p.height) + " at " + std::to_string(x) + ", " + std::to_string(y) + " turned " +
                         std::to_string(degrees) + " scaled " + std::to_string(sx) + " x " + std::to_string(sy) +
                         " mode " + std::to_string(mode) + (p.filtered ? " filtered" : " unfiltered"));
            const Comparison c = drawAndCompare(p, s, true, loop);
            EXPECT_EQ(c.mismatches, 0) << c.firstMismatches;
            covered += c.covered;
        }
        EXPECT_GT(covered, 180 * 20) << "the placements mostly show on the window";
    }
}

// Every way of drawing gives the bytes of the Scalar lanes with 32-bit numbers exactly, not
// only within the reference's tolerance: the same pixels drawn from the same (u, v). A wider
// window than above, so that rows run through many columns and a picture lists more pixels
// than it draws at once, and blocks of rows end partly outside the box; pictures from one texel to larger than the window,
// one and two texels wide (the filter's two ways of fetching a row's two texels). The same
// drawing follows a first one, so that what is below is not all one colour, and in every mode.
TEST(HeadlessPictures, EveryLoopGivesTheScalarBytes)
{
    const std::vector<PictureLoop> loops = detail::HeadlessTesting::pictureLoops();
    const PictureLoop scalarLoop{LaneSet::Scalar, false};
    constexpr int kWide = 150, kHigh = 70;
    const PixelImage pictures[] = {makePicture(true),
                                   makePicture(false),
                                   makePicture(true, 40, 23, 17.5f, 9.25f),
                                   makePicture(false, 40, 23, 17.5f, 9.25f),
                                   makePicture(true, 1, 1, 0.5f, 0.5f),
                                   makePicture(true, 2, 9, 1.0f, 4.5f),
                                   makePicture(true, 1, 9, 0.5f, 4.5f)};
    constexpr int kPictures = static_cast<int>(std::size(pictures));
    auto draw = [](PictureLoop loop, const PixelImage& p, const Drawing& s) {
        HeadlessDrawLayer layer(kWide, kHigh);
        layer.setRecording(false);
        detail::HeadlessTesting::usePictureLoop(layer, loop);
        layer.setColor(90, 140, 200);
        layer.drawOval(-10.0f, -10.0f, kWide + 20.0f, kHigh + 20.0f);  // a background that is not all one colour
        drawPicture(layer, p, s);
        Drawing again = s;
        again.x += 7.25f;
        again.degrees += 31.0f;
        drawPicture(layer, p, again);
        std::vector<Rgba> pixels;
        for (int y = 0; y < kHigh; ++y) {
            for (int x = 0; x < kWide; ++x) {
                pixels.push_back(layer.pixel(x, y));
            }
        }
        return pixels;
    };
    std::mt19937 rng(20261216u);
    std::uniform_real_distribution<float> across(-30.0f, kWide + 30.0f), down(-30.0f, kHigh + 30.0f),
        turn(-360.0f, 360.0f), size(0.1f, 6.0f), coin(0.0f, 1.0f);
    const std::vector<Rgba> background =
        draw(scalarLoop, pictures[0], Drawing{-1e4f, 0.0f, 0.0f, 1.0f, 1.0f, kBlendAlpha, {}, 1.0f});
    std::vector<int> differing(loops.size(), 0);
    int showing = 0;
    for (int k = 0; k < 280; ++k) {
        const float sx = size(rng) * (coin(rng) < 0.2f ? -1.0f : 1.0f);
        const float sy = coin(rng) < 0.5f ? sx : size(rng);
        const float degrees = coin(rng) < 0.2f ? 90.0f * static_cast<float>(k % 4) : turn(rng);
        const Drawing s{
            across(rng), down(rng), degrees, sx, sy, kModes[k % 6], Rgba{250, 200, 160, 255}, k % 3 == 0 ? 1.0f : 0.6f};
        const PixelImage& p = pictures[(k / 6) % kPictures];
        const std::vector<Rgba> scalar = draw(scalarLoop, p, s);
        showing += scalar != background ? 1 : 0;
        for (std::size_t n = 0; n < loops.size(); ++n) {
            if (draw(loops[n], p, s) != scalar && ++differing[n] <= 3) {
                ADD_FAILURE() << nameOf(loops[n]) << ", case " << k << ": " << p.width << " x " << p.height << " at "
                              << s.x << ", " << s.y << " turned " << s.degrees << " scaled " << s.sx << " x " << s.sy
                              << " mode " << s.mode;
            }
        }
    }
    for (std::size_t n = 0; n < loops.size(); ++n) {
        EXPECT_EQ(differing[n], 0) << nameOf(loops[n]);
    }
    EXPECT_GT(showing, 140) << "most placements show on the window";
}

}  // namespace
}  // namespace kelvara::platform
