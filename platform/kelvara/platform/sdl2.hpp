// sdl2.hpp: the real window: SDL2 with its 2D renderer, SDL2_ttf text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/sdl2_export.hpp>

// SDL's own types, for hosts that use SDL beside the window (a user interface library, say)
struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace kelvara::platform {

/// One window with a drawing layer and the keyboard. Draws with the same pixel rules as the
/// headless layer (see headless.cpp); where the graphics card blends, results may differ by
/// a step of rounding.
class KELVARA_SDL2_EXPORT Sdl2Window final : public kelvara::DrawLayer, public Host {
public:
    /// Opens a width x height window (not full screen). Returns nullptr and sets `error` when
    /// no window can be had, for example when there is no display; never ends the program.
    static std::unique_ptr<Sdl2Window> open(int width, int height, const std::string& title, std::string& error);
    ~Sdl2Window() override;
    Sdl2Window(const Sdl2Window&) = delete;
    Sdl2Window& operator=(const Sdl2Window&) = delete;

    // ==== DrawLayer ====
    int windowWidth() const override;
    int windowHeight() const override;
    void clearScreen() override;
    void present(bool vsync) override;
    void setColor(int r, int g, int b) override;
    void setAlpha(float alpha) override;
    void setBlend(int mode) override;
    void setRotation(float degrees) override;
    void setScale(float sx, float sy) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawOval(float x, float y, float w, float h) override;
    void drawPolygon(const std::vector<float>& xy) override;
    void drawImage(const kelvara::Image& image, float x, float y, int frame) override;
    void drawText(const std::string& text, float x, float y) override;

    // ==== Host ====
    bool keyDown(int code) override;
    bool closeRequested() override;
    int millis() override;
    /// Saves the last presented frame when frames are kept (setKeepFrames), otherwise what
    /// the back buffer holds now.
    bool saveScreenshot(const std::string& path) override;

    /// Keeps a copy of every frame as it is presented, so saveScreenshot shows it. Costs a
    /// read-back from the graphics card per frame; off by default.
    void setKeepFrames(bool on);
    /// Reads the back buffer as it is now (everything drawn since the last clear), opaque.
    bool readPixels(std::vector<Rgba>& out);
    /// Which SDL renderer draws ("opengl", "software", ...).
    std::string rendererName() const;

    // ==== For hosts that draw with SDL themselves (a user interface beside the world) ====
    /// The window, owned by this object and valid while it lives.
    SDL_Window* nativeWindow() const;
    /// The window's renderer, owned by this object and valid while it lives.
    SDL_Renderer* nativeRenderer() const;
    /// Called with every event the window takes from SDL's queue (by pollEvents, keyDown and
    /// closeRequested), before the window looks at it itself. An empty function removes it.
    void setEventHook(std::function<void(const SDL_Event&)> hook);
    /// Takes every pending event from SDL's queue (each goes to the hook).
    void pollEvents();
    /// Draws the pictures the window still holds back in a batch, so that what is drawn
    /// straight on the renderer next lies over them.
    void flushDrawing();

private:
    Sdl2Window();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelvara::platform
