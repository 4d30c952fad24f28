// textures.cpp: the SDL2 window's textures of a picture and how a blend mode maps onto SDL's.
#include "textures.hpp"

#include <algorithm>

namespace kelvara::platform::sdl2 {

namespace {

// Prepares a picture's pixels for SDL and chooses how a draw call blends. blendSetup turns a blend
// mode, colour and alpha into an SDL blend mode, a colour and the variant that suits them;
// makeVariant computes that variant's pixels and makeTexture uploads them. These functions share
// no state: TextureSet::get runs the last two on a variant's first use and keeps the texture.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

// Texel colours under transparent texels would be pulled into the picture's edge by linear
// filtering (masked black gives a dark rim), so they take the mean colour of their visible
// neighbours; their alpha stays 0.
std::vector<Rgba> makeVariant(const std::vector<Rgba>& pixels, int width, int height, Variant variant)
{
    std::vector<Rgba> out = pixels;
    if (variant == kPremultiplied) {
        for (Rgba& p : out) {
            // Adding 127 before the division rounds to nearest: 200 at alpha 128 gives 25727 / 255
            // = 100.
            p.r = static_cast<std::uint8_t>((p.r * p.a + 127) / 255);
            p.g = static_cast<std::uint8_t>((p.g * p.a + 127) / 255);
            p.b = static_cast<std::uint8_t>((p.b * p.a + 127) / 255);
        }
        return out;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba& p = out[static_cast<std::size_t>(y * width + x)];
            if (p.a != 0) {
                continue;
            }
            int r = 0, g = 0, b = 0, n = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    // Reads the input, not out, so a colour just filled in cannot spread to the
                    // next transparent texel.
                    const Rgba& q = pixels[static_cast<std::size_t>(ny * width + nx)];
                    if (q.a != 0) {
                        r += q.r;
                        g += q.g;
                        b += q.b;
                        ++n;
                    }
                }
            }
            // Without a visible neighbour the texel keeps its own colour, and nothing is divided
            // by zero.
            if (n > 0) {
                p.r = static_cast<std::uint8_t>(r / n);
                p.g = static_cast<std::uint8_t>(g / n);
                p.b = static_cast<std::uint8_t>(b / n);
            }
        }
    }
    // The cut follows the fill, so texels with alpha 1 to 127 have lent their colour to neighbours
    // before they become 0 here.
    if (variant == kMaskCut) {
        for (Rgba& p : out) {
            p.a = p.a >= 128 ? 255 : 0;
        }
    }
    return out;
}

SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<Rgba>& pixels, int width, int height, bool filtered)
{
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) {
        return nullptr;
    }
    // The pitch is in bytes; this relies on Rgba being four packed bytes in the order r, g, b, a.
    SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    SDL_SetTextureScaleMode(texture, filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return texture;
}

BlendSetup blendSetup(int blend, int r, int g, int b, float alpha)
{
    BlendSetup s;
    const std::uint8_t a = toByte(alpha * 255.0f);
    switch (blend) {
        case kBlendMask:
            s.skip = alpha < 0.5f;
            s.variant = kMaskCut;
            s.mode = SDL_BLENDMODE_BLEND;
            s.color = SDL_Color{Uint8(r), Uint8(g), Uint8(b), 255};
            break;
        case kBlendAlpha:
            s.variant = kStraight;
            s.mode = SDL_BLENDMODE_BLEND;
            s.color = SDL_Color{Uint8(r), Uint8(g), Uint8(b), a};
            break;
        case kBlendLight:
            s.variant = kStraight;
            s.mode = SDL_BLENDMODE_ADD;
            s.color = SDL_Color{Uint8(r), Uint8(g), Uint8(b), a};
            break;
        case kBlendShade:
            // SDL's MUL gives dst * src + dst * (1 - a), so texels and colour must both carry
            // alpha already: 200 at alpha 0.5 becomes 100, with a = 128. At alpha 0 the target
            // stays unchanged.
            s.variant = kPremultiplied;
            s.mode = SDL_BLENDMODE_MUL;
            s.color = SDL_Color{toByte(static_cast<float>(r) * alpha), toByte(static_cast<float>(g) * alpha),
                                toByte(static_cast<float>(b) * alpha), a};
            break;
        default:  // solid and every unknown mode
            s.variant = kPremultiplied;
            s.mode = SDL_BLENDMODE_NONE;
            s.color = SDL_Color{Uint8(r), Uint8(g), Uint8(b), 255};
            break;
    }
    return s;
}

}  // namespace kelvara::platform::sdl2
