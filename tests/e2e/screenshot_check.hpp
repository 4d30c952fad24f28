// screenshot_check.hpp: reads a screenshot of the demonstration and checks what it shows: the
// five text lines at their places (compared with the same text drawn by the headless layer)
// and the boxes below them.
#pragma once

#include <string>
#include <vector>

#include <kelvara/platform/headless.hpp>

namespace kelvara::testing {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<platform::Rgba> pixels;
    platform::Rgba at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

/// Loads a PNG file; false (with `error` set) when it cannot be read.
bool loadScreenshot(const std::string& path, Screenshot& out, std::string& error);

/// Whether `text` in the default font, opaque white, is at (x, y) in the shot and nothing else
/// is drawn over the region it covers. With `prefixOnly`, the shot may go on to the right of it
/// (for "UpdateTime: " followed by a number). Channels may differ by `tolerance`.
bool showsText(const Screenshot& shot, const std::string& text, int x, int y, bool prefixOnly, std::string& why,
               int tolerance = 2);

/// Every number that shows drawn right after `label` at (x, y) ("UpdateTime: " then digits), as
/// showsText decides for the whole line. Usually one; a box over a digit can leave more than
/// one reading. Empty when no number shows there.
std::vector<int> readNumbers(const Screenshot& shot, const std::string& label, int x, int y);

/// What lies below the text lines: lit pixels and their 8-connected groups (boxes, unless
/// boxes touch), and how many lit pixels are coloured rather than grey.
struct BoxSummary {
    int litPixels = 0;
    int groups = 0;
    int colouredPixels = 0;
};
BoxSummary summariseBoxes(const Screenshot& shot);

/// All checks of a demonstration frame with `particles` and `boxes` as its counts: the texts,
/// the frame-rate line as the frame's own update and render times call for it, and the
/// boxes. Returns an empty string when the shot is as it should be, else what is wrong.
std::string checkDemoFrame(const Screenshot& shot, int particles, int boxes);

}  // namespace kelvara::testing
