// png.cpp: PNG pictures in and out through libpng.
//
// libpng reports errors by longjmp back to the setjmp of the decoding function. A longjmp
// must not skip the destructor of any C++ object, so the functions that call setjmp keep
// every C++ object outside their own frame (in the caller's Decoding / Encoding) and hold
// only plain pointers set before the setjmp.
#include <kelvara/platform/image.hpp>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include <kelvara/platform/embedded.hpp>

namespace kelvara::platform {

namespace {

bool gAutoMidHandle = false;

struct Decoding {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<unsigned char> rgba;  ///< 4 bytes a pixel
    std::vector<png_bytep> rows;
};

// libpng's errors end in a longjmp; warnings are not worth printing for a picture that loads.
void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
    if (count > d->size - d->position) {
        png_error(png, "truncated PNG");  // longjmps; this frame holds no C++ objects
    }
    std::memcpy(out, d->data + d->position, count);
    d->position += count;
}

// Fills d.rgba with 8-bit RGBA pixels. False for anything that is no valid PNG.
bool decodePng(Decoding& d)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, &d, readFromMemory);
    png_read_info(png, info);

    // Whatever the file holds (palette, grey, 1 to 16 bits, transparency chunk, alpha),
    // turn it into 8-bit RGBA.
    const int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) {
        png_set_strip_16(png);
    }
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where the file has none
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    if (d.width == 0 || d.height == 0 || png_get_rowbytes(png, info) != static_cast<png_size_t>(d.width) * 4) {
        png_error(png, "unexpected pixel layout");
    }
    d.rgba.resize(static_cast<std::size_t>(d.width) * d.height * 4);
    d.rows.resize(d.height);
    for (png_uint_32 y = 0; y < d.height; ++y) {
        d.rows[y] = d.rgba.data() + static_cast<std::size_t>(y) * d.width * 4;
    }
    png_read_image(png, d.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct Encoding {
    std::FILE* file = nullptr;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    std::vector<png_bytep> rows;
};

bool encodePng(Encoding& e)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, e.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(e.width), static_cast<png_uint_32>(e.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, e.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void setAutoMidHandle(bool on) { gAutoMidHandle = on; }

kelvara::ImageRef loadImage(const std::string& embeddedName)
{
    const std::span<const unsigned char> bytes = findEmbeddedFile(embeddedName);
    if (bytes.empty()) {
        return nullptr;
    }
    kelvara::ImageRef image = loadImageFromMemory(bytes.data(), bytes.size());
    if (image != nullptr) {
        image->name = embeddedName;  // a saved world names its pictures by it (SaveWorld)
    }
    return image;
}

kelvara::ImageRef loadImageFromMemory(const unsigned char* data, std::size_t size, bool masked, bool filtered)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return nullptr;
    }
    Decoding d;
    d.data = data;
    d.size = size;
    if (!decodePng(d)) {
        return nullptr;
    }
    auto image = std::make_shared<PixelImage>();
    image->width = static_cast<int>(d.width);
    image->height = static_cast<int>(d.height);
    image->filtered = filtered;
    image->pixels.resize(static_cast<std::size_t>(d.width) * d.height);
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
        const unsigned char* p = &d.rgba[i * 4];
        Rgba& px = image->pixels[i];
        px = Rgba{p[0], p[1], p[2], p[3]};
        // the mask colour is pure black; it is dropped whatever the file's own alpha says
        if (masked && px.r == 0 && px.g == 0 && px.b == 0) {
            px.a = 0;
        }
    }
    if (gAutoMidHandle) {
        image->handlex = static_cast<float>(image->width) / 2.0f;
        image->handley = static_cast<float>(image->height) / 2.0f;
    }
    return image;
}

bool savePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels)
{
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    Encoding e;
    e.width = width;
    e.height = height;
    e.rgba.resize(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        e.rgba[i * 4 + 0] = pixels[i].r;
        e.rgba[i * 4 + 1] = pixels[i].g;
        e.rgba[i * 4 + 2] = pixels[i].b;
        e.rgba[i * 4 + 3] = pixels[i].a;
    }
    e.rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        e.rows[static_cast<std::size_t>(y)] =
            e.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    }
    e.file = std::fopen(path.c_str(), "wb");
    if (e.file == nullptr) {
        return false;
    }
    const bool written = encodePng(e);
    const bool closed = std::fclose(e.file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());  // no half-written picture left behind
        return false;
    }
    return true;
}

}  // namespace kelvara::platform
