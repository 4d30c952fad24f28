// text.cpp: the default font. SDL2_ttf renders without a display: no SDL video start-up.
#include <kelvara/platform/detail/text.hpp>

#include <cstddef>

#include <SDL.h>
#include <SDL_ttf.h>

// DejaVu Sans, linked in at build time (kelvara_embed_file in platform/CMakeLists.txt).
extern const unsigned char kelvara_default_font[];
extern const std::size_t kelvara_default_font_size;

namespace kelvara::platform::detail {

namespace {

// Opened on first use and kept for the whole run; nullptr when the font cannot be opened.
TTF_Font* defaultFont()
{
    static TTF_Font* const font = []() -> TTF_Font* {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(kelvara_default_font, static_cast<int>(kelvara_default_font_size));
        if (rw == nullptr) {
            return nullptr;
        }
        return TTF_OpenFontRW(rw, /*freesrc=*/1, kDefaultFontSize);
    }();
    return font;
}

}  // namespace

bool renderText(const std::string& text, TextMask& out)
{
    out.width = 0;
    out.height = 0;
    out.coverage.clear();
    TTF_Font* font = defaultFont();
    if (text.empty() || font == nullptr) {
        return false;
    }
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (argb == nullptr) {
        return false;
    }
    SDL_LockSurface(argb);
    out.width = argb->w;
    out.height = argb->h;
    out.coverage.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            out.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

}  // namespace kelvara::platform::detail
