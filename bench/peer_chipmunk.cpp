// peer_chipmunk.cpp: the demonstration's scene built with Chipmunk2D 7 (Debian's
// libchipmunk-dev), for the side-by-side table of bench/run-peers.sh.
//
// Each demo box (four discs of radius 2 on the corners of a 2 x 2 square, held by six stiff
// constraints) is one body with one rounded box shape: a 2 x 2 square grown by a radius of 2,
// the closest single shape to the four discs. It starts with the motion the demo box gets
// from its corner A (see boxMotion). Units are the demo's: pixels, and one step is one time
// unit. No gravity; damping 0.998 per step as in the demo; walls are thick static boxes
// around the 800 x 800 world. Friction 0.1 and elasticity 0.9, like the demo's contacts.
//
//   peer-chipmunk --boxes 5000 [--variant bbtree|hash[,ITERATIONS]]  (default bbtree,5)
#include <chipmunk/chipmunk.h>

#include <string>

#include "scene_driver.hpp"

namespace {

using namespace kelvara::bench;

constexpr cpFloat kWorldPixels = 800.0;
constexpr cpFloat kWallPixels = 100.0;  // thick, so a crowd cannot push a box through

class ChipmunkScene {
public:
    explicit ChipmunkScene(const RunOptions& options) : space_(cpSpaceNew())
    {
        const std::string& variant = options.variant;
        const std::size_t comma = variant.find(',');
        index_ = variant.empty() ? "bbtree" : variant.substr(0, comma);
        if (comma != std::string::npos) {
            iterations_ = std::stoi(variant.substr(comma + 1));
        }
        cpSpaceSetIterations(space_, iterations_);
        cpSpaceSetGravity(space_, cpv(0.0, 0.0));
        cpSpaceSetDamping(space_, 0.998);  // velocity kept per time unit, here one step
        if (index_ == "hash") {
            // cells about the size of a box; about ten cells per box expected
            cpSpaceUseSpatialHash(space_, 6.0, options.boxes * 10 + 1000);
        }
        cpBody* walls = cpSpaceGetStaticBody(space_);
        const cpFloat w = kWorldPixels;
        const cpFloat t = kWallPixels;
        auto wall = [&](cpFloat left, cpFloat bottom, cpFloat right, cpFloat top) {
            cpShape* shape = cpSpaceAddShape(space_, cpBoxShapeNew2(walls, cpBBNew(left, bottom, right, top), 0.0));
            cpShapeSetFriction(shape, 0.1);
            cpShapeSetElasticity(shape, 0.9);
        };
        wall(-t, -t, 0.0, w + t);   // left
        wall(w, -t, w + t, w + t);  // right
        wall(-t, -t, w + t, 0.0);   // top (y grows downward, as in the demo)
        wall(-t, w, w + t, w + t);  // bottom
    }
    ~ChipmunkScene()
    {
        cpSpaceFree(space_);  // the bodies and shapes go with the process
    }
    ChipmunkScene(const ChipmunkScene&) = delete;
    ChipmunkScene& operator=(const ChipmunkScene&) = delete;

    void spawn()
    {
        const BoxMotion m = boxMotion(kelvara::demo::drawBoxSpawn());
        constexpr cpFloat kMass = 4.0;     // four particles of mass 1
        constexpr cpFloat kInertia = 8.0;  // four unit masses at sqrt(2) from the centre
        cpBody* body = cpSpaceAddBody(space_, cpBodyNew(kMass, kInertia));
        cpBodySetPosition(body, cpv(m.centreX, m.centreY));
        cpBodySetVelocity(body, cpv(m.velocityX, m.velocityY));
        cpBodySetAngularVelocity(body, m.spin);
        cpShape* shape = cpSpaceAddShape(space_, cpBoxShapeNew(body, 2.0, 2.0, 2.0));
        cpShapeSetFriction(shape, 0.1);
        cpShapeSetElasticity(shape, 0.9);
    }
    void step() { cpSpaceStep(space_, 1.0); }
    void draw() {}
    std::string describe() const { return "rounded_box_" + index_ + "_iterations" + std::to_string(iterations_); }

private:
    cpSpace* space_;
    std::string index_;
    int iterations_ = 5;
};

}  // namespace

int main(int argc, char** argv) { return runSceneProgram<ChipmunkScene>("chipmunk", argc, argv); }
