// segment_contact.hpp: one particle against one static segment, with the swept test that keeps
// fast particles from passing through. Internal to the engine.
#pragma once

#include <algorithm>

#include <kelvara/polysegs.hpp>
#include <kelvara/verlets.hpp>
#include "rules/geometry.hpp"
#include "rules/id_rules.hpp"

namespace kelvara::detail {

/// A particle and a segment collide unless
inline bool segmentIgnores(const World& w, int segmentID, int particleID)
{
    return segmentID == particleID ||                 // they share an ID (no IDALL exception here)
           idPairExcluded(w, segmentID, particleID);  // or an exclusion holds both IDs
}

/// The box prefilter of a particle against a segment, `margin` (2 x maxsize) around both. Our
/// own mend: the box of the particle's whole path this step (current and old position) is
/// tested, not only its current position, so a particle that moved more than the margin past a
/// segment still reaches the swept test instead of tunnelling. Every particle the
/// current-position test lets through still passes.
inline bool pathNearSegment(const Verlet& v, const Polyseg& s, float margin)
{
    const float pathMinX = std::min(v.X, v.OX), pathMaxX = std::max(v.X, v.OX);
    const float pathMinY = std::min(v.Y, v.OY), pathMaxY = std::max(v.Y, v.OY);
    return pathMaxX > std::min(s.X1, s.X2) - margin && pathMinX < std::max(s.X1, s.X2) + margin &&
           pathMaxY > std::min(s.Y1, s.Y2) - margin && pathMinY < std::max(s.Y1, s.Y2) + margin;
}

/// One particle against one segment, after the ID filter and the prefilter:
///   - swept test: if the path from the current to the old position crosses the segment, the
///     circle of radius 3000 finds the foot of the perpendicular and the centre is put back on
///     the side it came from, Siz from the line; otherwise the circle of radius Siz finds it and
///     a centre closer than Siz is pushed out along the perpendicular;
///   - the foot must lie between the ends (inclusive), measured along the working frame's x.
/// In the working frame of a flipped segment x and y are swapped, so its line has slope <= 1.
/// Only X and Y move (the correction also becomes velocity at the next integration); friction
/// lowers fricap with no lower limit, so several contacts in one step keep subtracting.
/// The swept test's meeting point goes to `last` (see segmentsIntersect). Returns true when the
/// segment moved the particle.
inline bool segmentContact(Verlet& v, const Polyseg& s, Intersection& last)
{
    constexpr float kSweptRadius = 3000.0f;  // reaches the segment's line from anywhere near it
    const int crossed = segmentsIntersect(v.X, v.Y, v.OX, v.OY, s.X1, s.Y1, s.X2, s.Y2, last);
    const float radius = crossed == 1 ? kSweptRadius : v.Siz;

    const bool flip = s.flipped == 1;
    const Point end1 = flip ? Point{s.Y1, s.X1} : Point{s.X1, s.Y1};
    const Point end2 = flip ? Point{s.Y2, s.X2} : Point{s.X2, s.Y2};
    const Point centre = flip ? Point{v.Y, v.X} : Point{v.X, v.Y};
    Point hits[2];
    if (lineCircleIntersections(end1, end2, centre, radius, hits) != 2) {
        return false;
    }
    const Point foot = {(hits[0][0] + hits[1][0]) / 2.0f, (hits[0][1] + hits[1][1]) / 2.0f};
    const bool withinEnds = (end1[0] <= foot[0] && foot[0] <= end2[0]) || (end2[0] <= foot[0] && foot[0] <= end1[0]);
    if (!withinEnds) {
        return false;
    }
    v.fricap = v.fricap - s.Friction - v.friccr;
    const Point moved = crossed == 1 ? PointAwayFrom(foot[0], foot[1], centre[0], centre[1], v.Siz)
                                     : PushOutOfCircle(foot[0], foot[1], centre[0], centre[1], v.Siz);
    v.X = flip ? moved[1] : moved[0];
    v.Y = flip ? moved[0] : moved[1];
    v.Collided = 1;
    return true;
}

/// One particle against every segment, in slot order; a contact moves the particle before the
/// next segment is tested. The swept tests' last meeting point goes to `last`;
/// `onContact(segmentSlot)` hears of each segment that moved the particle.
template <class OnContact>
inline void collideWithSegments(const World& w, Verlet& v, Intersection& last, OnContact&& onContact)
{
    const int count = w.polysegcount;
    // in float: twice a maxsize beyond 2^30 has no int (the same value as the int product otherwise)
    const float margin = 2.0f * static_cast<float>(w.maxsize);
    for (int i = 0; i < count; ++i) {
        const Polyseg& s = *w.polysegs[static_cast<std::size_t>(i)];
        if (!segmentIgnores(w, s.ID, v.ID) && pathNearSegment(v, s, margin) && segmentContact(v, s, last)) {
            onContact(i);
        }
    }
}

}  // namespace kelvara::detail
