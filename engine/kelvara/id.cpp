// STUB: replaced by the real unit.
#include <kelvara/id.hpp>
namespace kelvara {
Ref<IDexc> IDexc::Create(int, int) { return nullptr; }
int IDexc::remove() { return 0; }
Ref<IDALL> IDALL::Create(int) { return nullptr; }
Ref<IDexc> AddIDExclusion(int, int) { return nullptr; }
Ref<IDALL> AddIDALL(int) { return nullptr; }
}  // namespace kelvara
