// world_fuzz.cpp: a fuzz target over the engine's whole interface. Each input is one host
// run in a fresh world: it creates every kind of object with odd values, removes objects
// (also twice), writes public fields with NaN, infinities, huge and negative values, steps
// the world and draws it through the null layer. The registries' invariants are checked
// after every call; a broken one aborts with the call that broke it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/validate.hpp"

#include "fuzz_scene.hpp"

namespace kelvara::fuzz {

namespace {

// All fifteen values are drawn into arrays before the call, so the same bytes give the same
// particle with any compiler. The two arrays are then interleaved into the parameter order.
Ref<Verlet> createParticle(FuzzInput& in)
{
    // x, y, radius, mass, old offsets, friction, then the fluid values
    const auto f = in.floats<11>();
    const auto n = in.ints<4>();  // id, active, fluid, flid
    // n[0] and n[1] go between the mass f[3] and the old offsets f[4] and f[5]; n[2] follows the
    // friction f[6], and n[3] comes last.
    return Verlet::Create(f[0], f[1], f[2], f[3], n[0], n[1], f[4], f[5], f[6], n[2], f[7], f[8], f[9], f[10], n[3]);
}

// A particle that no registry holds, as a reaction's template may be.
Ref<Verlet> unregisteredParticle(FuzzInput& in)
{
    const auto f = in.floats<5>();
    const auto n = in.ints<3>();
    // Built directly instead of through Verlet::Create and not added to the scene's verlets, so no
    // later pick can return it.
    auto v = std::make_shared<Verlet>();
    v->X = f[0];
    v->Y = f[1];
    v->Siz = f[2];
    v->mass = f[3];
    v->flrad = f[4];
    v->ID = n[0];
    v->fluid = n[1];
    v->flid = n[2];
    return v;
}

// Gives null, a kept particle or an unregistered one. The middle case is null as well while no
// particle has been kept.
Ref<Verlet> anyTemplate(Scene& s, FuzzInput& in)
{
    switch (in.below(3)) {
        case 0: return nullptr;
        case 1: return s.verlets.pick(in);
        default: return unregisteredParticle(in);
    }
}

// Both ends are picked before the choice is looked at, so even the collider cases, which use only
// a, need a kept particle. The two picks are independent and may return the same object; with one
// kept particle they must.
const char* createConnecting(Scene& s, FuzzInput& in, int choice)
{
    const Ref<Verlet> a = s.verlets.pick(in);
    const Ref<Verlet> b = s.verlets.pick(in);
    // Returning before the floats are read leaves those bytes for the next call.
    if (!a || !b) {
        return "nothing to connect";
    }
    // Read once for all four cases, so the bytes consumed here don't depend on the choice; only
    // ccollide uses all six floats.
    const auto f = in.floats<6>();
    const auto n = in.ints<3>();
    switch (choice) {
        case 0:
            if (!s.constraints.full()) {
                s.constraints.add(in, Constraint::Create(a, b, /*elasticity=*/f[0], /*breakpoint=*/n[0], /*solid=*/n[1],
                                                         /*length=*/f[1]));
            }
            return "Constraint::Create";
        case 1:
            if (!s.links.full()) {
                s.links.add(in, flconstraint::Create(a, b, f[0], f[1], f[2], n[2]));
            }
            return "flconstraint::Create";
        // The scene holds no list of colliders, so removeObject cannot pick one.
        case 2: vcollision::Create(a, f[0], f[1], f[2], f[3]); return "vcollision::Create";
        default:
            if (const Ref<Constraint> c = s.constraints.pick(in)) {
                ccollide::Create(c, a, f[0], f[1], f[2], f[3], f[4], f[5]);
            }
            return "ccollide::Create";
    }
}

// A picture that add() does not keep is freed on return, as nothing else has been given it.
const char* createPicture(Scene& s, FuzzInput& in)
{
    const auto n = in.ints<2>();
    const auto f = in.floats<2>();
    auto picture = std::make_shared<Image>();
    picture->width = n[0];
    picture->height = n[1];
    picture->handlex = f[0];
    picture->handley = f[1];
    s.pictures.add(in, picture);
    return "a picture";
}

const char* createPhysicsImage(Scene& s, FuzzInput& in)
{
    if (s.images.full()) {
        return "PhysicsImage::Create (enough)";
    }
    // Either argument is null for one selector byte in eight, and also while nothing of its kind
    // is kept, so an image can be created before any picture or constraint exists.
    const ImageRef picture = s.pictures.pickOrNone(in);
    const Ref<Constraint> c = s.constraints.pickOrNone(in);
    const auto n = in.ints<5>();    // r, g, b, blend mode, autorotate
    const auto f = in.floats<3>();  // alpha, scale
    s.images.add(in, PhysicsImage::Create(c, picture, n[0], n[1], n[2], f[0], f[1], f[2], n[3], n[4]));
    return "PhysicsImage::Create";
}

// The four ints are drawn ahead of the switch, whichever rule is made and even if its list is
// full.
const char* createRule(Scene& s, FuzzInput& in, int choice)
{
    const auto n = in.ints<4>();
    switch (choice) {
        case 0:
            if (!s.exclusions.full()) {
                // One byte chooses between the free function and the class's Create, so both ways
                // in get the same kind of ids.
                const bool byFunction = in.below(2) == 0;
                const Ref<IDexc> exclusion = byFunction ? AddIDExclusion(n[0], n[1]) : IDexc::Create(n[0], n[1]);
                s.exclusions.add(in, exclusion);
            }
            return "AddIDExclusion";
        case 1: {
            const bool byFunction = in.below(2) == 0;
            byFunction ? AddIDALL(n[0]) : IDALL::Create(n[0]);
            return "AddIDALL";
        }
        case 2:
            if (!s.properties.full()) {
                const auto f = in.floats<4>();
                s.properties.add(in, FLProperty::Create(n[0], n[1], f[0], f[1], f[2], f[3]));
            }
            return "FLProperty::Create";
        default:
            if (!s.reactions.full()) {
                // Two statements, not two nested arguments, because each call reads from the input
                // and argument order is unspecified.
                const Ref<Verlet> firstCopy = anyTemplate(s, in);
                const Ref<Verlet> secondCopy = anyTemplate(s, in);
                s.reactions.add(in, FLReaction::Create(n[0], n[1], n[2], n[3], firstCopy, secondCopy));
            }
            return "FLReaction::Create";
    }
}

}  // namespace

// Several cases share a result to weight the choice: of twelve, two make particles, four make
// rules and two connect things. For example, byte 29 gives 29 % 12 = 5, a rule, and a next byte of
// 6 gives 6 % 4 = 2, an FLProperty.
const char* createObject(Scene& s, FuzzInput& in)
{
    switch (in.below(12)) {
        case 0:
        case 1:
            // full() counts every particle made, kept or not, and removal does not lower the
            // count, so it caps creations per input.
            if (!s.verlets.full()) {
                const Ref<Verlet> v = createParticle(in);
                s.verlets.add(in, v);
            }
            return "Verlet::Create";
        case 2:
            if (!s.polysegs.full()) {
                const auto f = in.floats<5>();  // the ends, then the friction
                const int id = in.anyInt();
                s.polysegs.add(in, Polyseg::Create(f[0], f[1], f[2], f[3], f[4], id));
            }
            return "Polyseg::Create";
        case 3:
            if (!s.areas.full()) {
                const auto n = in.ints<2>();  // type, id
                const auto f = in.floats<4>();
                s.areas.add(in, CollisionArea::Create(n[0], f[0], f[1], n[1], f[2], f[3]));
            }
            return "CollisionArea::Create";
        case 4:
        case 5:
        case 6:
        case 7: {
            const int rule = in.below(4);
            return createRule(s, in, rule);
        }
        case 8: return createPicture(s, in);
        case 9: return createPhysicsImage(s, in);
        default: {
            const int connection = in.below(4);
            return createConnecting(s, in, connection);
        }
    }
}

// Picking leaves the object in its list, so a later call can remove it again. Objects that were
// not kept cannot be reached here, and an empty list makes the call a no-op that still returns its
// name.
const char* removeObject(Scene& s, FuzzInput& in)
{
    switch (in.below(8)) {
        case 0:
            if (const auto v = s.verlets.pick(in)) {
                v->remove();
            }
            return "Verlet::remove";
        case 1:
            if (const auto c = s.constraints.pick(in)) {
                c->remove();
            }
            return "Constraint::remove";
        case 2:
            if (const auto p = s.polysegs.pick(in)) {
                p->remove();
            }
            return "Polyseg::remove";
        case 3:
            if (const auto a = s.areas.pick(in)) {
                a->remove();
            }
            return "CollisionArea::remove";
        case 4:
            if (const auto e = s.exclusions.pick(in)) {
                e->remove();
            }
            return "IDexc::remove";
        case 5:
            if (const auto p = s.properties.pick(in)) {
                p->remove();
            }
            return "FLProperty::remove";
        case 6:
            if (const auto l = s.links.pick(in)) {
                l->remove();
            }
            return "flconstraint::remove";
        default:
            if (const auto i = s.images.pick(in)) {
                i->remove();
            }
            return "PhysicsImage::remove";
    }
}

namespace {

// Checks the current world, so it must run while the Scene, whose scope makes its world current,
// is alive. The abort is what libFuzzer records as a crash.
void checkAfter(const char* call)
{
    const std::string broken = detail::checkRegistries(world());
    if (!broken.empty()) {
        std::fprintf(stderr, "registry broken after %s: %s\n", call, broken.c_str());
        std::abort();
    }
}

using Group = const char* (*)(Scene&, FuzzInput&);
// Entries listed twice are chosen twice as often. The position is what an input byte selects, for
// example 22 % 13 = 9 for callStepPart, so reordering or adding entries changes what existing
// corpus inputs do.
constexpr Group kGroups[] = {
    createObject,    createObject,       removeObject,    writeParticleField, writeOtherField,
    writeWorldField, callParticleMethod, callOtherMethod, callWorldFunction,  callStepPart,
    callStepPart,    callDrawing,        callGeometry,
};
// Passed to below(), which reads a single byte, so entries past 256 could not be reached.
constexpr int kGroupCount = static_cast<int>(sizeof kGroups / sizeof kGroups[0]);

}  // namespace

}  // namespace kelvara::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvara::fuzz;
    FuzzInput in(data, size);
    // A new scene per input carries nothing over between runs. Its members are destroyed in
    // reverse order: the kept objects first, then the scope, then the world.
    Scene scene;
    checkAfter("the start");
    // Each turn consumes at least the group byte, so the loop ends. If the bytes run out inside a
    // call, its remaining reads give 0 and the call still completes and is checked.
    while (!in.empty()) {
        const Group group = kGroups[in.below(kGroupCount)];
        checkAfter(group(scene, in));
    }
    return 0;
}
