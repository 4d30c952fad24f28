// headless_pixels_test.cpp: the headless drawing layer's pixels: lines, ovals, polygons, blend
// modes, pictures, text and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

#include "screenshot.hpp"

namespace kelvara::platform {
namespace {

// Draws onto a 100 by 100 in-memory layer and reads pixels back, so each drawing call is checked
// by exact colour, by position or by the number of pixels it lit. Most tests follow the same path:
// set the drawing state, draw, compare single pixels, then compare the total from countLit(),
// which catches stray or missing pixels the spot checks don't visit. Clearing the screen wipes
// pixels but not scale, blend mode or alpha, so steps within a test depend on the settings made
// before them. Source pictures are built from rows of letters, and the last tests also compare
// recorded calls and a screenshot.
const PixelImage& pixels(const ImageRef& image) { return dynamic_cast<const PixelImage&>(*image); }
// Pixels are stored row by row from the top, so y * width + x finds one. There is no range check:
// x and y must lie inside the image.
Rgba at(const ImageRef& image, int x, int y)
{
    return pixels(image).pixels[static_cast<std::size_t>(y * image->width + x)];
}

// GoogleTest builds a new fixture for each test, so every test starts with its own layer and
// default state.
class HeadlessPixels : public ::testing::Test {
protected:
    HeadlessDrawLayer layer{100, 100};

    int countLit() const
    {
        // A pixel counts as lit when it differs from Rgba{}, the value a cleared pixel reads as.
        int n = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                n += layer.pixel(x, y) != Rgba{} ? 1 : 0;
            }
        }
        return n;
    }
    // A picture of solid colours: `rows` strings of one letter a pixel (r, g, b, w, k = black
    // opaque, . = transparent).
    static ImageRef picture(const std::vector<std::string>& rows, bool filtered = false)
    {
        auto image = std::make_shared<PixelImage>();
        // The first row sets the width, so there must be at least one row and all must be equally
        // long; a longer or shorter row would shift every pixel after it.
        image->width = static_cast<int>(rows[0].size());
        image->height = static_cast<int>(rows.size());
        image->filtered = filtered;
        for (const std::string& row : rows) {
            for (char ch : row) {
                switch (ch) {
                    case 'r': image->pixels.push_back({255, 0, 0, 255}); break;
                    case 'g': image->pixels.push_back({0, 255, 0, 255}); break;
                    case 'b': image->pixels.push_back({0, 0, 255, 255}); break;
                    case 'w': image->pixels.push_back({255, 255, 255, 255}); break;
                    case 'k': image->pixels.push_back({0, 0, 0, 255}); break;
                    // Any letter other than the five above becomes transparent, so a mistyped one
                    // raises no error.
                    default: image->pixels.push_back({0, 0, 0, 0}); break;
                }
            }
        }
        return image;
    }
};

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    int pixels;  // a Bresenham line has max(|dx|, |dy|) + 1 pixels
};
// Steep moves 3 across and 30 down, giving 30 + 1 = 31 pixels. The fractional case floors to (10,
// 20) and (15, 20), giving 5 + 1 = 6.
constexpr LineCase kLineCases[] = {
    {"Horizontal", 10, 10, 20, 10, 11}, {"Vertical", 5, 30, 5, 3, 28},
    {"Diagonal", 0, 0, 9, 9, 10},       {"Steep", 50, 10, 53, 40, 31},
    {"SinglePoint", 7, 7, 7, 7, 1},     {"FractionsFloorToTheirPixel", 10.9f, 20.2f, 15.5f, 20.99f, 6},
};

TEST_F(HeadlessPixels, LinesIncludeBothEnds)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        layer.clearScreen();
        layer.drawLine(c.x1, c.y1, c.x2, c.y2);
        const int ex = static_cast<int>(std::floor(c.x2)), ey = static_cast<int>(std::floor(c.y2));
        // The cast truncates toward zero, which equals flooring only because no start point in the
        // table is negative.
        EXPECT_EQ(layer.pixel(static_cast<int>(c.x1), static_cast<int>(c.y1)), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(layer.pixel(ex, ey), (Rgba{255, 255, 255, 255})) << "last pixel";
        EXPECT_EQ(countLit(), c.pixels);
    }
}

TEST_F(HeadlessPixels, LinesAreClippedToTheWindow)
{
    // Both ends lie far outside, yet exactly one pixel for each of the 100 columns of row 50 must
    // remain.
    layer.drawLine(-1e9f, 50.0f, 1e9f, 50.0f);
    EXPECT_EQ(countLit(), 100);
    layer.clearScreen();
    layer.drawLine(-500.0f, -500.0f, 600.0f, 600.0f);  // crosses the window on its diagonal
    EXPECT_EQ(countLit(), 100);
    EXPECT_EQ(layer.pixel(0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(layer.pixel(99, 99), (Rgba{255, 255, 255, 255}));
    layer.clearScreen();
    // The first line lies wholly to the right of the window and the second has a NaN coordinate;
    // neither may light a pixel, so one count covers both.
    layer.drawLine(200.0f, 0.0f, 300.0f, 50.0f);
    layer.drawLine(std::nanf(""), 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(countLit(), 0);
}

TEST_F(HeadlessPixels, FourByFourOvalIsAFourByFourDisc)
{
    layer.setColor(255, 0, 0);
    layer.drawOval(10.0f, 20.0f, 4.0f, 4.0f);
    const char* const expected[] = {".##.", "####", "####", ".##."};
    // The loops go one pixel beyond the 4 by 4 box on each side to catch spill.
    for (int y = -1; y <= 4; ++y) {
        for (int x = -1; x <= 4; ++x) {
            // The range tests must come before the lookup, since x and y reach -1 and 4, outside
            // the expected rows.
            const bool inside = x >= 0 && x < 4 && y >= 0 && y < 4 && expected[y][x] == '#';
            EXPECT_EQ(layer.pixel(10 + x, 20 + y), inside ? (Rgba{255, 0, 0, 255}) : Rgba{}) << x << ", " << y;
        }
    }
}

TEST_F(HeadlessPixels, OvalsFillTheirBoxAndClip)
{
    layer.drawOval(0.0f, 0.0f, 20.0f, 10.0f);
    // row 5 (through the centre) spans the whole box width; row 0 is narrower
    for (int x = 0; x < 20; ++x) {
        EXPECT_NE(layer.pixel(x, 5), Rgba{}) << x;
    }
    EXPECT_EQ(layer.pixel(20, 5), Rgba{});
    EXPECT_EQ(layer.pixel(0, 0), Rgba{});
    layer.clearScreen();
    layer.drawOval(90.0f, 90.0f, 20.0f, 20.0f);  // a quarter shows in the corner
    EXPECT_NE(layer.pixel(99, 99), Rgba{});
    // The oval is centred on (100, 100) with radius 10, so the visible quarter covers about 3.14 *
    // 100 / 4 = 78 pixels. The bounds leave room for how the edge is rounded.
    EXPECT_GT(countLit(), 60);
    EXPECT_LT(countLit(), 100);
    layer.clearScreen();
    layer.drawOval(10.0f, 10.0f, -4.0f, -4.0f);  // measured from the other corner: 6..10
    // The box from 6 to 10 holds the same 4 by 4 disc as in the test above: 2 + 4 + 4 + 2 = 12
    // pixels.
    EXPECT_EQ(countLit(), 12);
    EXPECT_NE(layer.pixel(7, 6), Rgba{});
}

TEST_F(HeadlessPixels, PolygonsFillByEvenOddRule)
{
    layer.drawPolygon({10, 10, 20, 10, 20, 20, 10, 20});
    // Left and top edges belong to the polygon, right and bottom ones don't: columns and rows 10
    // to 19 make 10 * 10 pixels.
    EXPECT_EQ(countLit(), 100);
    EXPECT_NE(layer.pixel(10, 10), Rgba{});
    EXPECT_EQ(layer.pixel(20, 20), Rgba{});
    layer.clearScreen();
    // a square drawn twice around (outer ring then inner ring, joined): the inner part is a hole
    layer.drawPolygon({0, 0, 30, 0, 30, 30, 0, 30, 0, 0, 10, 10, 10, 20, 20, 20, 20, 10, 10, 10});
    // The link between the rings is walked out and back, so its crossings cancel. A pixel in the
    // inner square has two edges to its left, an even number, and stays empty.
    EXPECT_EQ(countLit(), 900 - 100);
    EXPECT_EQ(layer.pixel(15, 15), Rgba{});
    layer.clearScreen();
    layer.drawPolygon({0, 0, 50, 50});            // two points: nothing
    layer.drawPolygon({0, 0, 50, 0, 50, 50, 7});  // odd trailing value ignored: a triangle
    // The triangle is half of a 50 by 50 square, about 1250 pixels; the margin allows for either
    // treatment of the diagonal.
    EXPECT_GT(countLit(), 1200);
    EXPECT_LT(countLit(), 1300);
}

struct BlendCase {
    const char* name;
    int mode;
    float alpha;
    Rgba expected;  // drawing (200, 100, 50) over a background of (100, 100, 100)
};
// Light adds and caps: 200 + 100 becomes 255. Shade multiplies over 255 and rounds: 200 * 100 /
// 255 = 78.4 gives 78, and 50 * 100 / 255 = 19.6 gives 20. At half alpha, shade lands midway
// between background and product: (100 + 78.4) / 2 = 89.2 gives 89.
constexpr BlendCase kBlendCases[] = {
    {"MaskDropsUnderHalfAlpha", kBlendMask, 0.49f, {100, 100, 100, 255}},
    {"MaskDrawsOpaqueFromHalfAlpha", kBlendMask, 0.5f, {200, 100, 50, 255}},
    {"SolidIgnoresAlpha", kBlendSolid, 0.25f, {200, 100, 50, 255}},
    {"AlphaMixes", kBlendAlpha, 0.5f, {150, 100, 75, 255}},
    {"LightAdds", kBlendLight, 1.0f, {255, 200, 150, 255}},
    {"LightAddsWeighedByAlpha", kBlendLight, 0.5f, {200, 150, 125, 255}},
    {"ShadeMultiplies", kBlendShade, 1.0f, {78, 39, 20, 255}},
    {"ShadeFadesWithAlpha", kBlendShade, 0.5f, {89, 70, 60, 255}},
    {"UnknownModeIsSolid", 9, 0.25f, {200, 100, 50, 255}},
};

TEST_F(HeadlessPixels, BlendModesCombineWithTheBackground)
{
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        layer.clearScreen();
        // The mode and alpha of the previous case are still set. Without this reset, the
        // background after the first case would be drawn in mask mode at 0.49 and vanish.
        layer.setBlend(kBlendSolid);
        layer.setAlpha(1.0f);
        layer.setColor(100, 100, 100);
        layer.drawPolygon({0, 0, 100, 0, 100, 100, 0, 100});
        layer.setBlend(c.mode);
        layer.setAlpha(c.alpha);
        layer.setColor(200, 100, 50);
        layer.drawOval(40, 40, 20, 20);
        EXPECT_EQ(layer.pixel(50, 50), c.expected);
        EXPECT_EQ(layer.pixel(5, 5), (Rgba{100, 100, 100, 255})) << "outside the oval";
    }
}

TEST_F(HeadlessPixels, PictureIsTurnedClockwiseScaledAndTinted)
{
    // 2 x 4: red top half, green bottom half; handle at the centre
    const ImageRef image = picture({"rr", "rr", "gg", "gg"});
    // The handle is the point of the picture that lands on the drawing position, and scaling and
    // turning happen around it.
    image->handlex = 1.0f;
    image->handley = 2.0f;
    // The tint multiplies each channel: green becomes 255 * 128 / 255 = 128, while red keeps its
    // full 255.
    layer.setColor(255, 128, 255);
    layer.setScale(3.0f, 2.0f);  // 6 x 8 before turning
    layer.setRotation(90.0f);    // the top now points right: 8 wide, 6 high
    layer.drawImage(*image, 50.0f, 50.0f, 0);
    EXPECT_EQ(layer.pixel(53, 50), (Rgba{255, 0, 0, 255})) << "red half right of the handle";
    EXPECT_EQ(layer.pixel(46, 50), (Rgba{0, 128, 0, 255})) << "green half tinted to half";
    EXPECT_EQ(layer.pixel(50, 47), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(layer.pixel(50, 44), Rgba{}) << "6 high: rows 47..52";
    EXPECT_EQ(layer.pixel(50, 53), Rgba{});
    EXPECT_EQ(layer.pixel(54, 50), Rgba{}) << "8 wide: columns 46..53";
    EXPECT_EQ(countLit(), 48);

    layer.clearScreen();
    layer.setColor(255, 255, 255);
    // Rotation is absolute, not added to the earlier 90 degrees; a sum would be 0 and leave the
    // picture upright. Unscaled, it covers columns 48 to 51, red in the left two.
    layer.setRotation(-90.0f);  // anticlockwise: the top points left
    layer.setScale(1.0f, 1.0f);
    layer.drawImage(*image, 50.0f, 50.0f, 0);
    EXPECT_EQ(layer.pixel(48, 50), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(layer.pixel(51, 50), (Rgba{0, 255, 0, 255}));
}

TEST_F(HeadlessPixels, MaskedCornersStayTransparentUnderAlphaAndMask)
{
    const ImageRef image = picture({".w", "ww"});
    for (int mode : {kBlendAlpha, kBlendMask}) {
        layer.clearScreen();
        layer.setBlend(mode);
        layer.setScale(5.0f, 5.0f);
        layer.drawImage(*image, 20.0f, 20.0f, 0);
        EXPECT_EQ(layer.pixel(22, 22), Rgba{}) << "mode " << mode;
        EXPECT_EQ(layer.pixel(27, 22), (Rgba{255, 255, 255, 255})) << "mode " << mode;
        // The picture covers 10 by 10 pixels and its transparent corner 5 by 5, so 100 - 25 = 75
        // are lit.
        EXPECT_EQ(countLit(), 75) << "mode " << mode;
    }
    layer.clearScreen();
    layer.setBlend(kBlendSolid);  // no blending: the transparent pixel is drawn in its own black
    layer.setColor(255, 255, 255);
    layer.drawPolygon({0, 0, 100, 0, 100, 100, 0, 100});
    // The scale of 5 from the loop still applies, which is why (22, 22) falls in the transparent
    // corner; at scale 1 the picture would end at column 21.
    layer.drawImage(*image, 20.0f, 20.0f, 0);
    EXPECT_EQ(layer.pixel(22, 22), (Rgba{0, 0, 0, 255}));
}

TEST_F(HeadlessPixels, FilteredPictureBlendsNeighboursWhenScaled)
{
    const ImageRef sharp = picture({"rb"}, /*filtered=*/false);
    const ImageRef smooth = picture({"rb"}, /*filtered=*/true);
    layer.setScale(10.0f, 10.0f);  // 20 x 10 at 10..30, 10..20
    layer.drawImage(*sharp, 10.0f, 10.0f, 0);
    EXPECT_EQ(layer.pixel(19, 15), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(layer.pixel(20, 15), (Rgba{0, 0, 255, 255}));
    layer.clearScreen();
    layer.drawImage(*smooth, 10.0f, 10.0f, 0);
    const Rgba middle = layer.pixel(19, 15);  // half way between the texel centres at 15 and 25
    // The centre of pixel 19 is at 19.5, 0.45 of the way from 15 to 25: red is 0.55 * 255 = 140
    // and blue 0.45 * 255 = 115.
    EXPECT_NEAR(middle.r, 140, 15);
    EXPECT_NEAR(middle.b, 115, 15);
    EXPECT_EQ(layer.pixel(11, 15), (Rgba{255, 0, 0, 255})) << "edges are clamped, not faded";
    // unscaled and unturned, a filtered picture is drawn pixel for pixel
    layer.clearScreen();
    layer.setScale(1.0f, 1.0f);
    layer.drawImage(*smooth, 10.0f, 10.0f, 0);
    EXPECT_EQ(layer.pixel(10, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(layer.pixel(11, 10), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(countLit(), 2);
}

TEST_F(HeadlessPixels, PictureOffTheWindowOrFrameDrawsNothing)
{
    const ImageRef image = picture({"ww", "ww"});
    layer.drawImage(*image, -5.0f, 50.0f, 0);
    layer.drawImage(*image, 50.0f, 50.0f, 1);  // single-frame pictures have no frame 1
    layer.setScale(0.0f, 1.0f);
    layer.drawImage(*image, 60.0f, 60.0f, 0);
    EXPECT_EQ(countLit(), 0);
    // The zero scale would otherwise stay in force and hide the next picture too.
    layer.setScale(1.0f, 1.0f);
    // The picture covers columns -1 and 0 and rows 99 and 100, so only (0, 99) is in the window.
    layer.drawImage(*image, -1.0f, 99.0f, 0);  // one pixel of it is inside
    EXPECT_EQ(countLit(), 1);
}

TEST_F(HeadlessPixels, TextIsDrawnBelowAndRightOfItsCorner)
{
    layer.setColor(255, 255, 0);
    layer.drawText("Kelvara 123", 10.0f, 30.0f);
    int lit = 0, yellow = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Rgba p = layer.pixel(x, y);
            if (p == Rgba{}) {
                continue;
            }
            ++lit;
            EXPECT_GE(x, 10);
            EXPECT_GE(y, 30);
            EXPECT_LT(y, 30 + 20) << "a 14-pixel font";
            EXPECT_EQ(p.b, 0) << "text takes the current colour";
            // Partly covered pixels at glyph edges count as lit but not as yellow, which needs the
            // full colour.
            yellow += p == Rgba{255, 255, 0, 255} ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_GT(yellow, 20) << "glyph stems are fully covered";
    layer.clearScreen();
    layer.drawText("", 10.0f, 10.0f);
    EXPECT_EQ(countLit(), 0);
}

TEST_F(HeadlessPixels, PresentKeepsTheFrameThatClearWipes)
{
    layer.drawOval(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(layer.presentedPixel(5, 5), (Rgba{255, 255, 255, 255})) << "nothing presented yet: the back buffer";
    // Presenting keeps a copy of the frame, so the clear that follows wipes only the back buffer.
    // Reads outside the window give an empty pixel from either one.
    layer.present(true);
    layer.clearScreen();
    EXPECT_EQ(layer.pixel(5, 5), Rgba{});
    EXPECT_EQ(layer.presentedPixel(5, 5), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(layer.pixel(-1, 5), Rgba{});
    EXPECT_EQ(layer.presentedPixel(100, 5), Rgba{});

    const std::string path = (std::filesystem::temp_directory_path() / "kelvara_platform_shot.png").string();
    const ImageRef shot = testing::screenshotPicture(layer, path);
    // Stops the test here, since the lines below dereference the picture.
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 100);
    // The back buffer was cleared above, so white here can only come from the presented frame.
    // Undrawn pixels come out of the screenshot as opaque black.
    EXPECT_EQ(at(shot, 5, 5), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(shot, 50, 50), (Rgba{0, 0, 0, 255}));
}

TEST_F(HeadlessPixels, RecordingCanBeSwitchedOff)
{
    layer.setRecording(false);
    layer.drawLine(0, 0, 5, 5);
    EXPECT_TRUE(layer.calls().empty());
    EXPECT_EQ(countLit(), 6) << "drawing goes on";
    layer.setRecording(true);
    layer.drawLine(0, 0, 5, 5);
    // A size of one also shows that the line drawn while recording was off is not added later. The
    // assertion must stop the test before calls()[0] reads an empty list.
    ASSERT_EQ(layer.calls().size(), 1u);
    EXPECT_EQ(layer.calls()[0], (DrawCall{DrawCall::Kind::Line, {0, 0, 5, 5}, {}, nullptr}));
}

// setImageStyle() is the five setters in one: the same records (bit for bit, NaN alike), the
// same drawing state for pictures and shapes (colour and alpha clamped, a NaN alpha drawing
// nothing), with recording on and off.
TEST_F(HeadlessPixels, ImageStyleActsAsTheFiveSetters)
{
    struct StyleCase {
        const char* name;
        DrawLayer::ImageStyle style;
    };
    const StyleCase cases[] = {
        {"InRange", {200, 100, 50, 0.6f, kBlendAlpha, 2.0f, 1.5f, 30.0f}},
        {"ColourAndAlphaClamped", {300, -20, 255, 1.7f, kBlendLight, -1.5f, 2.0f, -75.0f}},
        {"NegativeAlpha", {90, 90, 255, -0.5f, kBlendAlpha, 1.0f, 1.0f, 0.0f}},
        {"NaNAlpha", {255, 255, 255, std::nanf(""), kBlendShade, 3.0f, 3.0f, 10.0f}},
        {"UnknownModeAndZeroScale", {255, 0, 0, 1.0f, 9, 0.0f, 2.0f, 0.0f}},
    };
    // The transparent pixel and the filtering make the picture exercise blending at its inner
    // edges as well as solid colour.
    const ImageRef pic = picture({"rgbw", "w.kr", "bbgg"}, true);
    // Compares bytes because a NaN never equals itself, so comparing floats would reject identical
    // NaN records. The sizes are compared first, which keeps memcmp inside both arrays.
    auto sameBits = [](const DrawCall& a, const DrawCall& b) {
        return a.kind == b.kind && a.image == b.image && a.args.size() == b.args.size() &&
               std::memcmp(a.args.data(), b.args.data(), a.args.size() * sizeof(float)) == 0;
    };
    for (const StyleCase& c : cases) {
        for (const bool recording : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (recording ? " recording" : " not recording"));
            const DrawLayer::ImageStyle& st = c.style;
            // New layers for each round keep records and drawing state from leaking between cases.
            HeadlessDrawLayer together(100, 100), apart(100, 100);
            for (HeadlessDrawLayer* l : {&together, &apart}) {
                l->setRecording(recording);
                l->setColor(40, 160, 90);  // a background for the blend modes to work on
                l->setAlpha(1.0f);
                l->setBlend(kBlendSolid);
                l->drawOval(0, 0, 100, 100);
                if (l == &together) {
                    l->setImageStyle(st);
                } else {
                    l->setColor(st.r, st.g, st.b);
                    l->setAlpha(st.alpha);
                    l->setBlend(st.blend);
                    l->setScale(st.sx, st.sy);
                    l->setRotation(st.degrees);
                }
                l->drawImage(*pic, 50, 50, 0);
                // With the zero-scale style the picture draws nothing, so this oval is what shows
                // that style's colour and mode.
                l->drawOval(10, 10, 20, 12);  // colour, alpha and blend reach shapes too
            }
            // Must hold before the loop below, which uses one index for both lists.
            ASSERT_EQ(together.calls().size(), apart.calls().size());
            // Four calls set up the background, five set the style and two draw: 11.
            // setImageStyle() therefore adds five records, and setRecording() adds none.
            EXPECT_EQ(together.calls().size(), recording ? 11u : 0u);
            for (std::size_t i = 0; i < together.calls().size(); ++i) {
                EXPECT_TRUE(sameBits(together.calls()[i], apart.calls()[i])) << "call " << i;
            }
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) {
                    // Asserting ends the test at the first difference instead of reporting up to
                    // 10000 pixels.
                    ASSERT_EQ(together.pixel(x, y), apart.pixel(x, y)) << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvara::platform
