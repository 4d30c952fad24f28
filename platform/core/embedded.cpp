// embedded.cpp: the table of files linked into the program.
#include <kelvara/platform/embedded.hpp>

#include <map>

namespace kelvara::platform {

namespace {
// A function-local table, so static initialisers of other files can register safely.
std::map<std::string, std::span<const unsigned char>>& table()
{
    static std::map<std::string, std::span<const unsigned char>> files;
    return files;
}
}  // namespace

bool registerEmbeddedFile(const std::string& name, const unsigned char* data, std::size_t size)
{
    table()[name] = std::span<const unsigned char>(data, size);
    return true;
}

std::span<const unsigned char> findEmbeddedFile(const std::string& name)
{
    const auto it = table().find(name);
    return it == table().end() ? std::span<const unsigned char>{} : it->second;
}

}  // namespace kelvara::platform
