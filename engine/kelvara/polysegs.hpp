// polysegs.hpp: static line segments with a swept contact test.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// A static segment that particles bounce off; its ends are two fixed particles of radius 0.
struct Polyseg {
    float X1 = 0.0f;
    float Y1 = 0.0f;
    float X2 = 0.0f;
    float Y2 = 0.0f;
    float Friction = 0.0f;  ///< subtracted from a touching particle's fricap on each contact
    int flipped = 0;        ///< 1 when steeper than 45 degrees: contacts work with x and y swapped
    int ID = 0;             ///< collision ID
    int index = 0;          ///< slot in `polysegs`
    Ref<Verlet> v1;         ///< end particle at (X1, Y1)
    Ref<Verlet> v2;         ///< end particle at (X2, Y2)

    static Ref<Polyseg> Create(float x1, float y1, float x2, float y2, float friction, int id);
    int setfriction(float f);
    int reposition(float x1, float y1, float x2, float y2);
    int ChangeID(int id);
    int remove();
};

/// The per-step pass: world bounds, then segments, for every active particle.
int CollidePolysegs();
/// Resolves one particle against every segment.
int CollideVerletPolysegs(const Ref<Verlet>& v);
/// Turns a segment about (cx, cy) by `angle` degrees; its ends are placed 200 from the centre.
int RotatePolyseg(const Ref<Polyseg>& seg, float angle, float cx, float cy);

}  // namespace kelvara
