// STUB: replaced by the real unit.
#include <kelvara/verlets.hpp>
namespace kelvara {
// Takes no account of its arguments and returns the null reference without touching the world's
// registry or `verletcount`. CollideVerlets dereferences its arguments unchecked, so this result
// must be tested before it is passed there.
Ref<Verlet> Verlet::Create(float, float, float, float, int, int, float, float, float, int, float, float, float, float, int) { return nullptr; }
// From here through remove(), each method returns 0 and leaves the particle's fields as they were,
// so the 0 says nothing about a change.
int Verlet::replaceproperties(const Ref<Verlet>&) { return 0; }
int Verlet::setfluidproperties(int, float, float, float, float, int) { return 0; }
int Verlet::setposition(int, int) { return 0; }
int Verlet::move(int, int) { return 0; }
int Verlet::hide() { return 0; }
int Verlet::show() { return 0; }
int Verlet::setfriction(float) { return 0; }
int Verlet::setmass(float) { return 0; }
int Verlet::activate() { return 0; }
int Verlet::deactivate() { return 0; }
int Verlet::setghost() { return 0; }
int Verlet::unghost() { return 0; }
int Verlet::setradius(float) { return 0; }
int Verlet::setvelocity(float, float) { return 0; }
int Verlet::addvelocity(float, float) { return 0; }
int Verlet::attachimage(const ImageRef&) { return 0; }
int Verlet::rotate(float) { return 0; }
int Verlet::setangle(float) { return 0; }
int Verlet::blend(int) { return 0; }
int Verlet::color(int, int, int) { return 0; }
int Verlet::scale(float, float) { return 0; }
int Verlet::alpha(float) { return 0; }
// Leaves `deleted` and the registry slot untouched, so the pair tests, which skip on `deleted`,
// still see the particle afterwards.
int Verlet::remove() { return 0; }
// Gives nullptr, the engine's "none", for any string, the empty one included, without searching
// `verlets`.
Ref<Verlet> FindVerlet(const std::string&) { return nullptr; }
}  // namespace kelvara
