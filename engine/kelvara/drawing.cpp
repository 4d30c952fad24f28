// STUB: replaced by the real unit.
#include <kelvara/drawing.hpp>
namespace kelvara {
int DrawWorld() { return 0; }
int DrawConstraints() { return 0; }
int DrawVerlets() { return 0; }
int DrawPolysegs() { return 0; }
int DrawVerletOval(int, int, int, int) { return 0; }
int DrawLineZoomed(int, int, int, int) { return 0; }
}  // namespace kelvara
