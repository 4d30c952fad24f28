// sandbox_pixels: what the sandbox's end-to-end tests ask of its screenshots.
//   sandbox_pixels lit FILE X Y R    prints how many pixels of the square of half-side R
//                                    around (X, Y) are lit (some channel 100 or more)
//   sandbox_pixels same A B          exit 0 when the two pictures have the same pixels;
//                                    otherwise says how many differ
#include <cstdlib>
#include <iostream>
#include <string>

#include "screenshot_check.hpp"

namespace {

using kelvara::testing::Screenshot;

bool load(const char* path, Screenshot& shot)
{
    std::string error;
    if (!kelvara::testing::loadScreenshot(path, shot, error)) {
        std::cerr << path << ": " << error << "\n";
        return false;
    }
    return true;
}

int lit(const Screenshot& shot, int cx, int cy, int r)
{
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) {
                continue;
            }
            const auto p = shot.at(x, y);
            n += (p.r >= 100 || p.g >= 100 || p.b >= 100) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    Screenshot a, b;
    if (mode == "lit" && argc == 6) {
        if (!load(argv[2], a)) {
            return 1;
        }
        std::cout << lit(a, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])) << "\n";
        return 0;
    }
    if (mode == "same" && argc == 4) {
        if (!load(argv[2], a) || !load(argv[3], b)) {
            return 1;
        }
        if (a.width != b.width || a.height != b.height) {
            std::cout << "sizes differ: " << a.width << " x " << a.height << " and " << b.width << " x " << b.height
                      << "\n";
            return 1;
        }
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            differ += a.pixels[i] == b.pixels[i] ? 0 : 1;
        }
        if (differ != 0) {
            std::cout << differ << " pixels differ\n";
            return 1;
        }
        return 0;
    }
    std::cerr << "usage: sandbox_pixels lit FILE X Y R | sandbox_pixels same A B\n";
    return 2;
}
