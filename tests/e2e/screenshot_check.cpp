// screenshot_check.cpp: what a screenshot of the demonstration must show.
#include "screenshot_check.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <kelvara/platform/image.hpp>

namespace kelvara::testing {

namespace {

using platform::Rgba;

// The text lines take the top-left corner: everything above y = 100 and left of x = 200.
constexpr int kTextRight = 200;
constexpr int kTextBottom = 100;
constexpr int kLineHeight = 40;  // rows below a line's top that its glyphs may reach
constexpr int kTolerance = 2;    // per channel, between the shot and the reference text
constexpr int kDigitWidth = 10;  // a digit's advance and more: a number ends where this much is clear
constexpr std::size_t kMostDigits = 7;
constexpr std::size_t kMostReadings = 16;

bool isLit(const Rgba& p) { return p.r != 0 || p.g != 0 || p.b != 0; }

}  // namespace

bool loadScreenshot(const std::string& path, Screenshot& out, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
    const ImageRef image = platform::loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false);
    if (image == nullptr) {
        error = path + " is no valid PNG";
        return false;
    }
    out.width = image->width;
    out.height = image->height;
    out.pixels = static_cast<const platform::PixelImage&>(*image).pixels;
    return true;
}

namespace {

// Whether `text` shows at (x, y), compared over the box of its glyphs and `clearColumns`
// more columns of background to their right (a number must not go on there).
bool compareText(const Screenshot& shot, const std::string& text, int x, int y, int clearColumns, std::string& why,
                 int tolerance)
{
    platform::HeadlessDrawLayer reference(shot.width, std::min(shot.height, y + kLineHeight));
    reference.drawText(text, static_cast<float>(x), static_cast<float>(y));
    int right = x - 1, bottom = y - 1;
    for (int py = y; py < std::min(shot.height, y + kLineHeight); ++py) {
        for (int px = x; px < shot.width; ++px) {
            if (isLit(reference.pixel(px, py))) {
                right = std::max(right, px);
                bottom = std::max(bottom, py);
            }
        }
    }
    if (right < x) {
        why = "'" + text + "' renders as nothing";
        return false;
    }
    // Text is white on black, so its pixels are grey. A box flying over the text leaves
    // coloured pixels, which are excused as long as most of the text shows.
    int mismatches = 0, covered = 0, glyphPixels = 0;
    for (int py = y; py <= bottom; ++py) {
        for (int px = x; px <= right + clearColumns && px < shot.width; ++px) {
            const Rgba want = reference.pixel(px, py), got = shot.at(px, py);
            glyphPixels += isLit(want) ? 1 : 0;
            if (std::abs(want.r - got.r) <= tolerance && std::abs(want.g - got.g) <= tolerance &&
                std::abs(want.b - got.b) <= tolerance) {
                continue;
            }
            if (got.r != got.g || got.g != got.b) {
                ++covered;
            } else {
                ++mismatches;
            }
        }
    }
    if (mismatches > 0 || covered * 3 > glyphPixels) {
        why = "'" + text + "' at (" + std::to_string(x) + ", " + std::to_string(y) +
              "): " + std::to_string(mismatches) + " pixels differ, " + std::to_string(covered) + " covered by colour";
        return false;
    }
    return true;
}

// Extends `text` (the label and the digits read so far) by one digit at a time while the
// longer text still shows, and keeps every whole number that shows with nothing after it.
void extendReading(const Screenshot& shot, const std::string& text, std::size_t labelLength, int x, int y,
                   std::vector<int>& readings)
{
    std::string why;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string longer = text + digit;
        if (!compareText(shot, longer, x, y, 0, why, kTolerance)) {
            continue;
        }
        if (compareText(shot, longer, x, y, kDigitWidth, why, kTolerance)) {
            readings.push_back(std::stoi(longer.substr(labelLength)));
        }
        const std::size_t digits = longer.size() - labelLength;
        const bool leadingZero = digits == 1 && digit == '0';
        if (!leadingZero && digits < kMostDigits && readings.size() < kMostReadings) {
            extendReading(shot, longer, labelLength, x, y, readings);
        }
    }
}

// How many of the pixels that `text` at (x, y) would light show grey (text-like) in the shot.
int greyGlyphPixels(const Screenshot& shot, const std::string& text, int x, int y, int& glyphPixels)
{
    platform::HeadlessDrawLayer reference(shot.width, std::min(shot.height, y + kLineHeight));
    reference.drawText(text, static_cast<float>(x), static_cast<float>(y));
    int grey = 0;
    glyphPixels = 0;
    for (int py = y; py < std::min(shot.height, y + kLineHeight); ++py) {
        for (int px = x; px < shot.width; ++px) {
            if (!isLit(reference.pixel(px, py))) {
                continue;
            }
            ++glyphPixels;
            const Rgba got = shot.at(px, py);
            grey += (isLit(got) && got.r == got.g && got.g == got.b) ? 1 : 0;
        }
    }
    return grey;
}

}  // namespace

bool showsText(const Screenshot& shot, const std::string& text, int x, int y, bool prefixOnly, std::string& why,
               int tolerance)
{
    // a whole line also owns one more column of background
    return compareText(shot, text, x, y, prefixOnly ? 0 : 1, why, tolerance);
}

std::vector<int> readNumbers(const Screenshot& shot, const std::string& label, int x, int y)
{
    std::vector<int> readings;
    extendReading(shot, label, label.size(), x, y, readings);
    std::sort(readings.begin(), readings.end());
    return readings;
}

BoxSummary summariseBoxes(const Screenshot& shot)
{
    BoxSummary summary;
    std::vector<char> seen(shot.pixels.size(), 0);
    const auto outsideText = [](int x, int y) { return x >= kTextRight || y >= kTextBottom; };
    std::vector<int> stack;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * shot.width + x);
            if (seen[i] || !outsideText(x, y) || !isLit(shot.pixels[i])) {
                continue;
            }
            ++summary.groups;
            seen[i] = 1;
            stack.assign(1, static_cast<int>(i));
            while (!stack.empty()) {
                const int j = stack.back();
                stack.pop_back();
                const int jx = j % shot.width, jy = j / shot.width;
                const Rgba& p = shot.pixels[static_cast<std::size_t>(j)];
                ++summary.litPixels;
                summary.colouredPixels += (p.r != p.g || p.g != p.b) ? 1 : 0;
                for (int ny = std::max(0, jy - 1); ny <= std::min(shot.height - 1, jy + 1); ++ny) {
                    for (int nx = std::max(0, jx - 1); nx <= std::min(shot.width - 1, jx + 1); ++nx) {
                        const std::size_t k = static_cast<std::size_t>(ny * shot.width + nx);
                        if (!seen[k] && outsideText(nx, ny) && isLit(shot.pixels[k])) {
                            seen[k] = 1;
                            stack.push_back(static_cast<int>(k));
                        }
                    }
                }
            }
        }
    }
    return summary;
}

namespace {

// The frame's update and render times as the frame shows them decide the frame-rate line:
// the program draws "fps: " and 1000 / total for a total of at least their sum, and leaves
// the line out only when the total is 0 ms.
std::string checkFrameRateLine(const Screenshot& shot)
{
    const std::vector<int> updates = readNumbers(shot, "UpdateTime: ", 1, 40);
    const std::vector<int> renders = readNumbers(shot, "RenderTime: ", 1, 60);
    if (updates.empty() || renders.empty()) {
        return std::string("no number can be read after '") + (updates.empty() ? "UpdateTime: " : "RenderTime: ") + "'";
    }
    const int least = updates.front() + renders.front();  // the smallest readings
    const std::vector<int> rates = readNumbers(shot, "fps: ", 1, 80);
    if (!rates.empty()) {
        if (least > 0 && rates.front() > 1000 / least) {
            return "the frame shows fps: " + std::to_string(rates.front()) + " but took at least " +
                   std::to_string(least) + " ms";
        }
        return {};
    }
    if (least > 0) {
        return "no frame-rate line, though the frame took at least " + std::to_string(least) + " ms";
    }
    // a frame of 0 ms leaves the line out: its text's own pixels must not show grey text
    int glyphPixels = 0;
    const int grey = greyGlyphPixels(shot, "fps: ", 1, 80, glyphPixels);
    if (grey * 3 > glyphPixels) {
        return "a frame-rate line shows, but no rate can be read from it";
    }
    return {};
}

}  // namespace

std::string checkDemoFrame(const Screenshot& shot, int particles, int boxes)
{
    if (shot.width != 800 || shot.height != 800) {
        return "the frame is " + std::to_string(shot.width) + " x " + std::to_string(shot.height) + ", not 800 x 800";
    }
    std::string why;
    if (!showsText(shot, std::to_string(particles), 1, 1, false, why) ||
        !showsText(shot, std::to_string(boxes), 1, 20, false, why) ||
        !showsText(shot, "UpdateTime:", 1, 40, true, why) || !showsText(shot, "RenderTime:", 1, 60, true, why)) {
        return why;
    }
    const std::string timesProblem = checkFrameRateLine(shot);
    if (!timesProblem.empty()) {
        return timesProblem;
    }
    const BoxSummary summary = summariseBoxes(shot);
    // a box is a 6 x 6 picture with rounded corners; some may overlap or touch, or hide
    // under the texts
    if (boxes > 0 && (summary.groups == 0 || summary.groups > boxes || summary.litPixels > boxes * 40 ||
                      summary.colouredPixels == 0)) {
        return "expected " + std::to_string(boxes) + " boxes, found " + std::to_string(summary.groups) + " groups of " +
               std::to_string(summary.litPixels) + " lit pixels (" + std::to_string(summary.colouredPixels) +
               " coloured)";
    }
    if (boxes == 0 && summary.litPixels != 0) {
        return "no boxes expected, found " + std::to_string(summary.litPixels) + " lit pixels";
    }
    return {};
}

}  // namespace kelvara::testing
