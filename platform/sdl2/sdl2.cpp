// sdl2.cpp: the window backend. Shapes are rasterised by the same code as the headless layer
// (detail/raster.hpp) and handed to SDL as points and rectangles, so they cover the same
// pixels; pictures and text are textures.
//
// Blend modes in SDL terms (c = colour, a = alpha, t = texel):
// - 1 mask: nothing when a < 0.5, else a copy of the texture whose alpha is cut at half,
//   blended: the texel's alpha and the global alpha are each tested against half, not their
//   product as in the headless layer;
// - 2 solid and unknown modes: SDL_BLENDMODE_NONE with colours weighed by their alpha, so
//   transparent texels show as black;
// - 3 alpha: SDL_BLENDMODE_BLEND; 4 light: SDL_BLENDMODE_ADD (dst + src * a);
// - 5 shade: SDL_BLENDMODE_MUL with texels and colour weighed by alpha, which gives
//   dst * (1 - a + c * a), the headless layer's shade.
// Consecutive pictures with one texture and one blend mode go to SDL_RenderGeometry as a
// single batch; the batch is drawn before anything else is.
#include <kelvara/platform/sdl2.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <SDL.h>

#include <kelvara/platform/detail/raster.hpp>
#include <kelvara/platform/detail/text.hpp>
#include <kelvara/platform/image.hpp>

#include "textures.hpp"

namespace kelvara::platform {

namespace {

using sdl2::BlendSetup;
using sdl2::blendSetup;
using sdl2::TextureSet;
using sdl2::Variant;

SDL_Scancode scancodeFor(int code)
{
    switch (code) {
        case 8: return SDL_SCANCODE_BACKSPACE;
        case 9: return SDL_SCANCODE_TAB;
        case 13: return SDL_SCANCODE_RETURN;
        case kKeyEscape: return SDL_SCANCODE_ESCAPE;
        case kKeySpace: return SDL_SCANCODE_SPACE;
        case 37: return SDL_SCANCODE_LEFT;
        case 38: return SDL_SCANCODE_UP;
        case 39: return SDL_SCANCODE_RIGHT;
        case 40: return SDL_SCANCODE_DOWN;
        default: break;
    }
    if (code >= 48 && code <= 57) {
        return code == 48 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (code - 49));
    }
    if (code >= 65 && code <= 90) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code - 65));
    }
    if (code >= 112 && code <= 123) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (code - 112));
    }
    return SDL_SCANCODE_UNKNOWN;
}

// A rendered text and its textures; kept while the same text is drawn again.
struct TextEntry {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  ///< white, alpha = glyph coverage
    TextureSet textures;
};
constexpr std::size_t kTextCacheLimit = 256;  // texts; the cache starts afresh beyond it

}  // namespace

struct Sdl2Window::State {
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    int width = 0;
    int height = 0;
    int vsync = -1;  ///< the renderer's setting, -1 until first set
    bool closeRequested = false;
    std::function<void(const SDL_Event&)> eventHook;

    // drawing state
    int red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    int blend = kBlendAlpha;
    float rotation = 0.0f;
    float scalex = 1.0f, scaley = 1.0f;

    // the batch of pictures waiting for SDL_RenderGeometry
    SDL_Texture* batchTexture = nullptr;
    SDL_BlendMode batchMode = SDL_BLENDMODE_BLEND;
    std::shared_ptr<void> batchHold;  ///< keeps the batch's textures alive until drawn
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    // scratch, kept so that drawing does not allocate once warmed up
    std::vector<detail::Span> spans;
    std::vector<detail::LinePixel> linePixels;
    std::vector<double> crossings;
    std::vector<SDL_Rect> rects;
    std::vector<SDL_Point> points;
    detail::TextMask textMask;

    std::unordered_map<std::string, std::unique_ptr<TextEntry>> texts;

    bool keepFrames = false;
    bool hasFrame = false;
    std::vector<Uint32> frame;  ///< ARGB8888, the renderer's own layout: no conversion per frame

    void flush()
    {
        if (!vertices.empty()) {
            SDL_SetTextureBlendMode(batchTexture, batchMode);
            SDL_RenderGeometry(renderer, batchTexture, vertices.data(), static_cast<int>(vertices.size()),
                               indices.data(), static_cast<int>(indices.size()));
            vertices.clear();
            indices.clear();
        }
        batchTexture = nullptr;
        batchHold.reset();
    }

    // Sets SDL's colour and blend mode for a shape; false when the shape is not drawn at all.
    bool setupShape()
    {
        flush();
        const BlendSetup s = blendSetup(blend, red, green, blue, alpha);
        if (s.skip) {
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer, s.mode);
        SDL_SetRenderDrawColor(renderer, s.color.r, s.color.g, s.color.b, s.color.a);
        return true;
    }

    void fillSpans()
    {
        rects.clear();
        for (const detail::Span& s : spans) {
            rects.push_back(SDL_Rect{s.x0, s.y, s.x1 - s.x0, 1});
        }
        spans.clear();
        if (!rects.empty() && setupShape()) {
            SDL_RenderFillRects(renderer, rects.data(), static_cast<int>(rects.size()));
        }
    }

    bool readPixels(std::vector<Uint32>& out)
    {
        flush();
        out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4) == 0;
    }

    static void toRgba(const std::vector<Uint32>& argb, std::vector<Rgba>& out)
    {
        out.resize(argb.size());
        for (std::size_t i = 0; i < argb.size(); ++i) {
            // the window is opaque whatever alpha the blending left behind
            out[i] = Rgba{static_cast<std::uint8_t>(argb[i] >> 16), static_cast<std::uint8_t>(argb[i] >> 8),
                          static_cast<std::uint8_t>(argb[i]), 255};
        }
    }

    bool savePixels(const std::string& path, const std::vector<Uint32>& argb) const
    {
        std::vector<Rgba> pixels;
        toRgba(argb, pixels);
        return savePng(path, width, height, pixels);
    }

    void pumpEvents()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            if (eventHook) {
                eventHook(e);
            }
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                closeRequested = true;
            }
        }
    }

    TextEntry* textEntry(const std::string& text)
    {
        const auto found = texts.find(text);
        if (found != texts.end()) {
            return found->second.get();
        }
        if (texts.size() >= kTextCacheLimit) {
            flush();  // the batch may hold nothing of these, but keep the order simple
            texts.clear();
        }
        auto entry = std::make_unique<TextEntry>();
        if (detail::renderText(text, textMask)) {
            entry->width = textMask.width;
            entry->height = textMask.height;
            entry->pixels.resize(textMask.coverage.size());
            for (std::size_t i = 0; i < textMask.coverage.size(); ++i) {
                entry->pixels[i] = Rgba{255, 255, 255, textMask.coverage[i]};
            }
        }
        entry->textures.alive = alive;
        entry->textures.renderer = renderer;
        TextEntry* raw = entry.get();
        texts.emplace(text, std::move(entry));
        return raw;
    }
};

Sdl2Window::Sdl2Window() : state_(std::make_unique<State>()) {}

Sdl2Window::~Sdl2Window()
{
    State& s = *state_;
    s.batchHold.reset();
    s.texts.clear();
    s.alive.reset();  // pictures still holding textures leave them to the renderer
    if (s.renderer != nullptr) {
        SDL_DestroyRenderer(s.renderer);
    }
    if (s.window != nullptr) {
        SDL_DestroyWindow(s.window);
    }
    if (s.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();  // also ends SDL's helpers (its D-Bus connection) that outlive the subsystem
        }
    }
}

std::unique_ptr<Sdl2Window> Sdl2Window::open(int width, int height, const std::string& title, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the window size must be positive";
        return nullptr;
    }
    std::unique_ptr<Sdl2Window> win(new Sdl2Window());
    State& s = *win->state_;
    // Left to itself SDL falls back to its off-screen driver when there is no display, and the
    // program would run on unseen. Unless the user names a driver (SDL_VIDEODRIVER), only
    // drivers that show something are tried, and those whose display is announced.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        std::string drivers;
        if (SDL_getenv("DISPLAY") != nullptr) {
            drivers += "x11,";
        }
        if (SDL_getenv("WAYLAND_DISPLAY") != nullptr) {
            drivers += "wayland,";
        }
        drivers += "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // An X server that has just closed a connection may refuse the next one for a moment
    // (seen with Xvfb), so a display that is announced gets a few tries.
    const int tries = SDL_getenv("DISPLAY") != nullptr ? 5 : 1;
    int started = -1;
    for (int attempt = 1; attempt <= tries && started != 0; ++attempt) {
        if (attempt > 1) {
            SDL_Delay(100);
        }
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        error = std::string("no display found (") + SDL_GetError() + ")";
        return nullptr;
    }
    s.videoStarted = true;
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (s.window == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (s.renderer == nullptr) {
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (s.renderer == nullptr) {
        error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    s.vsync = 1;
    s.width = width;
    s.height = height;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    return win;
}

int Sdl2Window::windowWidth() const { return state_->width; }
int Sdl2Window::windowHeight() const { return state_->height; }

void Sdl2Window::clearScreen()
{
    State& s = *state_;
    s.flush();
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
}

void Sdl2Window::present(bool vsync)
{
    State& s = *state_;
    s.flush();
    if (s.keepFrames) {
        s.hasFrame = s.readPixels(s.frame);
    }
    if (s.vsync != (vsync ? 1 : 0)) {
        s.vsync = vsync ? 1 : 0;
        SDL_RenderSetVSync(s.renderer, s.vsync);
    }
    SDL_RenderPresent(s.renderer);
}

void Sdl2Window::setColor(int r, int g, int b)
{
    state_->red = std::clamp(r, 0, 255);
    state_->green = std::clamp(g, 0, 255);
    state_->blue = std::clamp(b, 0, 255);
}

void Sdl2Window::setAlpha(float alpha) { state_->alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f); }
void Sdl2Window::setBlend(int mode) { state_->blend = mode; }
void Sdl2Window::setRotation(float degrees) { state_->rotation = degrees; }

void Sdl2Window::setScale(float sx, float sy)
{
    state_->scalex = sx;
    state_->scaley = sy;
}

void Sdl2Window::drawLine(float x1, float y1, float x2, float y2)
{
    State& s = *state_;
    detail::linePixels(x1, y1, x2, y2, s.width, s.height, s.linePixels);
    s.points.clear();
    for (const detail::LinePixel& p : s.linePixels) {
        s.points.push_back(SDL_Point{p.x, p.y});
    }
    s.linePixels.clear();
    if (!s.points.empty() && s.setupShape()) {
        SDL_RenderDrawPoints(s.renderer, s.points.data(), static_cast<int>(s.points.size()));
    }
}

void Sdl2Window::drawOval(float x, float y, float w, float h)
{
    detail::ovalSpans(x, y, w, h, state_->width, state_->height, state_->spans);
    state_->fillSpans();
}

void Sdl2Window::drawPolygon(const std::vector<float>& xy)
{
    detail::polygonSpans(xy, state_->width, state_->height, state_->spans, state_->crossings);
    state_->fillSpans();
}

void Sdl2Window::drawImage(const Image& image, float x, float y, int frame)
{
    State& s = *state_;
    const auto* picture = dynamic_cast<const PixelImage*>(&image);
    // our pictures have a single frame; asking for another draws nothing
    if (picture == nullptr || frame != 0 || picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() !=
            static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height)) {
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s.rotation) || !std::isfinite(s.scalex) ||
        !std::isfinite(s.scaley) || s.scalex == 0.0f || s.scaley == 0.0f) {
        return;
    }
    const BlendSetup setup = blendSetup(s.blend, s.red, s.green, s.blue, s.alpha);
    if (setup.skip) {
        return;
    }
    auto* set = static_cast<TextureSet*>(picture->backendCache.get());
    if (set == nullptr || set->renderer != s.renderer || set->alive.expired()) {
        auto fresh = std::make_shared<TextureSet>();
        fresh->alive = s.alive;
        fresh->renderer = s.renderer;
        set = fresh.get();
        picture->backendCache = std::move(fresh);
    }
    SDL_Texture* texture = set->get(setup.variant, picture->pixels, picture->width, picture->height, picture->filtered);
    if (texture == nullptr) {
        return;
    }
    if (texture != s.batchTexture || setup.mode != s.batchMode) {
        s.flush();
        s.batchTexture = texture;
        s.batchMode = setup.mode;
        s.batchHold = picture->backendCache;
    }
    const detail::ImageQuad quad = detail::imageQuad(image, x, y, s.rotation, s.scalex, s.scaley);
    // the whole quad far outside the window is not worth a vertex
    const double minX = std::min({quad.x[0], quad.x[1], quad.x[2], quad.x[3]});
    const double maxX = std::max({quad.x[0], quad.x[1], quad.x[2], quad.x[3]});
    const double minY = std::min({quad.y[0], quad.y[1], quad.y[2], quad.y[3]});
    const double maxY = std::max({quad.y[0], quad.y[1], quad.y[2], quad.y[3]});
    if (maxX < 0.0 || maxY < 0.0 || minX > s.width || minY > s.height) {
        return;
    }
    const int first = static_cast<int>(s.vertices.size());
    static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        s.vertices.push_back(SDL_Vertex{SDL_FPoint{static_cast<float>(quad.x[i]), static_cast<float>(quad.y[i])},
                                        setup.color, SDL_FPoint{kU[i], kV[i]}});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) {
        s.indices.push_back(first + k);
    }
}

void Sdl2Window::drawText(const std::string& text, float x, float y)
{
    State& s = *state_;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7f || std::fabs(y) > 1e7f) {
        return;
    }
    // text is a coverage mask: solid and unknown modes draw it like mask mode
    const int mode =
        (s.blend == kBlendAlpha || s.blend == kBlendLight || s.blend == kBlendShade) ? s.blend : kBlendMask;
    const BlendSetup setup = blendSetup(mode, s.red, s.green, s.blue, s.alpha);
    if (setup.skip || text.empty()) {
        return;
    }
    s.flush();
    TextEntry* entry = s.textEntry(text);
    if (entry->width <= 0) {
        return;
    }
    SDL_Texture* texture = entry->textures.get(setup.variant, entry->pixels, entry->width, entry->height, false);
    if (texture == nullptr) {
        return;
    }
    SDL_SetTextureBlendMode(texture, setup.mode);
    SDL_SetTextureColorMod(texture, setup.color.r, setup.color.g, setup.color.b);
    SDL_SetTextureAlphaMod(texture, setup.color.a);
    const SDL_Rect target{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), entry->width,
                          entry->height};
    SDL_RenderCopy(s.renderer, texture, nullptr, &target);
}

bool Sdl2Window::keyDown(int code)
{
    State& s = *state_;
    s.pumpEvents();
    const SDL_Scancode scancode = scancodeFor(code);
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return false;
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys[scancode] != 0;
}

bool Sdl2Window::closeRequested()
{
    state_->pumpEvents();
    return state_->closeRequested;
}

int Sdl2Window::millis() { return MilliSecs(); }

bool Sdl2Window::saveScreenshot(const std::string& path)
{
    State& s = *state_;
    if (s.keepFrames && s.hasFrame) {
        return s.savePixels(path, s.frame);
    }
    std::vector<Uint32> now;
    return s.readPixels(now) && s.savePixels(path, now);
}

bool Sdl2Window::readPixels(std::vector<Rgba>& out)
{
    std::vector<Uint32> argb;
    if (!state_->readPixels(argb)) {
        return false;
    }
    State::toRgba(argb, out);
    return true;
}

void Sdl2Window::setKeepFrames(bool on) { state_->keepFrames = on; }

SDL_Window* Sdl2Window::nativeWindow() const { return state_->window; }
SDL_Renderer* Sdl2Window::nativeRenderer() const { return state_->renderer; }
void Sdl2Window::setEventHook(std::function<void(const SDL_Event&)> hook) { state_->eventHook = std::move(hook); }
void Sdl2Window::pollEvents() { state_->pumpEvents(); }
void Sdl2Window::flushDrawing() { state_->flush(); }

std::string Sdl2Window::rendererName() const
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(state_->renderer, &info) != 0 || info.name == nullptr) {
        return "unknown";
    }
    return info.name;
}

}  // namespace kelvara::platform
