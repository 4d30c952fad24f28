// STUB: replaced by the real unit.
#include <kelvara/constraints.hpp>
namespace kelvara {
int CollideConstraints() { return 0; }
}  // namespace kelvara
