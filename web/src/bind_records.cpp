// bind_records.cpp: the engine's records for JavaScript, under their C++ names: each record a
// class whose fields are properties and whose methods and type-level functions keep their
// names (Verlet.Create, v.setvelocity, Grid.Activate). A record reaches JavaScript as a
// handle that holds one reference (Ref<T>) to it; the script deletes the handle when it is
// done with it (see web/README.md).
#include <emscripten/bind.h>

#include <memory>

#include <kelvara/kelvara.hpp>

namespace kelvara::web {

namespace {

using emscripten::class_;

// The pictures a host attaches (Verlet::attachimage, PhysicsImage::Create): their size and
// handle. A script makes one with `new Image()`; drawing it is the drawing layer's business.
void bindImage()
{
    // Scripts create pictures with make_shared, so the handle shares ownership with each ImageRef
    // copied from it. The drawing layer names a picture by its address (imageKey in
    // bind_world.cpp): the key is the same for every reference to one picture, but once the last
    // reference is gone a new picture may get the same address, so a script must not keep a key
    // longer than its picture.
    class_<Image>("Image")
        .smart_ptr_constructor("ImageRef", &std::make_shared<Image>)
        .property("width", &Image::width)
        .property("height", &Image::height)
        .property("handlex", &Image::handlex)
        .property("handley", &Image::handley);
}

// GD (the cell a particle was last placed in) is the grid's own pointer and is left out.
void bindVerlet()
{
    // `new Verlet()` only default-constructs a record and does not run Create. Create is
    // overloaded, so the cast picks the fifteen-argument form; default arguments do not survive a
    // function pointer, so a script passes all fifteen, as in Create(10, 10, 2, 1, 0, 1) followed
    // by nine more zeros. The particle goes into the world current at the call. The `deleted`
    // property is the record's own field; whether the script's handle has been deleted is told by
    // embind's isDeleted().
    class_<Verlet>("Verlet")
        .smart_ptr_constructor("Ref<Verlet>", &std::make_shared<Verlet>)  // a template, not registered
        .property("X", &Verlet::X)
        .property("Y", &Verlet::Y)
        .property("OX", &Verlet::OX)
        .property("OY", &Verlet::OY)
        .property("NX", &Verlet::NX)
        .property("NY", &Verlet::NY)
        .property("Siz", &Verlet::Siz)
        .property("mass", &Verlet::mass)
        .property("fricap", &Verlet::fricap)
        .property("index", &Verlet::index)
        .property("active", &Verlet::active)
        .property("ghost", &Verlet::ghost)
        .property("done", &Verlet::done)
        .property("ID", &Verlet::ID)
        .property("deleted", &Verlet::deleted)
        .property("Collided", &Verlet::Collided)
        .property("friccr", &Verlet::friccr)
        .property("fluid", &Verlet::fluid)
        .property("ppolyseg", &Verlet::ppolyseg)
        .property("flid", &Verlet::flid)
        .property("flrad", &Verlet::flrad)
        .property("fllen", &Verlet::fllen)
        .property("flflex", &Verlet::flflex)
        .property("flflexi", &Verlet::flflexi)
        .property("ncnt", &Verlet::ncnt)
        .property("VX", &Verlet::VX)
        .property("VY", &Verlet::VY)
        .property("image", &Verlet::image)
        .property("angle", &Verlet::angle)
        .property("alph", &Verlet::alph)
        .property("sclx", &Verlet::sclx)
        .property("scly", &Verlet::scly)
        .property("r", &Verlet::r)
        .property("g", &Verlet::g)
        .property("b", &Verlet::b)
        .property("blendmode", &Verlet::blendmode)
        .property("hidden", &Verlet::hidden)
        .property("fricacx", &Verlet::fricacx)
        .property("fricacy", &Verlet::fricacy)
        .property("name", &Verlet::name)
        // the positional Create (JavaScript has named values of its own)
        .class_function("Create", static_cast<Ref<Verlet> (*)(float, float, float, float, int, int, float, float, float,
                                                              int, float, float, float, float, int)>(&Verlet::Create))
        .class_function("Update", &Verlet::Update)
        .function("replaceproperties", &Verlet::replaceproperties)
        .function("setfluidproperties", &Verlet::setfluidproperties)
        .function("setposition", &Verlet::setposition)
        .function("move", &Verlet::move)
        .function("hide", &Verlet::hide)
        .function("show", &Verlet::show)
        .function("setfriction", &Verlet::setfriction)
        .function("setmass", &Verlet::setmass)
        .function("activate", &Verlet::activate)
        .function("deactivate", &Verlet::deactivate)
        .function("setghost", &Verlet::setghost)
        .function("unghost", &Verlet::unghost)
        .function("setradius", &Verlet::setradius)
        .function("setvelocity", &Verlet::setvelocity)
        .function("addvelocity", &Verlet::addvelocity)
        .function("attachimage", &Verlet::attachimage)
        .function("rotate", &Verlet::rotate)
        .function("setangle", &Verlet::setangle)
        .function("blend", &Verlet::blend)
        .function("color", &Verlet::color)
        .function("scale", &Verlet::scale)
        .function("alpha", &Verlet::alpha)
        .function("remove", &Verlet::remove)
        .function("updt", &Verlet::updt)
        .function("checkverletbounds", &Verlet::checkverletbounds);
}

// Unlike Image and Verlet, the records from here down are registered with smart_ptr and no
// constructor, so `new Constraint()` throws in JavaScript and handles come from C++ functions that
// return a Ref<T>. The smart_ptr line is what lets embind carry that Ref<T> across; without it a
// registry lookup through slotAt in bind_world.cpp would fail with an unbound type error when
// called.
void bindConstraintsAndSegments()
{
    // One registration serves both the constraints and the solidconstraints registry of the world,
    // since each holds Ref<Constraint>; embind refuses to register the same type twice. Every
    // lookup returns a new handle, so two handles to the same constraint are not equal under ===;
    // isAliasOf() compares the records behind them.
    class_<Constraint>("Constraint")
        .smart_ptr<Ref<Constraint>>("Ref<Constraint>")
        .property("v1", &Constraint::v1)
        .property("v2", &Constraint::v2)
        .property("Length", &Constraint::Length)
        .property("Elasticity", &Constraint::Elasticity)
        .property("breakpoint", &Constraint::breakpoint)
        .property("setremove", &Constraint::setremove)
        .property("index", &Constraint::index)
        .property("caindex", &Constraint::caindex)
        .property("solid", &Constraint::solid)
        .property("hidden", &Constraint::hidden)
        .class_function("Create", &Constraint::Create)
        .function("hide", &Constraint::hide)
        .function("show", &Constraint::show)
        .function("remove", &Constraint::remove);

    // A member pointer to a non-const field gives a setter as well as a getter, and the setter
    // stores straight into the field without running a method of the record. Writing X1 or ID is
    // therefore not the same as calling reposition or ChangeID.
    class_<Polyseg>("Polyseg")
        .smart_ptr<Ref<Polyseg>>("Ref<Polyseg>")
        .property("X1", &Polyseg::X1)
        .property("Y1", &Polyseg::Y1)
        .property("X2", &Polyseg::X2)
        .property("Y2", &Polyseg::Y2)
        .property("Friction", &Polyseg::Friction)
        .property("flipped", &Polyseg::flipped)
        .property("ID", &Polyseg::ID)
        .property("index", &Polyseg::index)
        .property("v1", &Polyseg::v1)
        .property("v2", &Polyseg::v2)
        .class_function("Create", &Polyseg::Create)
        .function("setfriction", &Polyseg::setfriction)
        .function("reposition", &Polyseg::reposition)
        .function("ChangeID", &Polyseg::ChangeID)
        .function("remove", &Polyseg::remove);
}

// Functions bound by bare address, as here, compile only while the name has a single overload.
// Adding a second one in C++ makes the address ambiguous and calls for a cast like the one on
// Verlet.Create.
void bindRulesAndAreas()
{
    // A handle's delete() drops one reference and runs no method of the record, so a rule listed
    // in the world's idexclusions stays there. remove() is a separate call, and the handle still
    // has to be deleted after it.
    class_<IDexc>("IDexc")
        .smart_ptr<Ref<IDexc>>("Ref<IDexc>")
        .property("id1", &IDexc::id1)
        .property("id2", &IDexc::id2)
        .class_function("Create", &IDexc::Create)
        .function("remove", &IDexc::remove);

    // No remove is bound for this record, unlike IDexc. Deleting the handle leaves the world's
    // idalls as they are.
    class_<IDALL>("IDALL")
        .smart_ptr<Ref<IDALL>>("Ref<IDALL>")
        .property("ID", &IDALL::ID)
        .class_function("Create", &IDALL::Create);

    // Numbers are narrowed to the C++ field's type when written: 0.1 stored in a float reads back
    // as 0.10000000149011612, so a script should not compare such a property with === against what
    // it wrote.
    class_<CollisionArea>("CollisionArea")
        .smart_ptr<Ref<CollisionArea>>("Ref<CollisionArea>")
        .property("typ", &CollisionArea::typ)
        .property("x", &CollisionArea::x)
        .property("y", &CollisionArea::y)
        .property("radius", &CollisionArea::radius)
        .property("xlen", &CollisionArea::xlen)
        .property("ylen", &CollisionArea::ylen)
        .property("ID", &CollisionArea::ID)
        .property("index", &CollisionArea::index)
        .class_function("Create", &CollisionArea::Create)
        .function("resize", &CollisionArea::resize)
        .function("remove", &CollisionArea::remove);
}

// VIG (the particles placed in a cell) is the grid's own array of pointers and is left out;
// VIGcount says how many it holds.
void bindGrid()
{
    // class_function puts a function on the class itself, so Grid.Update() needs no record, while
    // add and the properties belong to one cell. No Create is bound; a script reaches cells
    // through the world's grids slots, where an empty slot arrives as null. Writing VIGcount
    // changes only the number and moves no particle into or out of VIG.
    class_<Grid>("Grid")
        .smart_ptr<Ref<Grid>>("Ref<Grid>")
        .property("x", &Grid::x)
        .property("y", &Grid::y)
        .property("VIGcount", &Grid::VIGcount)
        .class_function("Active", &Grid::Active)
        .class_function("GridSize", &Grid::GridSize)
        .class_function("Activate", &Grid::Activate)
        .class_function("Clear", &Grid::Clear)
        .class_function("Update", &Grid::Update)
        .class_function("Collisions", &Grid::Collisions)
        .class_function("CollideGrid", &Grid::CollideGrid)
        .class_function("Sort", &Grid::Sort)
        .class_function("IsActive", &Grid::IsActive)
        .function("add", &Grid::add);
}

// Neither record has a remove here; clear and update are called on the class. A handle keeps its
// record in memory whatever happens to the registry slot, so one held across steps may describe a
// contact the world no longer lists.
void bindContactRecords()
{
    // Where a field is itself a Ref<T>, every read of the property makes another handle with its
    // own delete(). A script that needs several values from such a field should read it once into
    // a variable and delete that.
    class_<ccollide>("ccollide")
        .smart_ptr<Ref<ccollide>>("Ref<ccollide>")
        .property("c", &ccollide::c)
        .property("v", &ccollide::v)
        .property("cv1x", &ccollide::cv1x)
        .property("cv1y", &ccollide::cv1y)
        .property("cv2x", &ccollide::cv2x)
        .property("cv2y", &ccollide::cv2y)
        .property("vx", &ccollide::vx)
        .property("vy", &ccollide::vy)
        .property("ocv1x", &ccollide::ocv1x)
        .property("ocv1y", &ccollide::ocv1y)
        .property("ocv2x", &ccollide::ocv2x)
        .property("ocv2y", &ccollide::ocv2y)
        .property("ovx", &ccollide::ovx)
        .property("ovy", &ccollide::ovy)
        .class_function("Create", &ccollide::Create)
        .class_function("clear", &ccollide::clear)
        .class_function("update", &ccollide::update);

    class_<vcollision>("vcollision")
        .smart_ptr<Ref<vcollision>>("Ref<vcollision>")
        .property("index", &vcollision::index)
        .property("x", &vcollision::x)
        .property("y", &vcollision::y)
        .property("ox", &vcollision::ox)
        .property("oy", &vcollision::oy)
        .property("vindex", &vcollision::vindex)
        .property("vptr", &vcollision::vptr)
        .class_function("Create", &vcollision::Create)
        .class_function("clear", &vcollision::clear)
        .class_function("update", &vcollision::update);
}

void bindFluids()
{
    // The property reads return the stored fields directly, while getradius and getlength run C++
    // code, so the two routes need not be interchangeable.
    class_<FLProperty>("FLProperty")
        .smart_ptr<Ref<FLProperty>>("Ref<FLProperty>")
        .property("frad", &FLProperty::frad)
        .property("flen", &FLProperty::flen)
        .property("fflex", &FLProperty::fflex)
        .property("fflexi", &FLProperty::fflexi)
        .property("flid1", &FLProperty::flid1)
        .property("flid2", &FLProperty::flid2)
        .class_function("Create", &FLProperty::Create)
        .function("set", &FLProperty::set)
        .function("getradius", &FLProperty::getradius)
        .function("getlength", &FLProperty::getlength)
        .function("remove", &FLProperty::remove);

    // react is called on the class, not on one reaction, and no remove is bound, unlike the other
    // two records in this group.
    class_<FLReaction>("FLReaction")
        .smart_ptr<Ref<FLReaction>>("Ref<FLReaction>")
        .property("v1id", &FLReaction::v1id)
        .property("v2id", &FLReaction::v2id)
        .property("v1delt", &FLReaction::v1delt)
        .property("v2delt", &FLReaction::v2delt)
        .property("v1cpy", &FLReaction::v1cpy)
        .property("v2cpy", &FLReaction::v2cpy)
        .class_function("Create", &FLReaction::Create)
        .class_function("react", &FLReaction::react);

    // elasticity and elasticityi are separate fields with separate setters: writing one from a
    // script leaves the other unchanged. The same holds for fflex and fflexi of FLProperty.
    class_<flconstraint>("flconstraint")
        .smart_ptr<Ref<flconstraint>>("Ref<flconstraint>")
        .property("index", &flconstraint::index)
        .property("length", &flconstraint::length)
        .property("elasticity", &flconstraint::elasticity)
        .property("elasticityi", &flconstraint::elasticityi)
        .property("v1", &flconstraint::v1)
        .property("v2", &flconstraint::v2)
        .property("v1v2flag", &flconstraint::v1v2flag)
        .property("mass", &flconstraint::mass)
        .class_function("Create", &flconstraint::Create)
        .class_function("update", &flconstraint::update)
        .function("remove", &flconstraint::remove);
}

void bindPhysicsImage()
{
    // Embind checks the number of arguments on each call and knows nothing of C++ default values,
    // so Create, scale, color and the rest need every parameter their declarations list.
    class_<PhysicsImage>("PhysicsImage")
        .smart_ptr<Ref<PhysicsImage>>("Ref<PhysicsImage>")
        .property("c", &PhysicsImage::c)
        .property("rotationoffset", &PhysicsImage::rotationoffset)
        .property("image", &PhysicsImage::image)
        .property("alph", &PhysicsImage::alph)
        .property("r", &PhysicsImage::r)
        .property("g", &PhysicsImage::g)
        .property("b", &PhysicsImage::b)
        .property("sclx", &PhysicsImage::sclx)
        .property("scly", &PhysicsImage::scly)
        .property("blendmode", &PhysicsImage::blendmode)
        .class_function("Create", &PhysicsImage::Create)
        .function("rotate", &PhysicsImage::rotate)
        .function("scale", &PhysicsImage::scale)
        .function("alpha", &PhysicsImage::alpha)
        .function("blend", &PhysicsImage::blend)
        .function("color", &PhysicsImage::color)
        .function("remove", &PhysicsImage::remove);
}

}  // namespace

// This runs during static initialisation, before main, in no fixed order relative to the binding
// blocks of the other files. That works because embind holds back a binding that names a type not
// yet registered until the type arrives, as when demo_SpawnBox, which takes an ImageRef, is
// registered before Image.
EMSCRIPTEN_BINDINGS(kelvara_records)
{
    // The order of these calls is free for the same reason, but each helper must be called here:
    // otherwise its classes never reach JavaScript, and bound functions that use them throw when
    // called.
    bindImage();
    bindVerlet();
    bindConstraintsAndSegments();
    bindRulesAndAreas();
    bindGrid();
    bindContactRecords();
    bindFluids();
    bindPhysicsImage();
}

}  // namespace kelvara::web
