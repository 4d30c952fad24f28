// images.hpp: images attached to constraints, and the view transform for drawing them.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A picture drawn at the midpoint of a constraint, turned with it. It keeps its constraint
/// and the two particles alive and goes on following them after they are removed or hidden.
struct KELVARA_EXPORT PhysicsImage {
    Ref<Constraint> c;            ///< the constraint it follows; none: the image is skipped
    float rotationoffset = 0.0f;  ///< degrees added to the drawn rotation
    ImageRef image;               ///< the picture; none: the image is skipped
    float alph = 0.0f;            ///< alpha, 0 transparent to 1 opaque
    int r = 0;                    ///< red, 0 to 255
    int g = 0;                    ///< green, 0 to 255
    int b = 0;                    ///< blue, 0 to 255
    float sclx = 0.0f;            ///< horizontal scale of the picture; the zoom does not change it
    float scly = 0.0f;            ///< vertical scale of the picture
    int blendmode = 0;            ///< a BlendMode: 1 mask, 2 solid, 3 alpha, 4 light, 5 shade

    /// autorotate exactly 1 stores the constraint's current angle, so the image starts unturned.
    /// Appends the image to `physicsimages`.
    static Ref<PhysicsImage> Create(const Ref<Constraint>& c, const ImageRef& image, int r, int g, int b, float alpha,
                                    float sclx, float scly, int blendmode, int autorotate);
    /// Adds whole degrees to `rotationoffset`: turns the image further clockwise.
    int rotate(int degrees);
    /// Sets `sclx` and `scly`.
    int scale(float sx, float sy);
    /// Sets `alph`.
    int alpha(float a);
    /// Sets `blendmode`.
    int blend(int mode);
    /// Sets `r`, `g` and `b`.
    int color(int r, int g, int b);
    /// Takes the image out of `physicsimages`; an image not in the list is ignored.
    int remove();
};

/// Draws every physics image in list order, at its constraint's midpoint through the view,
/// then resets the drawing state to opaque white, alpha blending, scale 1 and rotation 0.
KELVARA_EXPORT int DrawPhysicsImages();
/// Draws the picture at a camera-shifted world point mapped through the zoom (truncated to whole pixels).
KELVARA_EXPORT int DrawImageZoomed(const ImageRef& image, float x, float y, int frame);
/// Draws the picture with its handle at window pixel (x, y), unless it lies farther outside the
/// window than its width plus its height.
KELVARA_EXPORT int DrawImageOnScreen(const ImageRef& image, int x, int y, int frame);

}  // namespace kelvara
