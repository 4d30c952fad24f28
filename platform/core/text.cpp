// text.cpp: the default font. SDL2_ttf renders without a display: no SDL video start-up.
//
// SDL2_ttf (and with it SDL2 and the forty-odd libraries SDL2 is linked against: X11, Wayland,
// the sound servers ...) is loaded on the first text drawn, not when the program starts. A
// program that never draws text, such as a headless simulation, then does not carry those
// libraries: about 6 MB of its resident memory.
#include <kelvara/platform/detail/text.hpp>

#include <cstddef>
#include <type_traits>

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_ttf.h>

// DejaVu Sans, linked in at build time (kelvara_embed_file in platform/CMakeLists.txt).
extern const unsigned char kelvara_default_font[];
extern const std::size_t kelvara_default_font_size;

namespace kelvara::platform::detail {

namespace {

// The library's functions that the text needs, looked up once. The library name is fixed at
// build time (KELVARA_SDL2_TTF_SONAME), never taken from the environment or the caller.
struct TtfLibrary {
    decltype(&TTF_WasInit) wasInit = nullptr;
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_OpenFontRW) openFontRW = nullptr;
    decltype(&TTF_RenderUTF8_Blended) renderBlended = nullptr;
    decltype(&SDL_RWFromConstMem) rwFromConstMem = nullptr;  // SDL2's, reached through SDL2_ttf
    decltype(&SDL_ConvertSurfaceFormat) convertSurfaceFormat = nullptr;
    decltype(&SDL_FreeSurface) freeSurface = nullptr;
    decltype(&SDL_LockSurface) lockSurface = nullptr;
    decltype(&SDL_UnlockSurface) unlockSurface = nullptr;

    // Loads the library, which stays loaded for the whole run; false when it or any of the
    // functions is missing.
    bool load()
    {
        void* handle = dlopen(KELVARA_SDL2_TTF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return false;
        }
        // a handle's look-ups also search the libraries it depends on, SDL2 among them
        auto find = [handle](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            return fn != nullptr;
        };
        return find(wasInit, "TTF_WasInit") && find(init, "TTF_Init") && find(openFontRW, "TTF_OpenFontRW") &&
               find(renderBlended, "TTF_RenderUTF8_Blended") && find(rwFromConstMem, "SDL_RWFromConstMem") &&
               find(convertSurfaceFormat, "SDL_ConvertSurfaceFormat") && find(freeSurface, "SDL_FreeSurface") &&
               find(lockSurface, "SDL_LockSurface") && find(unlockSurface, "SDL_UnlockSurface");
    }
};

struct DefaultFont {
    TtfLibrary ttf;
    TTF_Font* font = nullptr;
};

// Opened on first use and kept for the whole run; nullptr when the font cannot be opened.
const DefaultFont* defaultFont()
{
    static const DefaultFont* const opened = []() -> const DefaultFont* {
        static DefaultFont f;
        if (!f.ttf.load()) {
            return nullptr;
        }
        if (f.ttf.wasInit() == 0 && f.ttf.init() != 0) {
            return nullptr;
        }
        SDL_RWops* rw = f.ttf.rwFromConstMem(kelvara_default_font, static_cast<int>(kelvara_default_font_size));
        if (rw == nullptr) {
            return nullptr;
        }
        f.font = f.ttf.openFontRW(rw, /*freesrc=*/1, kDefaultFontSize);
        return f.font != nullptr ? &f : nullptr;
    }();
    return opened;
}

}  // namespace

bool renderText(const std::string& text, TextMask& out)
{
    out.width = 0;
    out.height = 0;
    out.coverage.clear();
    const DefaultFont* font = text.empty() ? nullptr : defaultFont();
    if (font == nullptr) {
        return false;
    }
    const TtfLibrary& ttf = font->ttf;
    SDL_Surface* rendered = ttf.renderBlended(font->font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return false;
    }
    SDL_Surface* argb = ttf.convertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    ttf.freeSurface(rendered);
    if (argb == nullptr) {
        return false;
    }
    ttf.lockSurface(argb);
    out.width = argb->w;
    out.height = argb->h;
    out.coverage.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            out.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w) +
                         static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    ttf.unlockSurface(argb);
    ttf.freeSurface(argb);
    return true;
}

}  // namespace kelvara::platform::detail
