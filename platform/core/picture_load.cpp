// picture_load.cpp: decoded pixels as a picture, the mask and the handle applied.
#include <kelvara/platform/detail/picture_load.hpp>

#include <utility>

#include <kelvara/platform/image.hpp>

namespace kelvara::platform {

namespace {
bool gAutoMidHandle = false;
}  // namespace

void setAutoMidHandle(bool on) { gAutoMidHandle = on; }

kelvara::ImageRef detail::pictureFromPixels(int width, int height, std::vector<Rgba> pixels, bool masked, bool filtered)
{
    auto image = std::make_shared<PixelImage>();
    image->width = width;
    image->height = height;
    image->filtered = filtered;
    image->pixels = std::move(pixels);
    if (masked) {
        // the mask colour is pure black; it is dropped whatever the file's own alpha says
        for (Rgba& px : image->pixels) {
            if (px.r == 0 && px.g == 0 && px.b == 0) {
                px.a = 0;
            }
        }
    }
    if (gAutoMidHandle) {
        image->handlex = static_cast<float>(width) / 2.0f;
        image->handley = static_cast<float>(height) / 2.0f;
    }
    return image;
}

}  // namespace kelvara::platform
