// images.cpp: physics images (pictures that follow a constraint) and the image paths of the
// view transform.
#include <kelvara/images.hpp>

#include <cstdint>

#include <kelvara/constraints.hpp>
#include <kelvara/drawlayer.hpp>
#include <kelvara/verlets.hpp>

#include "core/registry.hpp"
#include "rules/constraint_angle.hpp"
#include "rules/window_pixel.hpp"

namespace kelvara {

namespace {

// The view and the window as the image paths use them, read once per call of a drawing
// function.
struct ImageWindow {
    detail::WindowView view;
    int width, height;
};

ImageWindow imageWindow(const World& w, const DrawLayer& layer)
{
    return {detail::windowView(w), layer.windowWidth(), layer.windowHeight()};
}

// Draws the picture with its handle at window point (x, y) unless it lies more than its
// width plus its height outside the window. The margin ignores scale and rotation, so a
// picture drawn larger than itself can still be culled while a corner would show. The test
// is worked out in 64 bits, so no size or position overflows it.
void drawImageOnScreen(DrawLayer& layer, const ImageWindow& window, const Image& image, int x, int y, int frame)
{
    const std::int64_t margin = std::int64_t{image.width} + image.height;
    const std::int64_t x64 = x, y64 = y;
    if (x64 > -margin && x64 < window.width + margin && y64 > -margin && y64 < window.height + margin) {
        layer.drawImage(image, static_cast<float>(x), static_cast<float>(y), frame);
    }
}

// At the window pixel of a camera-shifted world point (so 10.9 lands on 10 and -0.5 on 0). A
// NaN point is not drawn.
void drawImageZoomed(DrawLayer& layer, const ImageWindow& window, const Image& image, float x, float y, int frame)
{
    int sx = 0, sy = 0;
    if (window.view.pixelOfShifted(x, y, sx, sy)) {
        drawImageOnScreen(layer, window, image, sx, sy, frame);
    }
}

}  // namespace

// ==== PhysicsImage ====

Ref<PhysicsImage> PhysicsImage::Create(const Ref<Constraint>& c, const ImageRef& image, int r, int g, int b,
                                       float alpha, float sclx, float scly, int blendmode, int autorotate)
{
    auto p = std::make_shared<PhysicsImage>();
    p->c = c;
    p->image = image;
    p->r = r;
    p->g = g;
    p->b = b;
    p->alph = alpha;
    p->sclx = sclx;
    p->scly = scly;
    p->blendmode = blendmode;
    // Only exactly 1 stores the angle; the image is then drawn unturned in the constraint's
    // current position. Without a constraint (or its particles) there is no angle to keep.
    if (autorotate == 1 && c && c->v1 && c->v2) {
        p->rotationoffset = detail::constraintAngle(*c->v1, *c->v2);
    }
    world().physicsimages.push_back(p);
    return p;
}

int PhysicsImage::rotate(int degrees)
{
    rotationoffset += static_cast<float>(degrees);
    return 0;
}

int PhysicsImage::scale(float sx, float sy)
{
    sclx = sx;
    scly = sy;
    return 0;
}

int PhysicsImage::alpha(float a)
{
    alph = a;
    return 0;
}

int PhysicsImage::blend(int mode)
{
    blendmode = mode;
    return 0;
}

int PhysicsImage::color(int red, int green, int blue)
{
    r = red;
    g = green;
    b = blue;
    return 0;
}

// Takes out the first entry that is this very object. An image that is not in the list
// (removed before) changes nothing. Fields and the constraint are kept.
int PhysicsImage::remove()
{
    const Ref<PhysicsImage> self = detail::listErase(world().physicsimages, this);
    return 0;
}

// ==== Drawing ====

// Per image: colour, alpha, blend, scale, then rotation = rotationoffset - angle, and the
// picture at the midpoint of the two particles plus the camera, through the zoom. The zoom
// moves the image but does not resize it. Neither the constraint's `hidden` flag nor whether
// it or its particles are still registered matters: only remove() stops the drawing.
//
// This runs every frame for every box (20,000 images in the large scenes): the view and the
// layer are read once, each image is bound by reference and costs one arctangent, and its
// five settings go to the layer in one call.
int DrawPhysicsImages()
{
    const World& w = world();
    DrawLayer& layer = drawLayer();
    const ImageWindow window = imageWindow(w, layer);
    const std::size_t count = w.physicsimages.size();
    for (std::size_t i = 0; i < count; ++i) {
        const PhysicsImage& p = *w.physicsimages[i];
        // An image without constraint, particles or picture has nothing to follow or to
        // show: it is skipped and leaves the drawing state alone.
        if (!p.c || !p.c->v1 || !p.c->v2 || !p.image) {
            continue;
        }
        const Verlet& v1 = *p.c->v1;
        const Verlet& v2 = *p.c->v2;
        layer.setImageStyle(
            {p.r, p.g, p.b, p.alph, p.blendmode, p.sclx, p.scly, p.rotationoffset - detail::constraintAngle(v1, v2)});
        const float mx = window.view.shiftedX((v1.X + v2.X) / 2.0f);
        const float my = window.view.shiftedY((v1.Y + v2.Y) / 2.0f);
        drawImageZoomed(layer, window, *p.image, mx, my, 0);
    }
    // Leave the state as every other drawing expects it: white, opaque, alpha blending.
    layer.setRotation(0.0f);
    layer.setScale(1.0f, 1.0f);
    layer.setColor(255, 255, 255);
    layer.setAlpha(1.0f);
    layer.setBlend(kBlendAlpha);
    return 0;
}

int DrawImageZoomed(const ImageRef& image, float x, float y, int frame)
{
    if (!image) {
        return 0;  // no picture: nothing to draw
    }
    DrawLayer& layer = drawLayer();
    drawImageZoomed(layer, imageWindow(world(), layer), *image, x, y, frame);
    return 0;
}

int DrawImageOnScreen(const ImageRef& image, int x, int y, int frame)
{
    if (!image) {
        return 0;  // no picture: nothing to draw
    }
    DrawLayer& layer = drawLayer();
    drawImageOnScreen(layer, imageWindow(world(), layer), *image, x, y, frame);
    return 0;
}

}  // namespace kelvara
