// world_fuzz_calls.cpp: the fuzz target's writes of public fields and its calls of methods,
// world functions, the step's parts, the drawing and the geometry helpers. Every value is read
// from the input into a named local (or an array) before the call that takes it, never inside
// an argument list: the arguments of one call are evaluated in no fixed order, and an input
// must mean the same with every compiler.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_scene.hpp"

namespace kelvara::fuzz {

// Turns fuzz input into single disturbances of a scene: one public field overwritten, or one
// branch of calls made, per invocation. The functions that serve as entries share one shape,
// taking the scene and the input and returning a text that names the branch taken. They draw a
// selector first, then mostly a fixed set of numbers, and pick their objects from the scene's
// pools, where a pick can come back null and must be tested before it is used. Results of the
// called functions are dropped. State carries over between calls through the scene: bounds written
// by one call shape the grid laid by a later one, and the step count limits how often the world
// may still advance.
const char* writeParticleField(Scene& s, FuzzInput& in)
{
    const Ref<Verlet> v = s.verlets.pick(in);
    if (!v) {
        return "no particle";
    }
    const int field = in.below(20);
    // Both numbers are read whichever field is chosen, though most cases use one of them. The
    // selector therefore does not change how many reads this function makes.
    const float f = in.anyFloat();
    const int n = in.anyInt();
    switch (field) {
        case 0: v->X = f; break;
        case 1: v->Y = f; break;
        case 2: v->OX = f; break;
        case 3: v->OY = f; break;
        case 4: v->Siz = f; break;
        case 5: v->mass = f; break;
        case 6: v->fricap = f; break;
        case 7: v->friccr = f; break;
        case 8: v->ID = n; break;
        case 9: v->active = n; break;
        case 10: v->ghost = n; break;
        case 11: v->fluid = n; break;
        case 12: v->flid = n; break;
        case 13: v->flrad = f; break;
        case 14: v->fllen = f; break;
        case 15: v->flflex = f; break;
        case 16: v->flflexi = f; break;
        case 17:
            v->NX = f;
            v->NY = f;
            break;
        case 18:
            v->hidden = n;
            v->angle = f;
            break;
        // The selector runs from 0 to 19 and 0 to 18 have their own cases, so this is 19 alone.
        // One float goes to all three fields.
        default:
            v->sclx = f;
            v->scly = f;
            v->alph = f;
            break;
    }
    return "a particle's field";
}

namespace {

// A null pick ends the function before the selector is read. The caller still reports a
// constraint's field, so that text names the branch and does not prove that a write happened.
void writeConstraintField(Scene& s, FuzzInput& in)
{
    const Ref<Constraint> c = s.constraints.pick(in);
    if (!c) {
        return;
    }
    const int field = in.below(6);
    const float f = in.anyFloat();
    const int n = in.anyInt();
    switch (field) {
        case 0: c->Length = f; break;
        case 1: c->Elasticity = f; break;
        case 2: c->breakpoint = f; break;
        case 3: c->setremove = n; break;
        case 4: c->hidden = n; break;
        default:  // the host may hang a constraint on other particles
            // Only this case reads further input. A null pick leaves the old end in place, so this
            // line never clears an end. Nothing prevents the new particle from being the one
            // already at the other end. The parity test also works for negative numbers: -3 % 2 is
            // -1, which is not 0, so v2 is replaced.
            if (const Ref<Verlet> v = s.verlets.pick(in)) {
                (n % 2 == 0 ? c->v1 : c->v2) = v;
            }
            break;
    }
}

void writeSegmentField(Scene& s, FuzzInput& in)
{
    const Ref<Polyseg> p = s.polysegs.pick(in);
    if (!p) {
        return;
    }
    const int field = in.below(4);
    const auto f = in.floats<2>();
    const int n = in.anyInt();
    switch (field) {
        // Only the segment's own coordinates change here. Its end particles v1 and v2 are not
        // moved along, so the two can disagree afterwards.
        case 0:
            p->X1 = f[0];
            p->Y1 = f[1];
            break;
        case 1:
            p->X2 = f[0];
            p->Y2 = f[1];
            break;
        case 2:
            p->Friction = f[0];
            p->flipped = n;
            break;
        default: p->ID = n; break;
    }
}

// The kind and all six numbers are read before any pick, so the four kinds start their picks at
// the same point of the input. The kind alone selects the branch: when its pick is null nothing is
// written, and no other kind is tried.
void writeRuleField(Scene& s, FuzzInput& in)
{
    const int kind = in.below(4);
    const auto f = in.floats<3>();
    const auto n = in.ints<3>();
    if (kind == 0) {
        if (const auto p = s.properties.pick(in)) {
            p->frad = f[0];
            p->flen = f[1];
            p->flid1 = n[0];
        }
    } else if (kind == 1) {
        if (const auto r = s.reactions.pick(in)) {
            r->v1delt = n[0];
            r->v2delt = n[1];
            r->v1id = n[2];
            // This second pick happens only once a reaction was found, so an empty reaction pool
            // also changes what the input's next bytes are used for.
            r->v1cpy = s.verlets.pickOrNone(in);
        }
    } else if (kind == 2) {
        if (const auto e = s.exclusions.pick(in)) {
            e->id1 = n[0];
            e->id2 = n[1];
        }
    } else if (const auto a = s.areas.pick(in)) {
        a->typ = n[0];
        a->radius = f[0];
        a->xlen = f[1];
    }
}

void writeImageField(Scene& s, FuzzInput& in)
{
    const bool picture = in.below(2) == 0;
    const auto f = in.floats<2>();
    const auto n = in.ints<2>();
    if (picture) {
        // The sizes are assigned as plain fields, with nothing here to keep them positive or in
        // step with the picture's contents.
        if (const ImageRef p = s.pictures.pick(in)) {
            p->width = n[0];
            p->height = n[1];
            p->handlex = f[0];
        }
    } else if (const auto i = s.images.pick(in)) {
        i->rotationoffset = f[0];
        i->sclx = f[1];
        i->blendmode = n[0];
        i->c = s.constraints.pickOrNone(in);
    }
}

}  // namespace

// The selector is drawn once, and the chosen helper continues reading from the same input. The
// returned text depends on the selector alone, so it is the same when the helper found no object
// to write to.
const char* writeOtherField(Scene& s, FuzzInput& in)
{
    switch (in.below(4)) {
        case 0: writeConstraintField(s, in); return "a constraint's field";
        case 1: writeSegmentField(s, in); return "a segment's field";
        case 2: writeRuleField(s, in); return "a rule's field";
        default: writeImageField(s, in); return "an image's field";
    }
}

const char* writeWorldField(Scene& s, FuzzInput& in)
{
    World& w = s.world;
    const int field = in.below(10);
    const auto f = in.floats<2>();
    const auto n = in.ints<2>();
    switch (field) {
        case 0:
            w.gravityx = f[0];
            w.gravityy = f[1];
            break;
        case 1: w.damping = f[0]; break;
        // The remainder bounds the work of a later step. It keeps the sign of its left operand, so
        // the result lies between -kMostIterations and kMostIterations, and zero and negative
        // counts are tried too.
        case 2: w.iterations = n[0] % (kMostIterations + 1); break;
        case 3: w.maxsize = n[0]; break;
        case 4: w.collisionstiffness = f[0]; break;
        case 5:
            w.camx = f[0];
            w.camy = f[1];
            break;
        case 6:
            w.zoomx = f[0];
            w.zoomy = f[1];
            break;
        case 7:
            w.zoomcenterx = f[0];
            w.zoomcentery = f[1];
            break;
        // Left and top are written apart from right and bottom, so the bounds can end up reversed
        // or farther apart than an int can express. activateGrid does its arithmetic with that in
        // mind.
        case 8:
            w.boundleft = n[0];
            w.boundtop = n[1];
            break;
        default:
            w.boundright = n[0];
            w.boundbottom = n[1];
            break;
    }
    return "a world field";
}

// Eight numbers are read before the switch, and only the cases that need a second object read
// more. Where a case chooses between two methods or calls several, the text names just one of
// them.
const char* callParticleMethod(Scene& s, FuzzInput& in)
{
    const Ref<Verlet> v = s.verlets.pick(in);
    if (!v) {
        return "no particle";
    }
    const int method = in.below(16);
    const auto f = in.floats<4>();
    const auto n = in.ints<4>();
    switch (method) {
        case 0: v->setposition(n[0], n[1]); return "Verlet::setposition";
        case 1: v->move(n[0], n[1]); return "Verlet::move";
        case 2: v->setfriction(f[0]); return "Verlet::setfriction";
        case 3: v->setmass(f[0]); return "Verlet::setmass";
        case 4: n[0] % 2 == 0 ? v->activate() : v->deactivate(); return "Verlet::activate";
        case 5: n[0] % 2 == 0 ? v->setghost() : v->unghost(); return "Verlet::setghost";
        case 6: v->setradius(f[0]); return "Verlet::setradius";
        case 7: v->setvelocity(f[0], f[1]); return "Verlet::setvelocity";
        case 8: v->addvelocity(f[0], f[1]); return "Verlet::addvelocity";
        case 9: {
            // The picture is handed on as it was picked, with no test here, unlike the particle
            // above.
            const ImageRef picture = s.pictures.pickOrNone(in);
            v->attachimage(picture);
            return "Verlet::attachimage";
        }
        case 10:
            v->rotate(f[0]);
            v->setangle(f[1]);
            v->scale(f[2], f[3]);
            v->alpha(f[0]);
            return "Verlet::rotate";
        case 11:
            v->blend(n[0]);
            v->color(n[1], n[2], n[3]);
            return "Verlet::color";
        case 12: {
            // The model comes from the same pool as v, so it can be v itself.
            const Ref<Verlet> model = s.verlets.pickOrNone(in);
            v->replaceproperties(model);
            return "Verlet::replaceproperties";
        }
        case 13: v->setfluidproperties(n[0], f[0], f[1], f[2], f[3], n[1]); return "Verlet::setfluidproperties";
        case 14: n[0] % 2 == 0 ? v->hide() : v->show(); return "Verlet::hide";
        default: n[0] % 2 == 0 ? v->updt() : v->checkverletbounds(); return "Verlet::updt";
    }
}

// Numbers are read before the branch, and the text is returned whether or not an object was
// picked. It tells which kind of call was selected, not that the call took place.
const char* callOtherMethod(Scene& s, FuzzInput& in)
{
    const int method = in.below(6);
    const auto f = in.floats<4>();
    const auto n = in.ints<4>();
    if (method == 0) {
        if (const auto c = s.constraints.pick(in)) {
            n[0] % 2 == 0 ? c->hide() : c->show();
        }
        return "Constraint::hide";
    }
    if (method == 1 || method == 2) {
        if (const auto p = s.polysegs.pick(in)) {
            p->setfriction(f[0]);
            // Methods 1 and 2 share this block and its text, so a rotation is reported as
            // Polyseg::reposition too. f[0] serves twice on the first path, as the friction and as
            // the first coordinate.
            method == 1 ? p->reposition(f[0], f[1], f[2], f[3]) : RotatePolyseg(p, f[1], f[2], f[3]);
            p->ChangeID(n[0]);
        }
        return "Polyseg::reposition";
    }
    if (method == 3) {
        if (const auto a = s.areas.pick(in)) {
            a->resize(f[0], f[1]);
        }
        return "CollisionArea::resize";
    }
    if (method == 4) {
        if (const auto p = s.properties.pick(in)) {
            p->set(n[0], n[1], f[0], f[1], f[2], f[3]);
        }
        return "FLProperty::set";
    }
    if (const auto i = s.images.pick(in)) {
        i->rotate(n[0]);
        i->scale(f[0], f[1]);
        i->alpha(f[2]);
        i->blend(n[1]);
        i->color(n[1], n[2], n[3]);
    }
    return "PhysicsImage::rotate";
}

namespace {

// Grid::Activate lays cells over the bounds; an input that would ask for more cells than a
// short run can afford leaves the grid as it is.
const char* activateGrid(Scene& s, FuzzInput& in)
{
    const int cellsize = in.anyInt();
    const World& w = s.world;
    // The subtraction is done in long long because the bounds can be any ints: 2,000,000,000 minus
    // -2,000,000,000 does not fit an int.
    const long long width = static_cast<long long>(w.boundright) - w.boundleft;
    const long long height = static_cast<long long>(w.boundbottom) - w.boundtop;
    // The extra one counts the cell that holds the far edge: a width of 800 with cells of 8 gives
    // 101 columns. A cell size of 0 or less skips the division and gives 0. Reversed bounds can
    // give a negative count, as -20 / 8 + 1 is -1.
    const long long columns = cellsize > 0 ? width / cellsize + 1 : 0;
    const long long rows = cellsize > 0 ? height / cellsize + 1 : 0;
    // Counts of 0 or less pass through, so that Grid::Activate meets refused sizes and reversed
    // bounds itself. Each count is compared alone before the product: bounds spanning the whole
    // int range with cells of 1 give 2^32 columns and rows, whose product would overflow a long
    // long.
    if (columns > 0 && rows > 0 && (columns > kMostCells || rows > kMostCells || columns * rows > kMostCells)) {
        return "Grid::Activate (too many cells)";
    }
    Grid::Activate(cellsize);
    return "Grid::Activate";
}

const char* setBounds(FuzzInput& in)
{
    const auto n = in.ints<4>();  // x, y, width, height
    SetBounds(n[0], n[1], n[2], n[3]);
    return "SetBounds";
}

const char* updateWorld(Scene& s, FuzzInput& in)
{
    const int steps = in.below(4) - 1;  // -1 .. 2
    // The budget is tested before anything runs, so a refused call leaves both the count and the
    // world unchanged. With one step left, a request for 2 is refused but a request for 1 still
    // goes through.
    if (s.steps + steps > kMostSteps) {
        return "UpdateWorld (enough)";
    }
    // A request of -1 is passed to UpdateWorld but counts as 0. Adding it as it is would hand
    // budget back and let a long input run past the limit.
    s.steps += std::max(steps, 0);
    UpdateWorld(steps);
    return "UpdateWorld";
}

// Grid::Collisions, and Grid::CollideGrid on the first cell and another, on the cells as the
// last pass left them.
const char* collideCells(Scene& s, FuzzInput& in)
{
    // Read before the grid is looked at, so the input is used up equally whether or not there are
    // cells.
    const int other = in.byte();
    Grid::Collisions();
    const World& w = s.world;
    // The emptiness test also guards the remainder below against division by zero. Slots are
    // tested as well, because the vector can hold null entries beyond the cells of the current
    // layout.
    if (!w.grids.empty() && w.grids[0]) {
        // A byte reaches at most the first 256 slots. The remainder can be 0, in which case the
        // first cell is paired with itself.
        const Ref<Grid>& cell = w.grids[static_cast<std::size_t>(other) % w.grids.size()];
        if (cell) {
            Grid::CollideGrid(w.grids[0], cell);
        }
    }
    return "Grid::Collisions";
}

}  // namespace

const char* callWorldFunction(Scene& s, FuzzInput& in)
{
    const int function = in.below(8);
    // Read ahead of the switch, so the cases that take no floats use them up as well.
    const auto f = in.floats<2>();
    switch (function) {
        case 0: InitWorld(); return "InitWorld";
        case 1: return setBounds(in);
        case 2: SetZoom(f[0], f[1]); return "SetZoom";
        case 3: MoveCamera(f[0], f[1]); return "MoveCamera";
        case 4: SetCamera(f[0], f[1]); return "SetCamera";
        case 5: return activateGrid(s, in);
        case 6: {
            // Names and searches both draw from the four strings "0" to "3", so a search has a
            // fair chance of meeting a name given earlier, as well as of missing. The name is
            // drawn before the pick and the search runs even if no particle was found.
            const int given = in.below(4);
            if (const auto v = s.verlets.pick(in)) {
                v->name = std::to_string(given);
            }
            const int sought = in.below(4);
            FindVerlet(std::to_string(sought));
            return "FindVerlet";
        }
        default: return updateWorld(s, in);
    }
}

// Runs the parts of a world step singly, in whatever order the input dictates, so each must cope
// with state that no preceding part has prepared. These calls do not count towards the step budget
// kept by updateWorld.
const char* callStepPart(Scene& s, FuzzInput& in)
{
    switch (in.below(12)) {
        case 0: Verlet::Update(); return "Verlet::Update";
        case 1: UpdateConstraints(); return "UpdateConstraints";
        case 2: CollidePolysegs(); return "CollidePolysegs";
        case 3: CollideConstraints(); return "CollideConstraints";
        case 4: flconstraint::update(); return "flconstraint::update";
        case 5: {
            const bool update = in.below(2) == 0;
            update ? ccollide::update() : ccollide::clear();
            return "ccollide::update";
        }
        case 6: {
            const bool update = in.below(2) == 0;
            update ? vcollision::update() : vcollision::clear();
            return "vcollision::update";
        }
        case 7: {
            // Both particles come from one pool and may be the same one. The segment collision
            // then works on a as the pair response left it.
            const Ref<Verlet> a = s.verlets.pick(in);
            const Ref<Verlet> b = s.verlets.pick(in);
            if (a && b) {
                CollideVerlets(a, b);
                CollideVerletPolysegs(a);
            }
            return "CollideVerlets";
        }
        case 8: {
            // All three picks are made before the test, so a null one does not skip the picks
            // after it.
            const Ref<Verlet> a = s.verlets.pick(in);
            const Ref<Verlet> b = s.verlets.pick(in);
            const Ref<FLReaction> r = s.reactions.pick(in);
            if (a && b && r) {
                FLReaction::react(a, b, r);
            }
            return "FLReaction::react";
        }
        case 9: Grid::Update(); return "Grid::Update";
        case 10:
            if (in.below(2) == 0) {
                Grid::Clear();
            } else {
                Grid::Sort();
            }
            return "Grid::Sort";
        default: return collideCells(s, in);
    }
}

const char* callDrawing(Scene& s, FuzzInput& in)
{
    const int function = in.below(9);
    // Picked for every function, though only the last two draw it. They receive it as it comes,
    // without a test here.
    const ImageRef picture = s.pictures.pickOrNone(in);
    const auto f = in.floats<2>();
    const auto n = in.ints<4>();
    switch (function) {
        case 0: DrawWorld(); return "DrawWorld";
        case 1: DrawConstraints(); return "DrawConstraints";
        case 2: DrawVerlets(); return "DrawVerlets";
        case 3: DrawPolysegs(); return "DrawPolysegs";
        case 4: DrawPhysicsImages(); return "DrawPhysicsImages";
        case 5: DrawVerletOval(n[0], n[1], n[2], n[3]); return "DrawVerletOval";
        case 6: DrawLineZoomed(n[0], n[1], n[2], n[3]); return "DrawLineZoomed";
        case 7: DrawImageZoomed(picture, f[0], f[1], n[0]); return "DrawImageZoomed";
        default: DrawImageOnScreen(picture, n[0], n[1], n[2]); return "DrawImageOnScreen";
    }
}

// Keeps the signature of the other callers although the scene is not used. Eight floats are read
// for every helper; only SegmentsIntersect takes them all.
const char* callGeometry(Scene& /*s*/, FuzzInput& in)
{
    const int function = in.below(6);
    const auto f = in.floats<8>();
    switch (function) {
        case 0: SegmentsIntersect(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
        case 1: LineCircleIntersections({f[0], f[1]}, {f[2], f[3]}, {f[4], f[5]}, f[6]); break;
        case 2: PushOutOfCircle(f[0], f[1], f[2], f[3], f[4]); break;
        case 3: PointAwayFrom(f[0], f[1], f[2], f[3], f[4]); break;
        case 4: EdgeCrossesRay(f[0], f[1], f[2], f[3], f[4], f[5]); break;
        default: {
            // The count runs from 0 to 11, so the polygon may be empty or hold an odd number of
            // values. Seven, for instance, makes three pairs and one value left over.
            const int values = in.below(12);
            std::vector<float> polygon(static_cast<std::size_t>(values));
            for (float& value : polygon) {
                value = in.anyFloat();
            }
            PointInPolygon(f[0], f[1], polygon);
            break;
        }
    }
    return "geometry";
}

}  // namespace kelvara::fuzz
