// textures.hpp: the SDL2 window's textures of a picture and how a blend mode maps onto SDL's.
// Internal to the SDL2 backend.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>

#include <kelvara/platform/image.hpp>

namespace kelvara::platform::sdl2 {

// The three textures a picture may need, made on first use.
enum Variant : int {
    kStraight = 0,       ///< alpha and light: colours as they are
    kMaskCut = 1,        ///< mask: alpha cut at half
    kPremultiplied = 2,  ///< shade and solid: colours weighed by alpha
};

/// One of a picture's textures, made from its pixels (see makeVariant).
SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<Rgba>& pixels, int width, int height, bool filtered);

/// The pixels of one variant of a picture.
std::vector<Rgba> makeVariant(const std::vector<Rgba>& pixels, int width, int height, Variant variant);

// A picture's textures, kept in PixelImage::backendCache and released with the picture.
// They belong to one renderer; once that is gone (alive expired) they are gone with it.
struct TextureSet {
    std::weak_ptr<int> alive;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* textures[3] = {nullptr, nullptr, nullptr};
    bool failed[3] = {false, false, false};
    bool smooth = false;  ///< the textures' scale mode is linear

    TextureSet() = default;
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;
    ~TextureSet()
    {
        if (alive.expired()) {
            return;  // the renderer has destroyed them already
        }
        for (SDL_Texture* t : textures) {
            if (t != nullptr) {
                SDL_DestroyTexture(t);
            }
        }
    }

    SDL_Texture* get(Variant v, const std::vector<Rgba>& pixels, int width, int height, bool filtered)
    {
        if (filtered != smooth) {  // the picture's filter flag was changed since
            smooth = filtered;
            for (SDL_Texture* t : textures) {
                if (t != nullptr) {
                    SDL_SetTextureScaleMode(t, filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
                }
            }
        }
        if (textures[v] == nullptr && !failed[v]) {
            textures[v] = makeTexture(renderer, makeVariant(pixels, width, height, v), width, height, smooth);
            failed[v] = textures[v] == nullptr;
        }
        return textures[v];
    }
};

// How one draw call goes to SDL under the current blend mode.
struct BlendSetup {
    bool skip = false;
    Variant variant = kStraight;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_Color color{255, 255, 255, 255};
};

/// How a draw call with this blend mode, colour and alpha goes to SDL.
BlendSetup blendSetup(int blend, int r, int g, int b, float alpha);

}  // namespace kelvara::platform::sdl2
