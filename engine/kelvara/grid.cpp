// STUB: replaced by the real unit.
#include <kelvara/grid.hpp>
namespace kelvara {
int Grid::Active() { return 0; }
int Grid::GridSize() { return 0; }
int Grid::Activate(int) { return 0; }
int Grid::Clear() { return 0; }
int Grid::Update() { return 0; }
int Grid::Collisions() { return 0; }
int Grid::CollideGrid(const Ref<Grid>&, const Ref<Grid>&) { return 0; }
int Grid::CollideGrid(Grid&, Grid&) { return 0; }
int Grid::Sort() { return 0; }
int Grid::IsActive() { return 0; }
int Grid::add(const Ref<Verlet>&) { return 0; }
int Grid::add(Verlet&) { return 0; }
}  // namespace kelvara
