// drawing.cpp: debug drawing of the whole world through the view: constraints and segments
// as white lines, particles as their pictures or as filled ovals, then the physics images.
#include <kelvara/drawing.hpp>

#include <kelvara/constraints.hpp>
#include <kelvara/drawlayer.hpp>
#include <kelvara/images.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/verlets.hpp>
#include "rules/window_pixel.hpp"

#include <cmath>
#include <cstdint>

namespace kelvara {

namespace {

using detail::truncated;
using detail::windowPixel;
using detail::WindowView;

// The state lines are drawn in: opaque white, alpha blending, not scaled or turned.
void setLineState(DrawLayer& layer)
{
    layer.setAlpha(1.0f);
    layer.setColor(255, 255, 255);
    layer.setBlend(kBlendAlpha);
    layer.setScale(1.0f, 1.0f);
    layer.setRotation(0.0f);
}

// A line between two camera-shifted points, zoomed; the zoomed ends are not truncated. A line
// with an infinite or NaN end is not drawn.
void drawLineZoomed(DrawLayer& layer, const WindowView& view, float x1, float y1, float x2, float y2)
{
    const float sx1 = view.zoomedX(x1), sy1 = view.zoomedY(y1);
    const float sx2 = view.zoomedX(x2), sy2 = view.zoomedY(y2);
    if (std::isfinite(sx1) && std::isfinite(sy1) && std::isfinite(sx2) && std::isfinite(sy2)) {
        layer.drawLine(sx1, sy1, sx2, sy2);
    }
}

// Lines of the world truncate the camera-shifted position first and zoom it afterwards (so at
// zoom z their ends move in steps of z pixels). The truncation stays in float, so a far end
// keeps the line's direction.
void drawWorldLine(DrawLayer& layer, const WindowView& view, float x1, float y1, float x2, float y2)
{
    drawLineZoomed(layer, view, truncated(view.shiftedX(x1)), truncated(view.shiftedY(y1)),
                   truncated(view.shiftedX(x2)), truncated(view.shiftedY(y2)));
}

// An oval of radii (rx, ry) centred on (x, y), unless it lies wholly outside the window. The
// test and the box are worked out in 64 bits, so no radius or position overflows them.
void drawVerletOval(DrawLayer& layer, int width, int height, int x, int y, int rx, int ry)
{
    const std::int64_t x64 = x, y64 = y, rx64 = rx, ry64 = ry;
    if (x64 > -rx64 && x64 < width + rx64 && y64 > -ry64 && y64 < height + ry64) {
        layer.drawOval(static_cast<float>(x64 - rx64), static_cast<float>(y64 - ry64), static_cast<float>(2 * rx64),
                       static_cast<float>(2 * ry64));
    }
}

}  // namespace

// Later layers cover earlier ones.
int DrawWorld()
{
    DrawConstraints();
    DrawVerlets();
    DrawPolysegs();
    DrawPhysicsImages();
    return 0;
}

// Constraints with hidden == 0 are drawn (the opposite sense of a particle's `hidden`);
// solid and non-solid ones look the same.
int DrawConstraints()
{
    const World& w = world();
    DrawLayer& layer = drawLayer();
    setLineState(layer);
    const WindowView view = detail::windowView(w);
    const int count = w.constraintcount;
    for (int i = 0; i < count; ++i) {
        const Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        // A constraint missing an end cannot be drawn; it is skipped.
        if (c.hidden != 0 || !c.v1 || !c.v2) {
            continue;
        }
        drawWorldLine(layer, view, c.v1->X, c.v1->Y, c.v2->X, c.v2->Y);
    }
    return 0;
}

// Particles with hidden != 0 are drawn. A picture is drawn at the particle, turned by its
// angle and scaled by its own scale times the zoom; without one the particle is a filled
// oval of its radius, neither scaled nor turned. ghost and active do not change the look.
// A particle whose window position (or, for an oval, radius) is NaN is not drawn; its
// settings still go to the layer.
int DrawVerlets()
{
    const World& w = world();
    DrawLayer& layer = drawLayer();
    const WindowView view = detail::windowView(w);
    const int width = layer.windowWidth();
    const int height = layer.windowHeight();
    const int count = w.verletcount;
    for (int i = 0; i < count; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        if (v.hidden == 0) {
            continue;
        }
        layer.setAlpha(v.alph);
        layer.setBlend(v.blendmode);
        layer.setRotation(v.angle);
        layer.setScale(v.sclx * view.zoomx, v.scly * view.zoomy);
        layer.setColor(v.r, v.g, v.b);
        // particles zoom first and truncate the window position (unlike lines)
        int sx = 0, sy = 0;
        const bool placed = view.pixelOf(v.X, v.Y, sx, sy);
        if (v.image) {
            if (placed) {
                DrawImageOnScreen(v.image, sx, sy, 0);
            }
        } else {
            layer.setScale(1.0f, 1.0f);
            layer.setRotation(0.0f);
            int rx = 0, ry = 0;
            if (placed && windowPixel(v.Siz * view.zoomx, rx) && windowPixel(v.Siz * view.zoomy, ry)) {
                drawVerletOval(layer, width, height, sx, sy, rx, ry);
            }
        }
    }
    layer.setScale(1.0f, 1.0f);
    layer.setAlpha(1.0f);
    layer.setBlend(kBlendAlpha);
    layer.setRotation(0.0f);
    layer.setColor(255, 255, 255);
    return 0;
}

// Segments have no hidden state: all are drawn.
int DrawPolysegs()
{
    const World& w = world();
    DrawLayer& layer = drawLayer();
    setLineState(layer);
    const WindowView view = detail::windowView(w);
    const int count = w.polysegcount;
    for (int i = 0; i < count; ++i) {
        const Polyseg& s = *w.polysegs[static_cast<std::size_t>(i)];
        drawWorldLine(layer, view, s.X1, s.Y1, s.X2, s.Y2);
    }
    return 0;
}

int DrawVerletOval(int x, int y, int rx, int ry)
{
    DrawLayer& layer = drawLayer();
    drawVerletOval(layer, layer.windowWidth(), layer.windowHeight(), x, y, rx, ry);
    return 0;
}

// Lines are not culled: the drawing layer clips them to the window.
int DrawLineZoomed(int x1, int y1, int x2, int y2)
{
    drawLineZoomed(drawLayer(), detail::windowView(world()), static_cast<float>(x1), static_cast<float>(y1),
                   static_cast<float>(x2), static_cast<float>(y2));
    return 0;
}

}  // namespace kelvara
