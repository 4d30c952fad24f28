// screenshot.hpp: PNG files the tests write (screenshots, saved pictures) read back as
// pictures, to compare with what was saved.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

namespace kelvara::testing {

/// Reads the PNG file at `path`, removes it and loads it unmasked; nullptr when it cannot be
/// read or decoded.
inline ImageRef takePngFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return nullptr;
    }
    std::vector<unsigned char> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::filesystem::remove(path);
    return platform::loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false);
}

/// The layer's screenshot, saved at `path` and taken back as a picture; nullptr on failure.
inline ImageRef screenshotPicture(platform::HeadlessDrawLayer& layer, const std::string& path)
{
    return layer.saveScreenshot(path) ? takePngFile(path) : nullptr;
}

}  // namespace kelvara::testing
