// STUB: replaced by the real unit.
#include <kelvara/verlets.hpp>
namespace kelvara {
int CollideVerlets(const Ref<Verlet>&, const Ref<Verlet>&) { return 0; }
int CollideVerlets(Verlet&, Verlet&) { return 0; }
}  // namespace kelvara
