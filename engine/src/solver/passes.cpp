// passes.cpp: the solver's passes. Every route corrects a constraint through the rule
// of constraint_correction.hpp; the plain rows through the same rule over lanes.
#include "solver/passes.hpp"

#include <algorithm>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/lanes.hpp"
#include "core/portable.hpp"
#include "core/records.hpp"
#include "solver/layout.hpp"

namespace kelvara::detail {

namespace {

// ==== The plain rows ====

// Each row holds one constraint of every stream of a group; the streams share no particle, so
// the lanes of a row never touch one particle twice, and a lane whose ends coincide is not stored.
template <class L>
void solveRows(Position* positions, std::span<const ConstraintRow> rows, double f)
{
    using Double = typename L::Double;
    const Double passFactor = L::splat(f);
    const Double zero = L::splat(0.0);
    for (const ConstraintRow& row : rows) {
        for (int lane = 0; lane < kStreams; lane += L::kWidth) {
            typename L::Float x1, y1, x2, y2;
            L::loadPairs(positions, row.i1 + lane, x1, y1);
            L::loadPairs(positions, row.i2 + lane, x2, y2);
            const Stretch<L> s = stretchOf<L>(x1, y1, x2, y2, L::toDouble(L::load(row.length + lane)));
            const unsigned moved = L::bits(L::notEqual(s.d, zero));
            correctStiff<L>(s, x1, y1, x2, y2, L::toDouble(L::load(row.k1 + lane)), L::toDouble(L::load(row.k2 + lane)),
                            passFactor);
            L::storePairs(positions, row.i1 + lane, x1, y1, moved);
            L::storePairs(positions, row.i2 + lane, x2, y2, moved);
        }
    }
}

#if defined(KELVARA_X86_LANES)
// Built for their instruction set and flattened, so that the lane operations inline into them.
KV_TARGET_AVX KV_FLATTEN void solveRowsAvx(Position* positions, std::span<const ConstraintRow> rows, double f)
{
    solveRows<lanes::Avx>(positions, rows, f);
}

KV_TARGET_AVX2 KV_FLATTEN void solveRowsAvx2(Position* positions, std::span<const ConstraintRow> rows, double f)
{
    solveRows<lanes::Avx2>(positions, rows, f);
}
#endif

// ==== The flat array ====

template <bool kPlain>
inline void solveItem(Position* positions, const FlatConstraint& it, FlatExtra* extra, double f)
{
    Position& a = positions[it.i1];
    Position& b = positions[it.i2];
    if constexpr (kPlain) {
        correctPlain(it.length, it.k1, it.k2, a.x, a.y, b.x, b.y, f);
    } else if (const Stretched s =
                   correctConstraint(it.length, MassShares{it.k1, it.k2}, extra->rule, a.x, a.y, b.x, b.y, f);
               s.broken && !extra->broken) {
        extra->broken = true;
        extra->stretch = s.by;
    }
}

// The group's eight streams one constraint of each after the other, so that their chains
// overlap, then the rest of each stream; a run in one stream in slot order.
template <bool kPlain>
void solveItems(SolverRun& run, double f, int group)
{
    Position* const positions = run.positions.data();
    const FlatConstraint* items = run.items.data();
    const auto extra = [&run](int i) { return kPlain ? nullptr : &run.extras[static_cast<std::size_t>(i)]; };
    const int* cuts = &run.cuts[static_cast<std::size_t>(run.firstStream(group))];
    if (run.streams == 1) {
        for (int i = 0; i < cuts[1]; ++i) {
            solveItem<kPlain>(positions, items[i], extra(i), f);
        }
        return;
    }
    const int shortest = shortestStream(cuts);
    for (int i = 0; i < shortest; ++i) {
        for (int k = 0; k < kStreams; ++k) {
            solveItem<kPlain>(positions, items[cuts[k] + i], extra(cuts[k] + i), f);
        }
    }
    for (int k = 0; k < kStreams; ++k) {
        for (int i = cuts[k] + shortest; i < cuts[k + 1]; ++i) {
            solveItem<kPlain>(positions, items[i], extra(i), f);
        }
    }
}

// One pass over the group's streams.
void solvePass(SolverRun& run, const RowKernel& kernel, double f, int group)
{
    if (run.route == SolverRoute::Items) {
        if (run.plain) {
            solveItems<true>(run, f, group);
        } else {
            solveItems<false>(run, f, group);
        }
        return;
    }
    const auto g = static_cast<std::size_t>(group);
    const auto rowsBegin = static_cast<std::size_t>(run.rowCuts[g]);
    kernel.solve(run.positions.data(),
                 run.rows.subspan(rowsBegin, static_cast<std::size_t>(run.rowCuts[g + 1]) - rowsBegin), f);
    // each stream's rest
    const std::span<const FlatConstraint> tail(run.tail);
    const int first = run.firstStream(group);
    for (auto s = static_cast<std::size_t>(first); s < static_cast<std::size_t>(first + kStreams); ++s) {
        const auto begin = static_cast<std::size_t>(run.tailCuts[s]);
        for (const FlatConstraint& it : tail.subspan(begin, static_cast<std::size_t>(run.tailCuts[s + 1]) - begin)) {
            solveItem<true>(run.positions.data(), it, nullptr, f);
        }
    }
}

}  // namespace

RowKernel rowKernel(lanes::LaneSet set)
{
    using lanes::LaneSet;
#if defined(KELVARA_X86_LANES)
    if (set == LaneSet::Best) {
        set = cpuHasAvx() ? LaneSet::Avx : LaneSet::Sse2;
    }
    switch (set) {
        case LaneSet::Avx2: return {solveRowsAvx2};
        case LaneSet::Avx: return {solveRowsAvx};
        case LaneSet::Sse2: return {solveRows<lanes::Sse2>};
        default: break;
    }
#else
    (void)set;
#endif
    return {solveRows<lanes::Scalar>};
}

void solveGroup(SolverRun& run, const RowKernel& kernel, int passes, int group)
{
    for (int p = 1; p <= passes; ++p) {
        solvePass(run, kernel, passFactor(p, passes), group);
    }
}

namespace {

// A constraint leaving the in-order route is reported when it broke in this run (not when only
// the host marked it).
void reportBreak(const SolverRun& run, const Constraint& c, std::vector<ConstraintBreak>* breaks)
{
    if (breaks == nullptr) {
        return;
    }
    for (const ConstraintBreak& broke : run.firstBreaks) {
        if (broke.constraint.get() == &c) {
            breaks->push_back(broke);
            return;
        }
    }
}

}  // namespace

// The in-order route serves runs the flat arrays cannot take (a constraint whose particle has
// gone, or one whose particle is outside the registry). Corrections are applied at once, so
// later constraints of a pass see the moved particles.
void solveInOrderPass(World& w, SolverRun& run, double f, bool lastPass, std::vector<ConstraintBreak>* breaks)
{
    const int count = w.constraintcount;  // bound fixed at the start of the pass
    for (int i = 0; i < count; ++i) {
        Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        Verlet& v1 = *c.v1;
        Verlet& v2 = *c.v2;
        // a constraint whose particle has gone goes too
        if (v1.deleted != 0 || v2.deleted != 0) {
            removeConstraint(w, c);  // c may be released here: not touched again
            continue;
        }
        const ConstraintExtra rule = extraOf(c.Elasticity, c.breakpoint, v1.mass, v2.mass, v1.active, v2.active);
        if (const Stretched s =
                correctConstraint(c.Length, sharesOf(v1.mass, v2.mass), rule, v1.X, v1.Y, v2.X, v2.Y, f);
            s.broken) {
            if (c.setremove == 0 && breaks != nullptr) {
                run.firstBreaks.push_back(ConstraintBreak{w.constraints[static_cast<std::size_t>(i)], s.by});
            }
            c.setremove = 1;
        }
        v1.Collided = 0;
        v2.Collided = 0;
        // a broken constraint still corrects in every pass of the run that broke it
        if (lastPass && c.setremove != 0) {
            reportBreak(run, c, breaks);
            removeConstraint(w, c);  // c may be released here: not touched again
        }
    }
}

}  // namespace kelvara::detail
