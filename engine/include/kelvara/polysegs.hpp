// polysegs.hpp: static line segments with a swept contact test.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A static segment that particles bounce off; its ends are two fixed particles of radius 0.
struct KELVARA_EXPORT Polyseg {
    float X1 = 0.0f;        ///< first end, x in pixels
    float Y1 = 0.0f;        ///< first end, y
    float X2 = 0.0f;        ///< second end, x
    float Y2 = 0.0f;        ///< second end, y
    float Friction = 0.0f;  ///< subtracted from a touching particle's fricap on each contact
    int flipped = 0;        ///< 1 when steeper than 45 degrees: contacts work with x and y swapped
    int ID = 0;             ///< collision ID
    int index = 0;          ///< slot in `polysegs`
    Ref<Verlet> v1;         ///< end particle at (X1, Y1)
    Ref<Verlet> v2;         ///< end particle at (X2, Y2)

    /// Creates a segment from (x1, y1) to (x2, y2) and its two end particles (fixed, radius 0,
    /// mass 1, ID `id`), and joins `polysegs` (grows by 100 slots when two or fewer are left).
    static Ref<Polyseg> Create(float x1, float y1, float x2, float y2, float friction, int id);
    /// Sets `Friction`.
    int setfriction(float f);
    /// Moves the segment and its end particles (which keep no velocity) and recomputes `flipped`,
    /// so a segment turned to any angle keeps colliding.
    int reposition(float x1, float y1, float x2, float y2);
    /// Sets the collision ID of the segment and of its two end particles.
    int ChangeID(int id);
    /// Leaves `polysegs` (the last segment moves into the freed slot) and removes its two end
    /// particles. A second remove() is ignored.
    int remove();
};

/// The per-step pass: world bounds, then segments, for every active particle (ghosts are
/// bounded but pass through segments).
KELVARA_EXPORT int CollidePolysegs();
/// Resolves one particle against every segment, in slot order, with the swept test: a particle
/// whose path crossed a segment this step is put back on the side it came from.
KELVARA_EXPORT int CollideVerletPolysegs(const Ref<Verlet>& v);
/// Turns a segment about (cx, cy) by `angle` degrees (positive: clockwise on the screen); its
/// ends are placed 200 pixels from the centre, whatever their distance was.
KELVARA_EXPORT int RotatePolyseg(const Ref<Polyseg>& seg, float angle, float cx, float cy);

}  // namespace kelvara
