// sdl2_test.cpp: the window backend draws what the headless layer draws. Every case draws one
// scene on both and compares the pixels; run on a virtual display (with_xvfb.sh).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>
#include <kelvara/platform/sdl2.hpp>

namespace kelvara::platform {
namespace {

// Plays each comparison scene twice through the DrawLayer interface, once on the headless layer
// and once on the window, then reads the window back and counts the pixels that differ by more
// than a tolerance chosen per case. The window is shared by the whole suite, so its drawing state
// carries over and is reset before each case; the headless layer is a fixture member and starts
// new each time. The last two cases use the window alone, for its kept frame, events and clock.
// Without a display the window stays null and the cases are skipped.
constexpr int kSize = 200;

class Sdl2Backend : public ::testing::Test {
protected:
    // One window for the suite, as a program has.
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") != nullptr) {
            // The raw pointer takes over ownership from the unique_ptr and keeps it until
            // TearDownTestSuite. On failure it is null, and openError holds the reason for SetUp
            // to report.
            window = Sdl2Window::open(kSize, kSize, "Kelvara test", openError).release();
        }
    }
    static void TearDownTestSuite()
    {
        // The pointer is null when no window was opened; deleting null does nothing.
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            // The skip returns from SetUp and keeps the test body from running, so nothing goes on
            // to use the null window.
            GTEST_SKIP() << "no display (run through with_xvfb.sh)";
        }
        ASSERT_NE(window, nullptr) << openError;
        // Scenes that leave out a setting, as the text scene does with alpha, scale and rotation,
        // rely on these values; otherwise they would inherit what the previous case left on the
        // window.
        window->setKeepFrames(false);
        window->setRotation(0.0f);
        window->setScale(1.0f, 1.0f);
        window->setBlend(kBlendAlpha);
        window->setAlpha(1.0f);
        window->setColor(255, 255, 255);
    }

    // Draws the scene on both layers from a cleared screen; returns the window's pixels.
    std::vector<Rgba> drawBoth(const std::function<void(DrawLayer&)>& scene)
    {
        memory.clearScreen();
        window->clearScreen();
        // The scene runs twice, so it must not change anything it captures, or the two layers
        // would get different calls.
        scene(memory);
        scene(*window);
        std::vector<Rgba> pixels;
        EXPECT_TRUE(window->readPixels(pixels));
        return pixels;
    }

    // Pixels whose channels differ by more than `tolerance` from the headless layer's.
    int differing(const std::vector<Rgba>& pixels, int tolerance) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The window's pixels are stored row by row: (150, 37) is at 37 * 200 + 150 =
                // 7550.
                const Rgba a = memory.pixel(x, y), b = pixels[static_cast<std::size_t>(y * kSize + x)];
                // A pixel counts once however many channels are off, a difference equal to the
                // tolerance passes, and alpha is not compared.
                n += (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                      std::abs(a.b - b.b) > tolerance)
                         ? 1
                         : 0;
            }
        }
        return n;
    }
    static Rgba at(const std::vector<Rgba>& pixels, int x, int y)
    {
        return pixels[static_cast<std::size_t>(y * kSize + x)];
    }

    static inline Sdl2Window* window = nullptr;
    static inline std::string openError;
    HeadlessDrawLayer memory{kSize, kSize};
};

void background(DrawLayer& layer)
{
    // These settings stay on the layer afterwards, so a scene sets its own blend, alpha and colour
    // after calling this.
    layer.setBlend(kBlendSolid);
    layer.setAlpha(1.0f);
    layer.setColor(100, 100, 100);
    layer.drawPolygon({0, 0, kSize, 0, kSize, kSize, 0, kSize});
}

TEST_F(Sdl2Backend, ShapesCoverTheSamePixels)
{
    const auto pixels = drawBoth([](DrawLayer& layer) {
        layer.setBlend(kBlendSolid);
        layer.setColor(255, 255, 255);
        layer.drawLine(10, 10, 150, 37);
        layer.drawLine(190, 5, 180, 190);
        // Both ends lie outside the picture, so clipping must keep the slope: the line should
        // enter at about y = 101.8 and leave at about y = 109.1.
        layer.drawLine(-50, 100, 500, 120);
        layer.drawOval(20, 50, 4, 4);
        layer.drawOval(40, 60, 33, 17);
        layer.drawPolygon({100, 60, 160, 80, 120, 150, 140, 70});
    });
    EXPECT_EQ(differing(pixels, 0), 0);
    EXPECT_EQ(at(pixels, 150, 37), (Rgba{255, 255, 255, 255})) << "last pixel of the line";
}

TEST_F(Sdl2Backend, BlendModesMatch)
{
    // The bare 9 is passed on like the named modes; the window has to do with it whatever the
    // headless layer does.
    const int modes[] = {kBlendMask, kBlendSolid, kBlendAlpha, kBlendLight, kBlendShade, 9};
    for (float alpha : {0.4f, 0.5f, 1.0f}) {
        const auto pixels = drawBoth([&](DrawLayer& layer) {
            background(layer);
            layer.setColor(200, 100, 50);
            layer.setAlpha(alpha);
            for (int i = 0; i < 6; ++i) {
                layer.setBlend(modes[i]);
                // The ovals start at x = 10, 40, up to 160 and are 25 wide, so gaps of 5 keep one
                // mode's result from mixing with the next.
                layer.drawOval(static_cast<float>(10 + 30 * i), 10.0f, 25.0f, 25.0f);
            }
        });
        EXPECT_EQ(differing(pixels, 1), 0) << "alpha " << alpha;
    }
}

TEST_F(Sdl2Backend, PicturesMatchUnderEveryMode)
{
    // Switched on only around the load, so that the positions given to drawImage are the picture's
    // centre, which the centre checks below need. It is switched off before the assertion, so a
    // failed load cannot leave it on for later cases.
    setAutoMidHandle(true);
    const ImageRef block = loadImage("kelvara block.png");
    setAutoMidHandle(false);
    ASSERT_NE(block, nullptr);
    const int modes[] = {kBlendMask, kBlendSolid, kBlendAlpha, kBlendLight, kBlendShade};
    const int centres[5][2] = {{35, 35}, {100, 35}, {165, 35}, {35, 100}, {100, 100}};
    for (bool filtered : {false, true}) {
        static_cast<PixelImage&>(*block).filtered = filtered;
        const auto pixels = drawBoth([&](DrawLayer& layer) {
            background(layer);
            layer.setColor(250, 200, 120);
            layer.setAlpha(0.8f);
            layer.setScale(1.5f, 1.5f);
            for (int i = 0; i < 5; ++i) {
                layer.setBlend(modes[i]);
                // The turns are 0, 25, 50, 75 and 100 degrees, one for each mode.
                layer.setRotation(static_cast<float>(25 * i));
                layer.drawImage(*block, static_cast<float>(centres[i][0]), static_cast<float>(centres[i][1]), 0);
            }
            layer.setRotation(0.0f);
            layer.setScale(0.2f, 0.2f);  // as the demonstration's boxes
            layer.setBlend(kBlendAlpha);
            layer.drawImage(*block, 165.0f, 165.0f, 0);
        });
        // Where a pixel centre falls close to a texel edge the graphics card may sample the
        // texel on the other side; elsewhere the colours agree.
        EXPECT_LT(differing(pixels, 6), kSize * kSize / 100) << (filtered ? "filtered" : "unfiltered");
        // The limit above lets up to 399 of the 40000 pixels differ, so the centre of each large
        // picture, far from its edges, is checked separately with a tighter tolerance.
        for (const auto& c : centres) {
            const Rgba want = memory.pixel(c[0], c[1]), got = at(pixels, c[0], c[1]);
            EXPECT_NEAR(want.r, got.r, 3) << "picture at " << c[0] << ", " << c[1];
            EXPECT_NEAR(want.g, got.g, 3) << "picture at " << c[0] << ", " << c[1];
            EXPECT_NEAR(want.b, got.b, 3) << "picture at " << c[0] << ", " << c[1];
        }
    }
}

TEST_F(Sdl2Backend, TextMatches)
{
    const auto pixels = drawBoth([](DrawLayer& layer) {
        layer.setBlend(kBlendAlpha);
        layer.setColor(255, 200, 0);
        layer.drawText("Kelvara 42", 3, 5);
        layer.setColor(255, 255, 255);
        layer.drawText("UpdateTime: 3", 1, 40);
        layer.drawText("UpdateTime: 3", 1, 60);  // drawn again from the cache
    });
    EXPECT_EQ(differing(pixels, 2), 0);
}

TEST_F(Sdl2Backend, PresentedFrameIsKeptForTheScreenshot)
{
    // Must be on before present. The clear after present wipes the live screen, so green in the
    // saved file can only come from the kept frame.
    window->setKeepFrames(true);
    window->setColor(0, 255, 0);
    window->drawOval(0, 0, 50, 50);
    window->present(false);
    window->clearScreen();
    const std::string path = ::testing::TempDir() + "kelvara_sdl2_shot.png";
    ASSERT_TRUE(window->saveScreenshot(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One mebibyte is ample: 200 x 200 pixels of four bytes are 160000 bytes even before
    // compression. The resize then cuts the buffer to what was read.
    std::vector<unsigned char> bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    // Removed before the checks, so a failing assertion leaves no file behind.
    std::remove(path.c_str());
    const ImageRef shot = loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false);
    ASSERT_NE(shot, nullptr);
    const auto& px = static_cast<const PixelImage&>(*shot).pixels;
    // (25, 25) is the middle of the 50 pixel oval; (100, 100) lies well outside it.
    EXPECT_EQ(px[static_cast<std::size_t>(25 * kSize + 25)], (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(px[static_cast<std::size_t>(100 * kSize + 100)], (Rgba{0, 0, 0, 255}));
}

TEST_F(Sdl2Backend, KeysCloseRequestAndClock)
{
    EXPECT_FALSE(window->keyDown(kKeySpace));
    EXPECT_FALSE(window->keyDown(kKeyEscape));
    EXPECT_FALSE(window->keyDown(12345)) << "unknown codes are never down";
    EXPECT_FALSE(window->closeRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->keyDown(kKeySpace));
    EXPECT_TRUE(window->closeRequested()) << "seen by the event pump of keyDown";
    const int before = window->millis();
    SDL_Delay(20);
    // One millisecond of slack allows for rounding in the whole-millisecond readings.
    EXPECT_GE(window->millis() - before, 19);
}

}  // namespace
}  // namespace kelvara::platform
