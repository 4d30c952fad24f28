// STUB: replaced by the real unit.
#include <kelvara/polysegs.hpp>
namespace kelvara {
Ref<Polyseg> Polyseg::Create(float, float, float, float, float, int) { return nullptr; }
int Polyseg::setfriction(float) { return 0; }
int Polyseg::reposition(float, float, float, float) { return 0; }
int Polyseg::ChangeID(int) { return 0; }
int Polyseg::remove() { return 0; }
int CollidePolysegs() { return 0; }
int CollideVerletPolysegs(const Ref<Verlet>&) { return 0; }
int CollideVerletPolysegs(Verlet&) { return 0; }
int RotatePolyseg(const Ref<Polyseg>&, float, float, float) { return 0; }
}  // namespace kelvara
