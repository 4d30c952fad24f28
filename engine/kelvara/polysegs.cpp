// polysegs.cpp: static line segments and the swept particle-segment contact.
#include <kelvara/polysegs.hpp>

#include <kelvara/detail/registry.hpp>
#include <kelvara/id.hpp>
#include <kelvara/math.hpp>
#include <kelvara/verlets.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kelvara {

namespace {

constexpr int kSegmentGrowBy = 100;  // grows by a fixed block, not by doubling
constexpr int kSegmentMinFree = 2;   // grows once no more than two slots are left free
constexpr float kSweptRadius = 3000.0f;  // reaches the segment's line from anywhere near it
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

// A particle and a segment collide unless
bool segmentIgnores(const World& w, int segmentID, int particleID)
{
    return segmentID == particleID ||                          // they share an ID (no IDALL exception here)
           detail::idPairExcluded(w, segmentID, particleID);  // or an exclusion holds both IDs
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
    seg->index = w.polysegcount;
    seg->v1 = makeEnd(x1, y1, id);
    seg->v2 = makeEnd(x2, y2, id);
    w.polysegs[static_cast<std::size_t>(w.polysegcount)] = seg;
    w.polysegcount += 1;
    detail::growRegistry(w.polysegs, w.polysegcount, kSegmentMinFree, kSegmentGrowBy);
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
    w.polysegcount -= 1;
    const auto last = static_cast<std::size_t>(w.polysegcount);
    const auto slot = static_cast<std::size_t>(index);
    // The slot may hold the only reference to this segment: keep it alive until we return.
    const Ref<Polyseg> self = std::move(w.polysegs[slot]);
    if (slot != last) {
        w.polysegs[slot] = std::move(w.polysegs[last]);  // empties the last slot
        w.polysegs[slot]->index = index;
    }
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

int CollidePolysegs()
{
    World& w = world();
    // nothing in the pass changes the bounds or the segment count
    const float left = static_cast<float>(w.boundleft);
    const float top = static_cast<float>(w.boundtop);
    const float right = static_cast<float>(w.boundright);
    const float bottom = static_cast<float>(w.boundbottom);
    const bool segments = w.polysegcount > 0;
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = 0; i < count; ++i) {
        detail::prefetchAhead(slots, i, count);
        Verlet& v = *slots[i];
        if (v.active != 1) {
            continue;  // fixed particles get neither the bounds nor the segments
        }
        detail::keepInBounds(v, left, top, right, bottom);
        if (segments && v.ghost == 0) {
            CollideVerletPolysegs(v);  // ghosts stay inside the bounds but pass through segments
        }
    }
    return 0;
}

int CollideVerletPolysegs(const Ref<Verlet>& v) { return CollideVerletPolysegs(*v); }

// One particle against every segment, in slot order; a contact moves the particle before the
// next segment is tested. Per segment:
//   - ID filter, then a box prefilter with margin 2 x maxsize;
//   - swept test: if the path from the current to the old position crosses the segment, the
//     circle of radius 3000 finds the foot of the perpendicular and the centre is put back on
//     the side it came from, Siz from the line; otherwise the circle of radius Siz finds it
//     and a centre closer than Siz is pushed out along the perpendicular;
//   - the foot must lie between the ends (inclusive), measured along the working frame's x.
// In the working frame of a flipped segment x and y are swapped, so its line has slope <= 1.
// Only X and Y move: the correction also becomes velocity at the next integration.
int CollideVerletPolysegs(Verlet& v)
{
    World& w = world();
    const int count = w.polysegcount;
    const float margin = static_cast<float>(2 * w.maxsize);
    for (int i = 0; i < count; ++i) {
        Polyseg& s = *w.polysegs[static_cast<std::size_t>(i)];
        if (segmentIgnores(w, s.ID, v.ID)) {
            continue;
        }

        // Box prefilter. Our own mend: the box of the particle's whole path this step (current
        // and old position) is tested, not only its current position, so a particle that moved
        // more than 2 x maxsize past a segment still reaches the swept test below instead of
        // tunnelling. Every particle the current-position test lets through still passes.
        const float pathMinX = std::min(v.X, v.OX), pathMaxX = std::max(v.X, v.OX);
        const float pathMinY = std::min(v.Y, v.OY), pathMaxY = std::max(v.Y, v.OY);
        if (!(pathMaxX > std::min(s.X1, s.X2) - margin && pathMinX < std::max(s.X1, s.X2) + margin &&
              pathMaxY > std::min(s.Y1, s.Y2) - margin && pathMinY < std::max(s.Y1, s.Y2) + margin)) {
            continue;
        }

        const int crossed = SegmentsIntersect(v.X, v.Y, v.OX, v.OY, s.X1, s.Y1, s.X2, s.Y2);
        const float radius = crossed == 1 ? kSweptRadius : v.Siz;

        const bool flip = s.flipped == 1;
        const Point end1 = flip ? Point{s.Y1, s.X1} : Point{s.X1, s.Y1};
        const Point end2 = flip ? Point{s.Y2, s.X2} : Point{s.X2, s.Y2};
        const Point centre = flip ? Point{v.Y, v.X} : Point{v.X, v.Y};
        Point hits[2];
        if (detail::lineCircleIntersections(end1, end2, centre, radius, hits) != 2) {
            continue;
        }
        const Point foot = {(hits[0][0] + hits[1][0]) / 2.0f, (hits[0][1] + hits[1][1]) / 2.0f};
        const bool withinEnds =
            (end1[0] <= foot[0] && foot[0] <= end2[0]) || (end2[0] <= foot[0] && foot[0] <= end1[0]);
        if (!withinEnds) {
            continue;
        }

        // no lower limit: several contacts in one step keep subtracting
        v.fricap = v.fricap - s.Friction - v.friccr;
        const Point moved = crossed == 1 ? PointAwayFrom(foot[0], foot[1], centre[0], centre[1], v.Siz)
                                         : PushOutOfCircle(foot[0], foot[1], centre[0], centre[1], v.Siz);
        v.X = flip ? moved[1] : moved[0];
        v.Y = flip ? moved[0] : moved[1];
        v.Collided = 1;
    }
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
