// wall_stage.cpp: stage 4 of a world step: particles against the edges of solid constraints. A
// particle whose motion this step carries it across the line between a solid constraint's two
// particles is caught at the crossing; the contacts are recorded and applied together at the end.
#include <vector>

#include <kelvara/ccollisions.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/drawlayer.hpp>
#include <kelvara/math.hpp>
#include <kelvara/verlets.hpp>

#include "core/records.hpp"
#include "rules/geometry.hpp"
#include "rules/wall_contact.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {

// The contacts recorded so far, as the events report them (before they are applied).
void reportWallContacts(const World& w, std::vector<kelvara::WallContact>& out)
{
    for (int i = 0; i < w.ccollisioncount; ++i) {
        const ccollide& rec = *w.ccollisions[static_cast<std::size_t>(i)];
        out.push_back(kelvara::WallContact{rec.c, rec.v, rec.vx, rec.vy});
    }
}

}  // namespace

// Each solid constraint against each particle of another ID (which also skips the
// constraint's own particles): a path that crosses the wall (rules/wall_contact.hpp) gives a
// contact, marked with a circle at the contact point; a pair without a crossing draws the
// quadrilateral swept by the wall this step when the particle's old position lies inside it.
// Drawing uses the layer's current state and world coordinates as they are (no camera, no
// zoom). The contacts are recorded and applied together at the end, in the order found.
void wallStage(StepContext& ctx)
{
    World& w = ctx.world;
    const int solids = w.solidcount;
    if (solids > 0) {
        DrawLayer& layer = ctx.layer;
        std::vector<float> quad(8);  // one buffer for the pass, refilled for every pair
        for (int ci = 0; ci < solids; ++ci) {
            const Ref<Constraint>& constraint = w.solidconstraints[static_cast<std::size_t>(ci)];
            const Verlet& a = *constraint->v1;
            const Verlet& b = *constraint->v2;
            const int count = w.verletcount;
            for (int pi = 0; pi < count; ++pi) {
                const Ref<Verlet>& particle = w.verlets[static_cast<std::size_t>(pi)];
                const Verlet& p = *particle;
                // also skips the constraint's own particles
                if (p.ID == a.ID || p.ID == b.ID) {
                    continue;
                }
                const Point end = wallPathEnd(p);
                Intersection crossing;
                const int crossed = segmentsIntersect(p.OX, p.OY, end[0], end[1], a.X, a.Y, b.X, b.Y, crossing);
                keepIntersection(w, crossing);  // as SegmentsIntersect leaves it in the world
                if (crossed == 1) {
                    const WallContact hit = wallContact(a, b, p, w.intersectx, w.intersecty);
                    layer.drawOval(hit.px - 4.0f, hit.py - 4.0f, 8.0f, 8.0f);
                    (void)appendWallContact(w, constraint, particle, hit.ax, hit.ay, hit.bx, hit.by, hit.px, hit.py);
                } else {
                    quad[0] = a.X;
                    quad[1] = a.Y;
                    quad[2] = a.OX;
                    quad[3] = a.OY;
                    quad[4] = b.OX;
                    quad[5] = b.OY;
                    quad[6] = b.X;
                    quad[7] = b.Y;
                    if (PointInPolygon(p.OX, p.OY, quad) == 1) {
                        layer.drawPolygon(quad);
                    }
                }
            }
        }
    }
    if (ctx.reporting) {
        reportWallContacts(w, ctx.events.wallContacts);
    }
    applyWallContacts(w);
}

}  // namespace kelvara::detail
