// drawlayer.hpp: the drawing layer the engine draws through. The engine never sees SDL:
// a backend (a real window, or a headless one that draws into memory) implements this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A picture loaded by a drawing layer. Backends derive from it to keep their own data.
struct KELVARA_EXPORT Image {
    virtual ~Image() = default;
    int width = 0;         ///< unscaled width in pixels
    int height = 0;        ///< unscaled height in pixels
    float handlex = 0.0f;  ///< drawing position, rotation and scaling centre, pixels from the left edge
    float handley = 0.0f;  ///< the same, pixels from the top edge
    std::string name;      ///< what the host calls the picture (its loader gives its file name): SaveWorld
                           ///< writes it, and LoadWorld asks the host for the picture of that name
};

/// Blend modes in the drawing layer's numbering; any other value draws as solid.
enum BlendMode : int {
    kBlendMask = 1,   ///< no blending; pixels with less than half alpha are not drawn
    kBlendSolid = 2,  ///< drawn as they are, alpha ignored
    kBlendAlpha = 3,  ///< alpha blending
    kBlendLight = 4,  ///< added to what is there
    kBlendShade = 5   ///< multiplied with what is there
};

/// Immediate-mode 2D drawing with one window and a persistent drawing state.
class KELVARA_EXPORT DrawLayer {
public:
    virtual ~DrawLayer() = default;

    // ==== Window ====
    /// Width of the window in pixels; InitWorld and the culling of images and ovals read it.
    virtual int windowWidth() const = 0;
    /// Height of the window in pixels.
    virtual int windowHeight() const = 0;
    /// Clears the back buffer to the clear colour (black unless changed).
    virtual void clearScreen() = 0;
    /// Presents the back buffer, waiting for the vertical blank when `vsync` is set.
    virtual void present(bool vsync) = 0;

    // ==== Drawing state: colour tints images and colours shapes and text ====
    /// Colour, each channel 0 to 255: tints pictures, colours shapes and text.
    virtual void setColor(int r, int g, int b) = 0;
    /// Opacity from 0 (transparent) to 1 (opaque); values outside are clamped.
    virtual void setAlpha(float alpha) = 0;
    /// A BlendMode; any other value draws as solid.
    virtual void setBlend(int mode) = 0;
    /// Degrees; positive turns clockwise on the screen.
    virtual void setRotation(float degrees) = 0;
    /// Scale of pictures along x and y (1: their own size); shapes and text ignore it.
    virtual void setScale(float sx, float sy) = 0;

    /// What the five setters above set for drawing a picture, in one.
    struct ImageStyle {
        /// @{ Colour, each channel 0 to 255 (setColor).
        int r = 255, g = 255, b = 255;
        /// @}
        float alpha = 1.0f;       ///< 0 transparent to 1 opaque (setAlpha)
        int blend = kBlendAlpha;  ///< a BlendMode (setBlend)
        /// @{ Scale along x and y (setScale).
        float sx = 1.0f, sy = 1.0f;
        /// @}
        float degrees = 0.0f;  ///< rotation in degrees, positive clockwise (setRotation)
    };
    /// setColor, setAlpha, setBlend, setScale and setRotation, in this order. A layer may do
    /// it in one go, with the same result; the engine does it once per physics image.
    virtual void setImageStyle(const ImageStyle& style)
    {
        setColor(style.r, style.g, style.b);
        setAlpha(style.alpha);
        setBlend(style.blend);
        setScale(style.sx, style.sy);
        setRotation(style.degrees);
    }

    // ==== Drawing under the current state ====
    /// A line that includes its last pixel.
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    /// A filled oval inside the box with top-left corner (x, y) and size w x h.
    virtual void drawOval(float x, float y, float w, float h) = 0;
    /// A filled polygon from a flat array x0, y0, x1, y1, ...
    virtual void drawPolygon(const std::vector<float>& xy) = 0;
    /// The picture with its handle at (x, y), turned and scaled about it; `frame` 0 for a single picture.
    virtual void drawImage(const Image& image, float x, float y, int frame) = 0;
    /// Text in the default font with its top-left corner at (x, y).
    virtual void drawText(const std::string& text, float x, float y) = 0;
};

/// A drawing layer that draws nothing: an 800 x 800 window that needs no display. The engine
/// uses it until a host installs another, so every engine function works without a window.
class KELVARA_EXPORT NullDrawLayer final : public DrawLayer {
public:
    /// A window of `width` x `height` pixels that is never shown.
    NullDrawLayer(int width = 800, int height = 800) : width_(width), height_(height) {}
    int windowWidth() const override { return width_; }    ///< the width given
    int windowHeight() const override { return height_; }  ///< the height given
    void clearScreen() override {}
    void present(bool) override {}
    void setColor(int, int, int) override {}
    void setAlpha(float) override {}
    void setBlend(int) override {}
    void setRotation(float) override {}
    void setScale(float, float) override {}
    void drawLine(float, float, float, float) override {}
    void drawOval(float, float, float, float) override {}
    void drawPolygon(const std::vector<float>&) override {}
    void drawImage(const Image&, float, float, int) override {}
    void drawText(const std::string&, float, float) override {}

private:
    int width_;
    int height_;
};

/// The calling thread's current drawing layer (the null layer until the thread installs one).
KELVARA_EXPORT DrawLayer& drawLayer();
/// Installs `layer` as the calling thread's current drawing layer; nullptr restores the null layer.
/// The caller keeps ownership and keeps the layer alive while it is installed.
KELVARA_EXPORT void setDrawLayer(DrawLayer* layer);

/// Installs a drawing layer until the scope ends, then restores the previous one.
class KELVARA_EXPORT DrawLayerScope {
public:
    /// Installs `layer` for the calling thread; the caller keeps it alive while the scope lasts.
    explicit DrawLayerScope(DrawLayer& layer);
    /// Restores the layer that was current before; ends on the thread that made the scope.
    ~DrawLayerScope();
    DrawLayerScope(const DrawLayerScope&) = delete;
    DrawLayerScope& operator=(const DrawLayerScope&) = delete;

private:
    DrawLayer* previous_;
};

}  // namespace kelvara
