// The headless layer loads the font renderer, and SDL2 behind it, only for the first text it
// draws: a program that draws no text does not carry those libraries.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <kelvara/platform/headless.hpp>

namespace {

bool loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);  // drops only the reference RTLD_NOLOAD took
    }
    return handle != nullptr;
}

TEST(HeadlessTextLoading, FontRendererComesWithTheFirstText)
{
    kelvara::platform::HeadlessDrawLayer layer(64, 32);
    layer.setColor(255, 255, 255);
    layer.drawOval(2.0f, 2.0f, 10.0f, 10.0f);
    layer.drawText("", 0.0f, 0.0f);
    EXPECT_FALSE(loaded("libSDL2-2.0.so.0")) << "shapes and empty texts need no font";
    EXPECT_FALSE(loaded("libSDL2_ttf-2.0.so.0"));

    layer.clearScreen();
    layer.drawText("Kx", 1.0f, 1.0f);
    EXPECT_TRUE(loaded("libSDL2_ttf-2.0.so.0"));
    int lit = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            lit += layer.pixel(x, y).r != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 10) << "the text was drawn";
}

}  // namespace
