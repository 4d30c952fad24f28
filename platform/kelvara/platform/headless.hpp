// headless.hpp: a drawing layer without a window. It draws into an image in memory (which
// can be saved as PNG) and records every call, so tests can ask what was drawn where.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform {

/// One recorded call of the drawing layer.
struct KELVARA_HEADLESS_EXPORT DrawCall {
    /// Which call: clearScreen, present, the five setters, and the five drawing calls.
    enum class Kind { Clear, Present, Color, Alpha, Blend, Rotation, Scale, Line, Oval, Polygon, Image, Text };
    Kind kind = Kind::Clear;                ///< which call it was
    std::vector<float> args;                ///< the call's numeric arguments in order (frame included for Image)
    std::string text;                       ///< Text only
    const kelvara::Image* image = nullptr;  ///< Image only

    /// Equal when every field is: the same call with the same arguments (and the same picture).
    bool operator==(const DrawCall&) const = default;
};
/// Prints the call readably (GoogleTest uses it in failure messages).
KELVARA_HEADLESS_EXPORT void PrintTo(const DrawCall& call, std::ostream* os);

/// RGBA colour of one pixel of the memory image.
struct KELVARA_HEADLESS_EXPORT Rgba {
    /// @{ Red, green, blue and alpha, each 0 to 255 (alpha 255 is opaque).
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    /// @}
    /// Equal when all four channels are.
    bool operator==(const Rgba&) const = default;
};
/// Prints the colour as (r, g, b, a) (GoogleTest uses it in failure messages).
KELVARA_HEADLESS_EXPORT void PrintTo(const Rgba& colour, std::ostream* os);

namespace detail {
struct HeadlessTesting;
}  // namespace detail

/// The drawing layer of a run without a display: the same pixel rules as the window, drawn into
/// a back buffer in memory, each call recorded (unless switched off) for tests to ask about.
class KELVARA_HEADLESS_EXPORT HeadlessDrawLayer final : public kelvara::DrawLayer {
public:
    /// A `width` x `height` pixel screen in memory (at least 1 x 1) that records every call.
    explicit HeadlessDrawLayer(int width = 800, int height = 800);
    ~HeadlessDrawLayer() override;

    int windowWidth() const override;
    int windowHeight() const override;
    void clearScreen() override;
    void present(bool vsync) override;
    void setColor(int r, int g, int b) override;
    void setAlpha(float alpha) override;
    void setBlend(int mode) override;
    void setRotation(float degrees) override;
    void setScale(float sx, float sy) override;
    void setImageStyle(const ImageStyle& style) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawOval(float x, float y, float w, float h) override;
    void drawPolygon(const std::vector<float>& xy) override;
    void drawImage(const kelvara::Image& image, float x, float y, int frame) override;
    void drawText(const std::string& text, float x, float y) override;

    // ==== What tests ask ====
    /// Every call recorded since the layer was made or clearCalls().
    const std::vector<DrawCall>& calls() const;
    /// Forgets the recorded calls.
    void clearCalls();
    /// Turns call recording off (for long headless runs) or on.
    void setRecording(bool on);
    /// The back buffer's pixel; (0, 0, 0, 255) outside the window.
    Rgba pixel(int x, int y) const;
    /// The last presented frame's pixel (what a screenshot shows).
    Rgba presentedPixel(int x, int y) const;
    /// Saves the last presented frame (the back buffer if nothing was presented) as PNG.
    bool saveScreenshot(const std::string& path) const;

private:
    friend struct detail::HeadlessTesting;
    struct State;
    State* state_;
};

}  // namespace kelvara::platform
