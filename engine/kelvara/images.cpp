// STUB: replaced by the real unit.
#include <kelvara/images.hpp>
namespace kelvara {
// The result is a null reference and nothing joins physicsimages, so a caller must test it before
// calling rotate, scale or remove through it.
Ref<PhysicsImage> PhysicsImage::Create(const Ref<Constraint>&, const ImageRef&, int, int, int, float, float, float, int, int) { return nullptr; }
int PhysicsImage::rotate(int) { return 0; }
int PhysicsImage::scale(float, float) { return 0; }
int PhysicsImage::alpha(float) { return 0; }
int PhysicsImage::blend(int) { return 0; }
int PhysicsImage::color(int, int, int) { return 0; }
int PhysicsImage::remove() { return 0; }
// Returns 0 without walking physicsimages or touching the drawing layer.
int DrawPhysicsImages() { return 0; }
int DrawImageZoomed(const ImageRef&, float, float, int) { return 0; }
int DrawImageOnScreen(const ImageRef&, int, int, int) { return 0; }
}  // namespace kelvara
