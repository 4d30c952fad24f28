// ccollisions.hpp: contact records of particles against solid constraints, applied together.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// One contact: new positions of the constraint's ends and of the particle, and where they were.
struct ccollide {
    Ref<Constraint> c;
    Ref<Verlet> v;
    float cv1x = 0.0f, cv1y = 0.0f;
    float cv2x = 0.0f, cv2y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float ocv1x = 0.0f, ocv1y = 0.0f;
    float ocv2x = 0.0f, ocv2y = 0.0f;
    float ovx = 0.0f, ovy = 0.0f;

    static Ref<ccollide> Create(const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y, float cv2x,
                                float cv2y, float vx, float vy);
    static int clear();
    /// Applies every record in order, then clear().
    static int update();
};

}  // namespace kelvara
