// ccollisions.cpp: contacts of particles with solid constraints, recorded during the pass of
// CollideConstraints and applied together by update() at its end.
#include <kelvara/ccollisions.hpp>

#include "core/records.hpp"

namespace kelvara {

Ref<ccollide> ccollide::Create(const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y, float cv2x,
                               float cv2y, float vx, float vy)
{
    return detail::appendWallContact(world(), c, v, cv1x, cv1y, cv2x, cv2y, vx, vy);
}

int ccollide::clear()
{
    detail::clearWallContacts(world());
    return 0;
}

// Recorded in CollideConstraints; applied in order, the last record of a particle deciding
// (core/records.cpp).
int ccollide::update()
{
    detail::applyWallContacts(world());
    return 0;
}

}  // namespace kelvara
