// sdl2_host_access_test.cpp: what the window offers hosts that draw with SDL themselves: its
// window and renderer, every event it takes from SDL's queue, and the batched pictures drawn
// on request. Run on a virtual display (with_xvfb.sh).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/platform/image.hpp>
#include <kelvara/platform/sdl2.hpp>

namespace kelvara::platform {
namespace {

constexpr int kSize = 64;

class Sdl2HostAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display (run through with_xvfb.sh)";
        }
        std::string error;
        window = Sdl2Window::open(kSize, kSize, "Kelvara test", error);
        ASSERT_NE(window, nullptr) << error;
    }

    std::unique_ptr<Sdl2Window> window;
};

TEST_F(Sdl2HostAccess, GivesItsOwnWindowAndRenderer)
{
    SDL_Window* sdlWindow = window->nativeWindow();
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_EQ(SDL_GetRenderer(sdlWindow), window->nativeRenderer());
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
}

TEST_F(Sdl2HostAccess, TheHookSeesEveryEventBeforeTheWindowDoes)
{
    std::vector<Uint32> seen;
    window->setEventHook([&seen](const SDL_Event& e) { seen.push_back(e.type); });
    const Uint32 mine = SDL_RegisterEvents(1);
    ASSERT_NE(mine, static_cast<Uint32>(-1));
    SDL_Event e{};
    e.type = mine;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    window->pollEvents();
    EXPECT_NE(std::find(seen.begin(), seen.end(), mine), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_QUIT)), seen.end());
    EXPECT_TRUE(window->closeRequested());  // the window still sees what the hook saw

    seen.clear();
    window->setEventHook({});
    e = SDL_Event{};
    e.type = mine;
    SDL_PushEvent(&e);
    window->pollEvents();
    EXPECT_TRUE(seen.empty());
}

// A picture waits in a batch until something else is drawn; flushDrawing draws it now, so a
// rectangle drawn straight on the renderer afterwards covers it.
TEST_F(Sdl2HostAccess, FlushDrawingPutsBatchedPicturesUnderWhatTheHostDrawsNext)
{
    auto picture = std::make_shared<PixelImage>();
    picture->width = picture->height = 8;
    picture->pixels.assign(64, Rgba{255, 0, 0, 255});
    picture->filtered = false;
    auto drawPictureThenRect = [&](bool flush) {
        window->clearScreen();
        window->drawImage(*picture, 0.0f, 0.0f, 0);
        if (flush) {
            window->flushDrawing();
        }
        SDL_Renderer* renderer = window->nativeRenderer();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
        const SDL_Rect rect{0, 0, 8, 8};
        SDL_RenderFillRect(renderer, &rect);
        std::vector<Rgba> pixels;
        EXPECT_TRUE(window->readPixels(pixels));
        return pixels[static_cast<std::size_t>(4 * kSize + 4)];
    };
    EXPECT_EQ(drawPictureThenRect(true), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(drawPictureThenRect(false), (Rgba{255, 0, 0, 255}));  // without: the batch lands on top
}

}  // namespace
}  // namespace kelvara::platform
