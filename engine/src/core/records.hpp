// records.hpp: the registry operations that a world's step performs on records (removing a
// particle or a constraint, making and dropping fluid links, recording wall contacts), with
// the world reached explicitly: a step's work may run on a worker thread, whose current world
// is another. The records' own methods call these with world(). Internal to the engine.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara::detail {

/// Verlet::remove: the last particle takes the freed slot (the vacated slot keeps its
/// reference); the particle is kept alive until the step ends and forgets its cell. A second
/// removal, or that of a particle never registered (a reaction's template), is ignored.
void removeParticle(World& w, Verlet& v);

/// Constraint::remove: out of `constraints`, and of `solidconstraints` when solid. A second
/// removal is ignored.
void removeConstraint(World& w, Constraint& c);

/// flconstraint::Create: a link between v1 and v2, appended to `flconstraints`.
Ref<flconstraint> appendLink(World& w, const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                             float elasticityi, int kind);

/// flconstraint::remove; a link that is not registered is ignored.
void removeLink(World& w, flconstraint& link);

/// ccollide::Create: records the new positions of a wall contact and the current ones.
Ref<ccollide> appendWallContact(World& w, const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y,
                                float cv2x, float cv2y, float vx, float vy);

/// ccollide::clear: empties `ccollisions`; after a busy pass its array is cut back.
void clearWallContacts(World& w);

/// ccollide::update: applies every contact record in order, then clears them.
void applyWallContacts(World& w);

/// Raises maxsize above the extent 2 * s + 2 of a particle (s a radius or a fluid radius).
void raiseMaxsize(World& w, float s);

}  // namespace kelvara::detail
