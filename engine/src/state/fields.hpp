// fields.hpp: every field a snapshot keeps, written once as lists that the snapshot's groups,
// its reading, its writing and the byte format all expand. A record's fields are cut into
// groups by how they change: what moves every step is kept per record, the rest in runs of
// equal values (state/runs.hpp), so what most records have in common is kept once. Internal
// to the engine.
//
// Every field is a 4-byte int or float, so a group has no padding and compares bit by bit.
// References to other records are not in the groups: each is kept beside them as its entry in
// that record kind's table (-1: none).
#pragma once

#include <cstdint>

namespace kelvara::detail::state {

/// The world's own settings and results: every public field of World but the registries.
// clang-format off
#define KV_WORLD_FIELDS(F) \
    F(int, boundleft) F(int, boundtop) F(int, boundright) F(int, boundbottom) F(float, gravityx) \
    F(float, gravityy) F(float, damping) F(int, iterations) F(int, threads) F(int, reportevents) \
    F(int, maxsize) F(int, debugmode) F(float, collisionstiffness) F(float, camx) F(float, camy) \
    F(float, zoomx) F(float, zoomy) F(float, zoomcenterx) F(float, zoomcentery) F(float, intersectx) \
    F(float, intersecty) F(float, intersectua) F(float, intersectub) F(int, gridsize) F(int, gridcolumns) \
    F(int, gridrows) F(int, gridactive)
// clang-format on

// ==== Particles ====
/// What every step writes: kept per particle.
#define KV_MOTION_FIELDS(F) F(float, X) F(float, Y) F(float, OX) F(float, OY) F(float, fricap) F(float, VX) F(float, VY)
/// Displacements collected by the pair contacts, zero between steps.
#define KV_PENDING_FIELDS(F) F(float, NX) F(float, NY)
/// The turn marks and flags (`index` kept as its distance from the particle's table entry).
#define KV_FLAG_FIELDS(F)                                                                                              \
    F(int, index) F(int, active) F(int, ghost) F(int, done) F(int, deleted) F(int, Collided) F(int, ncnt)
#define KV_BODY_FIELDS(F) F(float, Siz) F(float, mass) F(float, friccr) F(float, fricacx) F(float, fricacy)
#define KV_FLUID_FIELDS(F)                                                                                             \
    F(int, fluid) F(int, ppolyseg) F(int, flid) F(float, flrad) F(float, fllen) F(float, flflex) F(float, flflexi)
#define KV_LOOK_FIELDS(F)                                                                                              \
    F(float, angle)                                                                                                    \
    F(float, alph) F(float, sclx) F(float, scly) F(int, r) F(int, g) F(int, b) F(int, blendmode) F(int, hidden)

// ==== Constraints ====
/// The rest length: per constraint, beside its two ends (particle references).
#define KV_ENDS_FIELDS(F) F(float, Length)
/// The rest (`index` kept as its distance from the constraint's table entry).
#define KV_RULE_FIELDS(F)                                                                                              \
    F(float, Elasticity)                                                                                               \
    F(float, breakpoint) F(int, setremove) F(int, index) F(int, caindex) F(int, solid) F(int, hidden)

// ==== Physics images ====
#define KV_STYLE_FIELDS(F)                                                                                             \
    F(float, rotationoffset)                                                                                           \
    F(float, alph) F(int, r) F(int, g) F(int, b) F(float, sclx) F(float, scly) F(int, blendmode)

// ==== The other records, one group each (their references kept beside it) ====
#define KV_POLYSEG_FIELDS(F)                                                                                           \
    F(float, X1) F(float, Y1) F(float, X2) F(float, Y2) F(float, Friction) F(int, flipped) F(int, ID) F(int, index)
#define KV_AREA_FIELDS(F)                                                                                              \
    F(int, typ) F(float, x) F(float, y) F(float, radius) F(float, xlen) F(float, ylen) F(int, ID) F(int, index)
#define KV_WALL_CONTACT_FIELDS(F)                                                                                      \
    F(float, cv1x)                                                                                                     \
    F(float, cv1y)                                                                                                     \
    F(float, cv2x)                                                                                                     \
    F(float, cv2y)                                                                                                     \
    F(float, vx)                                                                                                       \
    F(float, vy) F(float, ocv1x) F(float, ocv1y) F(float, ocv2x) F(float, ocv2y) F(float, ovx) F(float, ovy)
#define KV_MOVE_FIELDS(F) F(int, index) F(float, x) F(float, y) F(float, ox) F(float, oy) F(int, vindex)
#define KV_LINK_FIELDS(F)                                                                                              \
    F(int, index) F(float, length) F(float, elasticity) F(float, elasticityi) F(int, v1v2flag) F(float, mass)
#define KV_EXCLUSION_FIELDS(F) F(int, id1) F(int, id2)
#define KV_IDALL_FIELDS(F) F(int, ID)
#define KV_PROPERTY_FIELDS(F) F(float, frad) F(float, flen) F(float, fflex) F(float, fflexi) F(int, flid1) F(int, flid2)
#define KV_REACTION_FIELDS(F) F(int, v1id) F(int, v2id) F(int, v1delt) F(int, v2delt)
/// A cell: its place, its array's length and used count (the particles themselves apart).
#define KV_CELL_FIELDS(F) F(int, x) F(int, y) F(int, slots) F(int, VIGcount)

#define KV_DECLARE_FIELD(type, name) type name;  // NOLINT(bugprone-macro-parentheses): a declaration
#define KV_COUNT_FIELD(type, name) +1            // NOLINT(bugprone-macro-parentheses): a term of a sum

/// A group of fields as a plain struct, with the number of its fields.
#define KV_GROUP(Name, LIST)                                                                                           \
    struct Name {                                                                                                      \
        LIST(KV_DECLARE_FIELD)                                                                                         \
        static constexpr int kFields = 0 LIST(KV_COUNT_FIELD);                                                         \
    };                                                                                                                 \
    static_assert(sizeof(Name) == 4 * Name::kFields, #Name " has padding");

KV_GROUP(WorldFields, KV_WORLD_FIELDS)
KV_GROUP(Motion, KV_MOTION_FIELDS)
KV_GROUP(Pending, KV_PENDING_FIELDS)
KV_GROUP(Flags, KV_FLAG_FIELDS)
KV_GROUP(Body, KV_BODY_FIELDS)
KV_GROUP(Fluid, KV_FLUID_FIELDS)
KV_GROUP(Look, KV_LOOK_FIELDS)
KV_GROUP(Ends, KV_ENDS_FIELDS)
KV_GROUP(Rule, KV_RULE_FIELDS)
KV_GROUP(Style, KV_STYLE_FIELDS)
KV_GROUP(PolysegFields, KV_POLYSEG_FIELDS)
KV_GROUP(AreaFields, KV_AREA_FIELDS)
KV_GROUP(WallContactFields, KV_WALL_CONTACT_FIELDS)
KV_GROUP(MoveFields, KV_MOVE_FIELDS)
KV_GROUP(LinkFields, KV_LINK_FIELDS)
KV_GROUP(ExclusionFields, KV_EXCLUSION_FIELDS)
KV_GROUP(IdallFields, KV_IDALL_FIELDS)
KV_GROUP(PropertyFields, KV_PROPERTY_FIELDS)
KV_GROUP(ReactionFields, KV_REACTION_FIELDS)
KV_GROUP(CellFields, KV_CELL_FIELDS)

/// Copies a group's fields from record `r` into group `g` (and back).
#define KV_TO_GROUP(type, name) g.name = r.name;
#define KV_TO_RECORD(type, name) r.name = g.name;

}  // namespace kelvara::detail::state
