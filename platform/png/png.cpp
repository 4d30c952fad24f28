// png.cpp: PNG pictures in and out through libpng's simplified interface (png_image), which
// keeps libpng's error handling to itself: every call just succeeds or fails.
//
// A picture is saved so that a failure never costs what was at its path: a regular file (or
// none) is replaced by a finished temporary file beside it, renamed into place; a device or a
// pipe is written to as it is. The only file ever removed is that temporary one.
#include <kelvara/platform/image.hpp>

#include <kelvara/platform/detail/picture_load.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <png.h>

#include <kelvara/platform/embedded.hpp>

namespace kelvara::platform {

namespace fs = std::filesystem;

namespace {

// True when the chunks after the signature run on, whole, to the closing IEND chunk. libpng's
// simplified reader stops once it has the pixels, so a file cut short after them would pass.
bool reachesTheEnd(const unsigned char* data, std::size_t size)
{
    constexpr std::size_t kFrame = 12;  // length, type and checksum around a chunk's data
    std::size_t at = 8;
    while (size - at >= kFrame) {
        const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                                   (std::size_t{data[at + 2]} << 8) | std::size_t{data[at + 3]};
        if (length > size - at - kFrame) {
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
            return true;
        }
        at += kFrame + length;
    }
    return false;
}

// The picture in `data` as 8-bit RGBA, 4 bytes a pixel; false for anything that is no valid
// PNG or is larger than kMaxImageSide either way.
bool decodePng(const unsigned char* data, std::size_t size, png_image& image, std::vector<unsigned char>& rgba)
{
    image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!reachesTheEnd(data, size) || png_image_begin_read_from_memory(&image, data, size) == 0) {
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(kMaxImageSide) ||
        image.height > static_cast<png_uint_32>(kMaxImageSide)) {
        png_image_free(&image);
        return false;
    }
    // Whatever the file holds (palette, grey, 1 to 16 bits, transparency chunk, alpha) becomes
    // 8-bit RGBA, alpha not premultiplied. 16-bit channels are taken as sRGB like 8-bit ones, so
    // they are only rounded to 8 bits, not converted from linear light.
    image.format = PNG_FORMAT_RGBA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);  // finish_read frees on its own; this is for the paths that do not
    return read;
}

// ==== Saving ====

// Writes the picture to an open file; false when libpng or the file reports a failure.
bool encodePng(std::FILE* file, int width, int height, const std::vector<unsigned char>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written && std::fflush(file) == 0 && std::ferror(file) == 0;
}

// Encodes into the file descriptor `fd` and closes it; false when either fails.
bool encodeAndClose(int fd, int width, int height, const std::vector<unsigned char>& rgba)
{
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    const bool written = encodePng(file, width, height, rgba);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

// A device or a pipe: written to as it is, never created, truncated or removed. Opened without
// waiting, so a pipe with no reader fails at once instead of hanging, then written to waiting.
bool saveIntoSpecialFile(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    return encodeAndClose(fd, width, height, rgba);
}

// A new file beside `target` that nothing else has opened: ".NAME.PID-N.tmp". -1 when none can
// be made (the folder is missing, is no folder, or may not be written).
int createTemporary(const fs::path& target, mode_t mode, fs::path& made)
{
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        // appended piece by piece: GCC 12 warns wrongly on a literal + a temporary string
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += std::to_string(getpid());
        name += '-';
        name += std::to_string(counter++);
        name += ".tmp";
        made = folder / name;
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A regular file, or none yet: the picture goes to a temporary file beside it, which replaces
// it once complete. A symbolic link is followed, so the file it names is replaced, not the link.
// `existing` holds the file's status when there is one; the new file keeps its permissions.
bool saveByRenaming(const std::string& path, const struct stat* existing, int width, int height,
                    const std::vector<unsigned char>& rgba)
{
    std::error_code error;
    fs::path target = path;
    if (existing != nullptr) {
        target = fs::canonical(path, error);
        if (error) {
            return false;
        }
    }
    const mode_t mode = existing != nullptr ? (existing->st_mode & 07777) : 0666;  // 0666 less the umask
    fs::path temporary;
    const int fd = createTemporary(target, mode, temporary);
    if (fd < 0) {
        return false;
    }
    if (existing != nullptr) {
        (void)fchmod(fd, mode);  // exactly the old file's permissions, whatever the umask
    }
    if (!encodeAndClose(fd, width, height, rgba) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());  // ours: the only file a failure removes
        return false;
    }
    return true;
}

}  // namespace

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
    png_image info;
    std::vector<unsigned char> rgba;
    if (!decodePng(data, size, info, rgba)) {
        return nullptr;
    }
    std::vector<Rgba> pixels(static_cast<std::size_t>(info.width) * info.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char* p = &rgba[i * 4];
        pixels[i] = Rgba{p[0], p[1], p[2], p[3]};
    }
    return detail::pictureFromPixels(static_cast<int>(info.width), static_cast<int>(info.height), std::move(pixels),
                                     masked, filtered);
}

bool savePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels)
{
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) || path.empty()) {
        return false;
    }
    std::vector<unsigned char> rgba(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4 + 0] = pixels[i].r;
        rgba[i * 4 + 1] = pixels[i].g;
        rgba[i * 4 + 2] = pixels[i].b;
        rgba[i * 4 + 3] = pixels[i].a;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0) {
        return errno == ENOENT && saveByRenaming(path, nullptr, width, height, rgba);
    }
    if (S_ISDIR(existing.st_mode)) {
        return false;
    }
    if (S_ISREG(existing.st_mode)) {
        return saveByRenaming(path, &existing, width, height, rgba);
    }
    return saveIntoSpecialFile(path, width, height, rgba);
}

}  // namespace kelvara::platform
