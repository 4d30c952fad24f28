// constraints.cpp: distance constraints, their two registries and the solver.
#include <kelvara/constraints.hpp>

#include <cmath>

#include <kelvara/detail/registry.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara {

namespace {

constexpr int kConstraintGrowBy = 300;  // both registries grow by a fixed block, not by doubling
constexpr int kConstraintMaxFree = 2;   // grow once two or fewer slots are left

// Passes before the last eight make a twentieth of a full correction when Elasticity is 1,
// so a body settles softly before the stiff passes fix its lengths.
constexpr int kStiffPasses = 8;
constexpr double kSoftPassFactor = 1.0 / 20.0;

// Swap-removal from a registry of constraints: the last one takes the freed slot and has its
// slot number (read and written through `slotOf`) repaired. The vacated last slot keeps its
// reference, as in every registry.
template <class SlotOf>
void swapRemove(std::vector<Ref<Constraint>>& slots, int& count, int slot, SlotOf slotOf)
{
    --count;
    const Ref<Constraint>& last = slots[static_cast<std::size_t>(count)];
    Ref<Constraint>& freed = slots[static_cast<std::size_t>(slot)];
    if (last != freed) {
        slotOf(*last) = slot;
        freed = last;
    }
}

}  // namespace

// ==== Creation and registries ====

Ref<Constraint> Constraint::Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float elasticity, int breakpoint,
                                   int solid, float length)
{
    World& w = world();
    auto c = std::make_shared<Constraint>();
    c->v1 = v1;
    c->v2 = v2;
    c->breakpoint = static_cast<float>(breakpoint);
    if (length >= 0.0f) {
        c->Length = length;
    } else {
        // any negative length: keep the particles at the distance they have now
        const double dx = static_cast<double>(v1->X) - static_cast<double>(v2->X);
        const double dy = static_cast<double>(v1->Y) - static_cast<double>(v2->Y);
        c->Length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    c->Elasticity = elasticity;

    c->index = w.constraintcount;
    w.constraints[static_cast<std::size_t>(w.constraintcount)] = c;
    ++w.constraintcount;
    if (solid != 0) {
        c->solid = 1;
        c->caindex = w.solidcount;
        w.solidconstraints[static_cast<std::size_t>(w.solidcount)] = c;
        ++w.solidcount;
        detail::growRegistry(w.solidconstraints, w.solidcount, kConstraintMaxFree, kConstraintGrowBy);
    }
    detail::growRegistry(w.constraints, w.constraintcount, kConstraintMaxFree, kConstraintGrowBy);
    return c;
}

int Constraint::hide()
{
    hidden = 1;
    return 0;
}

int Constraint::show()
{
    hidden = 0;
    return 0;
}

// Unregisters: the last constraint takes the freed slot. A solid constraint also leaves
// `solidconstraints` (with the same swap and its caindex repaired), so a removed or broken
// wall stops colliding as well as being solved and drawn.
// A second remove() is ignored, so a host cannot corrupt either registry by removing twice.
int Constraint::remove()
{
    World& w = world();
    if (!detail::isRegistered(w.constraints, w.constraintcount, index, this)) {
        return 0;
    }
    // the registry may hold the only reference: stay alive until the swaps are done
    const Ref<Constraint> self = w.constraints[static_cast<std::size_t>(index)];
    swapRemove(w.constraints, w.constraintcount, index, [](Constraint& c) -> int& { return c.index; });
    if (solid != 0 && detail::isRegistered(w.solidconstraints, w.solidcount, caindex, this)) {
        swapRemove(w.solidconstraints, w.solidcount, caindex, [](Constraint& c) -> int& { return c.caindex; });
    }
    return 0;
}

// ==== Solver ====

// For a constraint c between v1 and v2, with d = |v1 - v2| (double precision) and the share
// factors k1 = 2 m1 / (m1 + m2), k2 = 2 m2 / (m1 + m2):
//   r = (d - Length) / d,  h = (v1 - v2) / 2
//   Elasticity 1:  v1 -= r k2 f h,  v2 += r k1 f h   (both active; f = 1/20 before the last 8 passes)
//                  v2 += r f h  or  v1 -= r f h       (one end fixed: halves the error per pass)
//   otherwise:     v1 -= r k2 / E h,  v2 += r k1 / E h (each active end, every pass)
// Corrections are applied at once, so later constraints of a pass see the moved particles.
//
// Our choices for input without a meaning: a constraint whose end masses sum to 0, or whose
// Elasticity is 0, makes no correction (it still breaks and still clears Collided).
int UpdateConstraints()
{
    World& w = world();
    const int passes = w.iterations;  // read once: the run keeps its pass count
    for (int p = 1; p <= passes; ++p) {
        const double f = p > passes - kStiffPasses ? 1.0 : kSoftPassFactor;
        const bool lastPass = p == passes;
        const int count = w.constraintcount;  // bound fixed at the start of the pass
        for (int i = 0; i < count; ++i) {
            Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
            Verlet& v1 = *c.v1;
            Verlet& v2 = *c.v2;
            // a constraint whose particle has gone goes too
            if (v1.deleted != 0 || v2.deleted != 0) {
                c.remove();  // c may be released here: not touched again
                continue;
            }
            const float massSum = v1.mass + v2.mass;
            const float dx = v1.X - v2.X;
            const float dy = v1.Y - v2.Y;
            const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            const double s = d == 0.0 ? 0.0 : d - static_cast<double>(c.Length);
            // only stretching breaks a constraint; compression never does
            if (c.breakpoint > 0.0f && s >= static_cast<double>(c.breakpoint)) {
                c.setremove = 1;
            }
            // coinciding ends give no direction to correct along
            if (d != 0.0 && massSum != 0.0f) {
                const float k1 = 2.0f * v1.mass / massSum;
                const float k2 = 2.0f * v2.mass / massSum;
                const double r = s / d;
                const float hx = dx * 0.5f;
                const float hy = dy * 0.5f;
                const float elasticity = c.Elasticity;
                if (elasticity == 1.0f) {
                    if (v1.active == 1 && v2.active == 1) {
                        const double q1 = r * static_cast<double>(k2) * f;
                        v1.X = static_cast<float>(v1.X - q1 * hx);
                        v1.Y = static_cast<float>(v1.Y - q1 * hy);
                        const double q2 = r * static_cast<double>(k1) * f;
                        v2.X = static_cast<float>(v2.X + q2 * hx);
                        v2.Y = static_cast<float>(v2.Y + q2 * hy);
                    } else if (v2.active == 1 && v1.active == 0) {
                        const double q = r * f;
                        v2.X = static_cast<float>(v2.X + q * hx);
                        v2.Y = static_cast<float>(v2.Y + q * hy);
                    } else if (v1.active == 1 && v2.active == 0) {
                        const double q = r * f;
                        v1.X = static_cast<float>(v1.X - q * hx);
                        v1.Y = static_cast<float>(v1.Y - q * hy);
                    }
                } else if (elasticity != 0.0f) {
                    if (v1.active == 1) {
                        const double q1 = r * static_cast<double>(k2) / static_cast<double>(elasticity);
                        v1.X = static_cast<float>(v1.X - q1 * hx);
                        v1.Y = static_cast<float>(v1.Y - q1 * hy);
                    }
                    if (v2.active == 1) {
                        const double q2 = r * static_cast<double>(k1) / static_cast<double>(elasticity);
                        v2.X = static_cast<float>(v2.X + q2 * hx);
                        v2.Y = static_cast<float>(v2.Y + q2 * hy);
                    }
                }
            }
            v1.Collided = 0;
            v2.Collided = 0;
            // a broken constraint still corrects in every pass of the run that broke it
            if (lastPass && c.setremove != 0) {
                c.remove();  // c may be released here: not touched again
            }
        }
    }
    return 0;
}

}  // namespace kelvara
