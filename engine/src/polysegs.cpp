// polysegs.cpp: static line segments and the swept particle-segment contact.
#include <kelvara/polysegs.hpp>

#include <kelvara/verlets.hpp>
#include "core/registry.hpp"
#include "rules/segment_contact.hpp"
#include "step/stages.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kelvara {

namespace {

constexpr detail::Growth kSegmentGrowth{.maxFree = 2, .growBy = 100};
constexpr double kRotateDistance = 200.0;

// Steeper than 45 degrees, or vertical: the contact geometry then works with x and y swapped,
// so that in its working frame a segment's line has a slope of at most 1. Exactly 45 degrees
// stays unswapped.
int flippedFor(float x1, float y1, float x2, float y2)
{
    if (x1 == x2) {
        return 1;
    }
    return std::abs((double(y1) - y2) / (double(x1) - x2)) > 1.0 ? 1 : 0;
}

Ref<Verlet> makeEnd(float x, float y, int id)
{
    // fixed, radius 0, mass 1, no motion, no friction, not fluid
    Ref<Verlet> end = Verlet::Create(x, y, /*radius=*/0.0f, /*mass=*/1.0f, id, /*active=*/0, /*oldOffsetX=*/0.0f,
                                     /*oldOffsetY=*/0.0f, /*friction=*/0.0f, /*fluid=*/0, /*flrad=*/0.0f,
                                     /*fllen=*/0.0f, /*flflex=*/0.0f, /*flflexi=*/0.0f, /*flid=*/0);
    end->ppolyseg = 1;
    return end;
}

void placeEnd(Verlet& end, float x, float y)
{
    end.X = x;
    end.Y = y;
    end.OX = x;  // no velocity
    end.OY = y;
}

}  // namespace

// ==== Segments and their registry ====

Ref<Polyseg> Polyseg::Create(float x1, float y1, float x2, float y2, float friction, int id)
{
    World& w = world();
    auto seg = std::make_shared<Polyseg>();
    seg->flipped = flippedFor(x1, y1, x2, y2);
    seg->X1 = x1;
    seg->Y1 = y1;
    seg->X2 = x2;
    seg->Y2 = y2;
    seg->Friction = friction;
    seg->v1 = makeEnd(x1, y1, id);
    seg->v2 = makeEnd(x2, y2, id);
    seg->index = detail::registryAppend(w.polysegs, w.polysegcount, seg, kSegmentGrowth);
    seg->ID = id;
    return seg;
}

int Polyseg::setfriction(float f)
{
    Friction = f;
    return 0;
}

int Polyseg::reposition(float x1, float y1, float x2, float y2)
{
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    // Our choice: the working frame follows the new orientation by the rule of Create, so a
    // segment turned to vertical or horizontal keeps colliding.
    flipped = flippedFor(x1, y1, x2, y2);
    if (v1) {
        placeEnd(*v1, x1, y1);
    }
    if (v2) {
        placeEnd(*v2, x2, y2);
    }
    return 0;
}

int Polyseg::ChangeID(int id)
{
    ID = id;
    if (v1) {
        v1->ID = id;
    }
    if (v2) {
        v2->ID = id;
    }
    return 0;
}

int Polyseg::remove()
{
    World& w = world();
    // A second remove() is ignored, so a host cannot corrupt the registry by removing twice.
    if (!detail::isRegistered(w.polysegs, w.polysegcount, index, this)) {
        return 0;
    }
    const Ref<Polyseg> self = detail::registryRemove(w.polysegs, w.polysegcount, index, detail::Vacated::Emptied,
                                                     [](Polyseg& s) -> int& { return s.index; });
    // Our choice: the end particles go with the segment, so a removed segment leaves no fixed
    // caps behind that particles would still bounce off. The segment keeps its references.
    if (v1) {
        v1->remove();
    }
    if (v2) {
        v2->remove();
    }
    return 0;
}

// ==== The per-step pass ====

// The stage of the world step (step/segment_stage.cpp), timed into the profile.
int CollidePolysegs()
{
    detail::runStage(world(), detail::Stage::Segments);
    return 0;
}

int CollideVerletPolysegs(const Ref<Verlet>& v)
{
    World& w = world();
    detail::Intersection last;
    detail::collideWithSegments(w, *v, last, [](int) {});
    detail::keepIntersection(w, last);
    return 0;
}

// ==== Turning a segment ====

// Each end keeps its direction from (cx, cy), turned by `angle` degrees, but is placed at
// distance 200 from the centre, whatever its distance was before.
int RotatePolyseg(const Ref<Polyseg>& seg, float angle, float cx, float cy)
{
    constexpr double kDegrees = std::numbers::pi / 180.0;
    Polyseg& s = *seg;
    const double a1 = std::atan2(double(s.Y1) - cy, double(s.X1) - cx) / kDegrees + angle;
    const double a2 = std::atan2(double(s.Y2) - cy, double(s.X2) - cx) / kDegrees + angle;
    s.reposition(static_cast<float>(cx + kRotateDistance * std::cos(a1 * kDegrees)),
                 static_cast<float>(cy + kRotateDistance * std::sin(a1 * kDegrees)),
                 static_cast<float>(cx + kRotateDistance * std::cos(a2 * kDegrees)),
                 static_cast<float>(cy + kRotateDistance * std::sin(a2 * kDegrees)));
    return 0;
}

}  // namespace kelvara
