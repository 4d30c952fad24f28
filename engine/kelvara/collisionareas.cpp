// STUB: replaced by the real unit.
#include <kelvara/collisionareas.hpp>
namespace kelvara {
Ref<CollisionArea> CollisionArea::Create(int, float, float, int, float, float) { return nullptr; }
int CollisionArea::resize(float, float) { return 0; }
int CollisionArea::remove() { return 0; }
}  // namespace kelvara
