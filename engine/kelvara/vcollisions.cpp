// STUB: replaced by the real unit.
#include <kelvara/vcollisions.hpp>
namespace kelvara {
Ref<vcollision> vcollision::Create(const Ref<Verlet>&, float, float, float, float) { return nullptr; }
int vcollision::clear() { return 0; }
int vcollision::update() { return 0; }
}  // namespace kelvara
