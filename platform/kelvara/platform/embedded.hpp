// embedded.hpp: files linked into the program, registered by name before main() runs.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform {

/// Registers `size` bytes at `data` under `name`. Returns true (for static initialisers).
KELVARA_HEADLESS_EXPORT bool registerEmbeddedFile(const std::string& name, const unsigned char* data, std::size_t size);
/// The bytes registered under `name`, or an empty span.
KELVARA_HEADLESS_EXPORT std::span<const unsigned char> findEmbeddedFile(const std::string& name);

}  // namespace kelvara::platform
