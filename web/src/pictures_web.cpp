// pictures_web.cpp: pictures in the page build, which has no libpng. The page decodes a PNG
// with the browser's own decoder and hands its pixels over (registerPicture) before the
// sandbox starts; loadImage then finds them by name as the native build finds an embedded
// file. Takes the place of platform/png/png.cpp in the page build.
#include <kelvara/platform/image.hpp>

#include <kelvara/platform/detail/picture_load.hpp>

#include <map>

namespace kelvara::platform {

namespace {

struct Registered {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

std::map<std::string, Registered>& registered()
{
    static std::map<std::string, Registered> pictures;
    return pictures;
}

}  // namespace

bool registerPicture(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    Registered picture{width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = Rgba{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    }
    registered()[name] = std::move(picture);
    return true;
}

// As png.cpp loads an embedded picture: masked (pure black is fully transparent, whatever the
// file's alpha), filtered, and handled at its centre after setAutoMidHandle(true).
kelvara::ImageRef loadImage(const std::string& embeddedName)
{
    const auto it = registered().find(embeddedName);
    if (it == registered().end()) {
        return nullptr;
    }
    return detail::pictureFromPixels(it->second.width, it->second.height, it->second.pixels, /*masked=*/true,
                                     /*filtered=*/true);
}

// The page build decodes no PNG bytes itself and writes no files.
kelvara::ImageRef loadImageFromMemory(const unsigned char*, std::size_t, bool, bool) { return nullptr; }

bool savePng(const std::string&, int, int, const std::vector<Rgba>&) { return false; }

}  // namespace kelvara::platform
