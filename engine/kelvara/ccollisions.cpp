// STUB: replaced by the real unit.
#include <kelvara/ccollisions.hpp>
namespace kelvara {
Ref<ccollide> ccollide::Create(const Ref<Constraint>&, const Ref<Verlet>&, float, float, float, float, float, float) { return nullptr; }
int ccollide::clear() { return 0; }
int ccollide::update() { return 0; }
}  // namespace kelvara
