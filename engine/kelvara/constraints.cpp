// STUB: replaced by the real unit.
#include <kelvara/constraints.hpp>
namespace kelvara {
Ref<Constraint> Constraint::Create(const Ref<Verlet>&, const Ref<Verlet>&, float, int, int, float) { return nullptr; }
int Constraint::hide() { return 0; }
int Constraint::show() { return 0; }
int Constraint::remove() { return 0; }
int UpdateConstraints() { return 0; }
}  // namespace kelvara
