// pictures_web.hpp: the page build's pictures, handed over by the page (pictures_web.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::platform {

/// Registers a picture the page decoded: `rgba` holds width * height pixels of 4 bytes, row by
/// row from the top left. False, registering nothing, when the sizes do not match.
bool registerPicture(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace kelvara::platform
