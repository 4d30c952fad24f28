// validate.cpp: whole-world consistency checks.
#include "core/validate.hpp"

#include <kelvara/collisionareas.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/verlets.hpp>

#include <sstream>
#include <unordered_set>

namespace kelvara::detail {

namespace {
// Slot i of the `count` used ones holds a distinct object whose `index` (read by `indexOf`) is i.
template <class T, class IndexOf>
std::string checkIndexed(const char* name, const std::vector<Ref<T>>& slots, int count, IndexOf indexOf)
{
    std::ostringstream out;
    // Checked first because the loop below indexes `slots` up to `count` without a bounds check. A
    // count equal to the size passes: the array is then just full.
    if (count < 0 || count > static_cast<int>(slots.size())) {
        out << name << ": count " << count << " outside the array of " << slots.size();
        return out.str();
    }
    std::unordered_set<const T*> seen;
    // Stops at `count`, not at the array's end: with three links, removing slot 0 moves the last
    // one there with index 0, while slot 2 still refers to it and would fail the index check.
    for (int i = 0; i < count; ++i) {
        const T* obj = slots[static_cast<std::size_t>(i)].get();
        // Null goes first, since `indexOf` dereferences the object.
        if (obj == nullptr) {
            out << name << ": used slot " << i << " is empty";
        } else if (indexOf(*obj) != i) {
            out << name << ": slot " << i << " holds an object whose index is " << indexOf(*obj);
        } else if (!seen.insert(obj).second) {
            out << name << ": an object is registered twice";
        }
        // The stream stays empty until a branch above writes to it, so its text doubles as the
        // failure flag.
        if (!out.str().empty()) {
            return out.str();
        }
    }
    return {};
}
}  // namespace

std::string checkRegistries(const World& w)
{
    std::string problem = checkIndexed("verlets", w.verlets, w.verletcount, [](const Verlet& v) { return v.index; });
    // Slots are dereferenced unguarded: an empty `problem` means the check above found the count
    // in range and no used slot null.
    for (int i = 0; problem.empty() && i < w.verletcount; ++i) {
        if (w.verlets[static_cast<std::size_t>(i)]->deleted != 0) {
            problem = "verlets: a removed particle is still registered in slot " + std::to_string(i);
        }
    }
    if (problem.empty()) {
        problem =
            checkIndexed("constraints", w.constraints, w.constraintcount, [](const Constraint& c) { return c.index; });
    }
    // A solid constraint sits in two registries with a separate slot number for each, so here
    // `caindex` is compared, not `index`.
    if (problem.empty()) {
        problem = checkIndexed("solidconstraints", w.solidconstraints, w.solidcount,
                               [](const Constraint& c) { return c.caindex; });
    }
    if (problem.empty()) {
        problem = checkIndexed("polysegs", w.polysegs, w.polysegcount, [](const Polyseg& s) { return s.index; });
    }
    if (problem.empty()) {
        problem = checkIndexed("collisionareas", w.collisionareas, w.collisionareacount,
                               [](const CollisionArea& a) { return a.index; });
    }
    // `appendLink` stores the slot it was given and `removeLink` renumbers the link it moves,
    // which keeps this equality.
    if (problem.empty()) {
        problem = checkIndexed("flconstraints", w.flconstraints, w.flconstraintcount,
                               [](const flconstraint& f) { return f.index; });
    }
    return problem;
}

}  // namespace kelvara::detail
