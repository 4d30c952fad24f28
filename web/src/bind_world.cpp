// bind_world.cpp: the world, the global functions and the drawing layer for JavaScript, under
// their C++ names (InitWorld, UpdateWorld, world().gravityy, setDrawLayer, ...).
//
// The world's registries (verlets, constraints, ...) are C++ arrays of references; a script
// reads them through views that web/js/post.js lays over the two functions each has here: its
// slot count and the reference in one slot.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <kelvara/kelvara.hpp>

namespace kelvara::web {

namespace {

using emscripten::allow_raw_pointers;
using emscripten::class_;
using emscripten::function;
using emscripten::val;

// ==== The world ====

// The current world as a handle that owns nothing: deleting it leaves the world as it is.
std::shared_ptr<World> currentWorld()
{
    return std::shared_ptr<World>(&world(), [](World*) {});
}

template <class T, std::vector<Ref<T>> World::*Registry>
int slotCount(const World& w)
{
    return static_cast<int>((w.*Registry).size());
}

// The reference in slot `i`; none outside the array, as for a slot never filled.
template <class T, std::vector<Ref<T>> World::*Registry>
Ref<T> slotAt(const World& w, int i)
{
    const std::vector<Ref<T>>& slots = w.*Registry;
    return i >= 0 && i < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(i)] : nullptr;
}

#define KELVARA_WEB_REGISTRY(T, name)                                                                                  \
    function("_" #name "Size", &slotCount<T, &World::name>).function("_" #name "At", &slotAt<T, &World::name>)

void bindWorld()
{
    class_<World>("World")
        .smart_ptr_constructor("Ref<World>", &std::make_shared<World>)
        .property("boundleft", &World::boundleft)
        .property("boundtop", &World::boundtop)
        .property("boundright", &World::boundright)
        .property("boundbottom", &World::boundbottom)
        .property("gravityx", &World::gravityx)
        .property("gravityy", &World::gravityy)
        .property("damping", &World::damping)
        .property("iterations", &World::iterations)
        .property("threads", &World::threads)
        .property("maxsize", &World::maxsize)
        .property("debugmode", &World::debugmode)
        .property("collisionstiffness", &World::collisionstiffness)
        .property("camx", &World::camx)
        .property("camy", &World::camy)
        .property("zoomx", &World::zoomx)
        .property("zoomy", &World::zoomy)
        .property("zoomcenterx", &World::zoomcenterx)
        .property("zoomcentery", &World::zoomcentery)
        .property("intersectx", &World::intersectx)
        .property("intersecty", &World::intersecty)
        .property("intersectua", &World::intersectua)
        .property("intersectub", &World::intersectub)
        .property("verletcount", &World::verletcount)
        .property("constraintcount", &World::constraintcount)
        .property("solidcount", &World::solidcount)
        .property("polysegcount", &World::polysegcount)
        .property("collisionareacount", &World::collisionareacount)
        .property("ccollisioncount", &World::ccollisioncount)
        .property("vcollisioncount", &World::vcollisioncount)
        .property("flconstraintcount", &World::flconstraintcount)
        .property("gridsize", &World::gridsize)
        .property("gridcolumns", &World::gridcolumns)
        .property("gridrows", &World::gridrows)
        .property("gridactive", &World::gridactive)
        .KELVARA_WEB_REGISTRY(Verlet, verlets)
        .KELVARA_WEB_REGISTRY(Constraint, constraints)
        .KELVARA_WEB_REGISTRY(Constraint, solidconstraints)
        .KELVARA_WEB_REGISTRY(Polyseg, polysegs)
        .KELVARA_WEB_REGISTRY(CollisionArea, collisionareas)
        .KELVARA_WEB_REGISTRY(ccollide, ccollisions)
        .KELVARA_WEB_REGISTRY(vcollision, vcollisions)
        .KELVARA_WEB_REGISTRY(flconstraint, flconstraints)
        .KELVARA_WEB_REGISTRY(IDexc, idexclusions)
        .KELVARA_WEB_REGISTRY(IDALL, idalls)
        .KELVARA_WEB_REGISTRY(FLProperty, flproperties)
        .KELVARA_WEB_REGISTRY(FLReaction, flreactions)
        .KELVARA_WEB_REGISTRY(PhysicsImage, physicsimages)
        .KELVARA_WEB_REGISTRY(Grid, grids);

    function("world", &currentWorld);
    // `new WorldScope(w)` makes w current until the scope's delete(), which restores the world
    // current before; scopes end in the reverse order of their making, as in C++.
    class_<WorldScope>("WorldScope").constructor<World&>();
}

#undef KELVARA_WEB_REGISTRY

// ==== Global functions ====

val pointsToArray(const std::vector<Point>& points)
{
    val out = val::array();
    for (const Point& p : points) {
        out.call<void>("push", p);
    }
    return out;
}

val lineCircleIntersections(const Point& p1, const Point& p2, const Point& centre, float radius)
{
    return pointsToArray(LineCircleIntersections(p1, p2, centre, radius));
}

int pointInPolygon(float px, float py, const val& polygon)
{
    return PointInPolygon(px, py, emscripten::vecFromJSArray<float>(polygon));
}

void bindFunctions()
{
    emscripten::value_array<Point>("Point").element(emscripten::index<0>()).element(emscripten::index<1>());

    function("InitWorld", &InitWorld);
    function("SetBounds", &SetBounds);
    function("SetZoom", &SetZoom);
    function("MoveCamera", &MoveCamera);
    function("SetCamera", &SetCamera);
    function("SetThreads", &SetThreads);
    function("UpdateWorld", &UpdateWorld);
    function("FindVerlet", &FindVerlet);
    function("CollideVerlets", &CollideVerlets);
    function("UpdateConstraints", &UpdateConstraints);
    function("CollideConstraints", &CollideConstraints);
    function("CollidePolysegs", &CollidePolysegs);
    function("CollideVerletPolysegs", &CollideVerletPolysegs);
    function("RotatePolyseg", &RotatePolyseg);
    function("AddIDExclusion", &AddIDExclusion);
    function("AddIDALL", &AddIDALL);

    function("SegmentsIntersect", &SegmentsIntersect);
    function("LineCircleIntersections", &lineCircleIntersections);
    function("PushOutOfCircle", &PushOutOfCircle);
    function("PointAwayFrom", &PointAwayFrom);
    function("EdgeCrossesRay", &EdgeCrossesRay);
    function("PointInPolygon", &pointInPolygon);

    function("DrawWorld", &DrawWorld);
    function("DrawConstraints", &DrawConstraints);
    function("DrawVerlets", &DrawVerlets);
    function("DrawPolysegs", &DrawPolysegs);
    function("DrawPhysicsImages", &DrawPhysicsImages);
    function("DrawImageZoomed", &DrawImageZoomed);
    function("DrawImageOnScreen", &DrawImageOnScreen);
    function("DrawVerletOval", &DrawVerletOval);
    function("DrawLineZoomed", &DrawLineZoomed);

    emscripten::constant("kVersionString", std::string(kVersionString));
}

// ==== The drawing layer ====

// What names a picture to a script's drawing layer: its address, which the script learns for
// each picture it makes with web.imageKey(image).
double imageKey(const Image& image) { return static_cast<double>(reinterpret_cast<std::uintptr_t>(&image)); }

double imageKeyOf(const ImageRef& image) { return image ? imageKey(*image) : 0.0; }

// A drawing layer written in JavaScript: every call of the engine's drawing goes to the
// script's object (web/js/post.js fills in what it leaves out). The engine hands polygons over
// as arrays and pictures by their keys.
class ScriptDrawLayer : public emscripten::wrapper<DrawLayer> {
public:
    EMSCRIPTEN_WRAPPER(ScriptDrawLayer);

    int windowWidth() const override { return call<int>("windowWidth"); }
    int windowHeight() const override { return call<int>("windowHeight"); }
    void clearScreen() override { call<void>("clearScreen"); }
    void present(bool vsync) override { call<void>("present", vsync); }
    void setColor(int r, int g, int b) override { call<void>("setColor", r, g, b); }
    void setAlpha(float alpha) override { call<void>("setAlpha", alpha); }
    void setBlend(int mode) override { call<void>("setBlend", mode); }
    void setRotation(float degrees) override { call<void>("setRotation", degrees); }
    void setScale(float sx, float sy) override { call<void>("setScale", sx, sy); }
    void drawLine(float x1, float y1, float x2, float y2) override { call<void>("drawLine", x1, y1, x2, y2); }
    void drawOval(float x, float y, float w, float h) override { call<void>("drawOval", x, y, w, h); }
    void drawPolygon(const std::vector<float>& xy) override
    {
        val points = val::array();
        for (const float v : xy) {
            points.call<void>("push", v);
        }
        call<void>("drawPolygon", points);
    }
    void drawImage(const Image& image, float x, float y, int frame) override
    {
        call<void>("drawImage", imageKey(image), x, y, frame);
    }
    void drawText(const std::string& text, float x, float y) override { call<void>("drawText", text, x, y); }
};

void bindDrawLayer()
{
    class_<DrawLayer>("DrawLayer")
        .allow_subclass<ScriptDrawLayer>("ScriptDrawLayer")
        .function("windowWidth", &DrawLayer::windowWidth, emscripten::pure_virtual())
        .function("windowHeight", &DrawLayer::windowHeight, emscripten::pure_virtual());
    class_<NullDrawLayer, emscripten::base<DrawLayer>>("NullDrawLayer").constructor<int, int>();
    function("setDrawLayer", &setDrawLayer, allow_raw_pointers());
    function("web_imageKey", &imageKeyOf);
    // `new DrawLayerScope(layer)` installs the layer until the scope's delete()
    class_<DrawLayerScope>("DrawLayerScope").constructor<DrawLayer&>();
}

}  // namespace

EMSCRIPTEN_BINDINGS(kelvara_world)
{
    bindWorld();
    bindFunctions();
    bindDrawLayer();
}

}  // namespace kelvara::web
