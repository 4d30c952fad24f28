// images.hpp: images attached to constraints, and the view transform for drawing them.
#pragma once

#include <kelvara/drawlayer.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A picture drawn at the midpoint of a constraint, turned with it.
struct PhysicsImage {
    Ref<Constraint> c;
    float rotationoffset = 0.0f;
    ImageRef image;
    float alph = 0.0f;
    int r = 0;
    int g = 0;
    int b = 0;
    float sclx = 0.0f;
    float scly = 0.0f;
    int blendmode = 0;

    /// autorotate exactly 1 stores the constraint's current angle, so the image starts unturned.
    static Ref<PhysicsImage> Create(const Ref<Constraint>& c, const ImageRef& image, int r, int g, int b, float alpha,
                                    float sclx, float scly, int blendmode, int autorotate);
    int rotate(int degrees);
    int scale(float sx, float sy);
    int alpha(float a);
    int blend(int mode);
    int color(int r, int g, int b);
    /// Takes the image out of `physicsimages`; an image not in the list is ignored.
    int remove();
};

int DrawPhysicsImages();
int DrawImageZoomed(const ImageRef& image, float x, float y, int frame);
int DrawImageOnScreen(const ImageRef& image, int x, int y, int frame);

}  // namespace kelvara
