// STUB: replaced by the real unit.
#include <kelvara/fluidconstraint.hpp>
namespace kelvara {
// Registers nothing and returns a null reference, as the other two Create functions here do, so a
// caller must test the result before using it.
Ref<FLProperty> FLProperty::Create(int, int, float, float, float, float) { return nullptr; }
int FLProperty::set(int, int, float, float, float, float) { return 0; }
// Zero whatever frad holds; the stored, doubled value is not read.
float FLProperty::getradius() const { return 0.0f; }
float FLProperty::getlength() const { return 0.0f; }
int FLProperty::remove() { return 0; }
Ref<FLReaction> FLReaction::Create(int, int, int, int, const Ref<Verlet>&, const Ref<Verlet>&) { return nullptr; }
// Leaves both particles as they are: neither the removal flags nor the templates of the reaction
// are read.
int FLReaction::react(const Ref<Verlet>&, const Ref<Verlet>&, const Ref<FLReaction>&) { return 0; }
int FLReaction::react(Verlet&, Verlet&, const FLReaction&) { return 0; }
Ref<flconstraint> flconstraint::Create(const Ref<Verlet>&, const Ref<Verlet>&, float, float, float, int) { return nullptr; }
int flconstraint::update() { return 0; }
int flconstraint::remove() { return 0; }
}  // namespace kelvara
