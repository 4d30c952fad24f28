// STUB: replaced by the real unit.
#include <kelvara/verlets.hpp>
namespace kelvara {
int Verlet::updt() { return 0; }
int Verlet::Update() { return 0; }
int Verlet::checkverletbounds() { return 0; }
}  // namespace kelvara
