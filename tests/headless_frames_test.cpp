// headless_frames_test.cpp: the headless layer's presented frame through runs of drawing,
// clearing and presenting. After every call, every pixel of presentedPixel() must be the back
// buffer as it was at the last present (the back buffer itself before any present), the back
// buffer must be what the same calls without the presents make, and at the end a screenshot
// must show the presented frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

#include "screenshot.hpp"

namespace kelvara::platform {
namespace {

constexpr int kWidth = 16, kHeight = 12;

using Frame = std::vector<Rgba>;

// Every pixel as `read` (the back buffer's pixel() or presentedPixel()) gives it.
Frame frameOf(const HeadlessDrawLayer& layer, Rgba (HeadlessDrawLayer::*read)(int, int) const)
{
    Frame out;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            out.push_back((layer.*read)(x, y));
        }
    }
    return out;
}

Frame backBuffer(const HeadlessDrawLayer& layer) { return frameOf(layer, &HeadlessDrawLayer::pixel); }

Frame presentedFrame(const HeadlessDrawLayer& layer) { return frameOf(layer, &HeadlessDrawLayer::presentedPixel); }

// Each call of a run is one letter: C clear, P present, and drawings that leave different
// marks: L a line, O an oval, G a polygon, I a picture, T text.
void call(HeadlessDrawLayer& layer, char c, const PixelImage& picture)
{
    switch (c) {
        case 'C': layer.clearScreen(); break;
        case 'P': layer.present(false); break;
        case 'L':
            layer.setColor(250, 20, 20);
            layer.drawLine(0.0f, 0.0f, 15.0f, 11.0f);
            break;
        case 'O':
            layer.setColor(20, 250, 20);
            layer.drawOval(4.0f, 2.0f, 8.0f, 6.0f);
            break;
        case 'G':
            layer.setColor(20, 20, 250);
            layer.drawPolygon({1.0f, 10.0f, 9.0f, 3.0f, 14.0f, 11.0f});
            break;
        case 'I':
            layer.setColor(255, 255, 255);
            layer.drawImage(picture, 3.0f, 1.0f, 0);
            break;
        case 'T':
            layer.setColor(200, 200, 0);
            layer.drawText("Kv", 0.0f, 0.0f);
            break;
        default: FAIL() << "no call " << c;
    }
}

TEST(HeadlessFrames, PresentedFrameFollowsRunsOfDrawingClearingAndPresenting)
{
    PixelImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {{255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 0, 128},
                      {9, 9, 9, 255},     {0, 0, 0, 0},       {90, 180, 30, 255}};
    const char* const runs[] = {
        "LP",           // drawn, presented
        "LPO",          // drawn on after the present, without a clear
        "LPCO",         // cleared and drawn after the present
        "LPCOP",        // the second frame presented
        "LPCOPCGI",     // and a third drawn: the buffers have been swapped twice
        "LPCOPCGIPCT",  // and again
        "PLO",          // a present of the empty frame first
        "LPP",          // presented twice
        "LPPCO",        // presented twice, then cleared
        "LPCPG",        // an empty frame presented over a drawn one
        "LCLPOCCPGC",   // clears before and after
        "GIT",          // never presented: the back buffer is what a screenshot shows
    };
    const std::string shot = (std::filesystem::temp_directory_path() / "kelvara_frames_shot.png").string();
    for (const char* run : runs) {
        SCOPED_TRACE(run);
        HeadlessDrawLayer layer(kWidth, kHeight);
        HeadlessDrawLayer unpresented(kWidth, kHeight);  // the same calls without the presents
        Frame presented;
        bool hasPresented = false, drawn = false;
        for (const char* c = run; *c != '\0'; ++c) {
            SCOPED_TRACE(std::string("after ") + *c);
            call(layer, *c, picture);
            if (*c == 'P') {
                presented = backBuffer(unpresented);
                hasPresented = true;
            } else {
                call(unpresented, *c, picture);
            }
            const Frame back = backBuffer(unpresented);
            drawn = drawn || back != Frame(back.size(), Rgba{});
            EXPECT_EQ(backBuffer(layer), back) << "presenting changes neither the back buffer nor later drawing";
            EXPECT_EQ(presentedFrame(layer), hasPresented ? presented : back);
        }
        EXPECT_TRUE(drawn) << "the run draws";
        // the screenshot shows the same frame
        const ImageRef image = testing::screenshotPicture(layer, shot);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(dynamic_cast<const PixelImage&>(*image).pixels, presentedFrame(layer));
    }
}

// The back buffer is made when first used; whatever uses it first, a layer that has drawn
// nothing shows the cleared frame, black and opaque.
TEST(HeadlessFrames, UndrawnLayerShowsTheClearedFrameWhateverTouchesItFirst)
{
    const std::string shot = (std::filesystem::temp_directory_path() / "kelvara_frames_undrawn.png").string();
    const Frame cleared(kWidth * kHeight, Rgba{});
    {
        HeadlessDrawLayer layer(kWidth, kHeight);
        const ImageRef image = testing::screenshotPicture(layer, shot);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(dynamic_cast<const PixelImage&>(*image).pixels, cleared);
    }
    {
        HeadlessDrawLayer layer(kWidth, kHeight);
        layer.present(false);
        EXPECT_EQ(presentedFrame(layer), cleared);
        EXPECT_EQ(backBuffer(layer), cleared);
    }
}

}  // namespace
}  // namespace kelvara::platform
