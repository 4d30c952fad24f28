// peer_box2d.cpp: the demonstration's scene built with Box2D 2.4 (Debian's libbox2d-dev),
// for the side-by-side table of bench/run-peers.sh.
//
// Each demo box (four discs of radius 2 on the corners of a 2 x 2 square, held by six stiff
// constraints: a 6 x 6 outline) is one dynamic body with one 6 x 6 box polygon, the closest
// single Box2D shape; it starts with the motion the demo box gets from its corner A (see
// boxMotion). Box2D is tuned for metres: 10 pixels are 1 metre, and one step is 1/60 s.
// No gravity; damping 0.998 per step as in the demo; walls are thick static boxes around the
// 800 x 800 world. Friction 0.1 and restitution 0.9, like the demo's particle contacts.
//
//   peer-box2d --boxes 5000 [--variant VELOCITY_ITERATIONS,POSITION_ITERATIONS]  (default 5,1)
#include <box2d/box2d.h>

#include <cstdio>
#include <string>

#include "scene_driver.hpp"

namespace {

using namespace kelvara::bench;

constexpr float kPixelsPerMetre = 10.0f;
constexpr float kStepSeconds = 1.0f / 60.0f;
constexpr float kWorldPixels = 800.0f;
constexpr float kWallPixels = 100.0f;  // thick, so a crowd cannot push a box through

class Box2dScene {
public:
    explicit Box2dScene(const RunOptions& options) : world_(b2Vec2(0.0f, 0.0f))
    {
        if (!options.variant.empty()) {
            std::sscanf(options.variant.c_str(), "%d,%d", &velocityIterations_, &positionIterations_);
        }
        b2BodyDef wallDef;
        b2Body* walls = world_.CreateBody(&wallDef);
        const float half = kWorldPixels / 2.0f / kPixelsPerMetre;
        const float thick = kWallPixels / 2.0f / kPixelsPerMetre;
        const float reach = half + 2.0f * thick;
        auto wall = [&](float cx, float cy, float hx, float hy) {
            b2PolygonShape shape;
            shape.SetAsBox(hx, hy, b2Vec2(cx, cy), 0.0f);
            walls->CreateFixture(&shape, 0.0f);
        };
        wall(-thick, half, thick, reach);               // left
        wall(2.0f * half + thick, half, thick, reach);  // right
        wall(half, -thick, reach, thick);               // top
        wall(half, 2.0f * half + thick, reach, thick);  // bottom
    }

    void spawn()
    {
        const BoxMotion m = boxMotion(kelvara::demo::drawBoxSpawn());
        const float perStep = 1.0f / kStepSeconds;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(m.centreX / kPixelsPerMetre, m.centreY / kPixelsPerMetre);
        def.linearVelocity.Set(m.velocityX / kPixelsPerMetre * perStep, m.velocityY / kPixelsPerMetre * perStep);
        def.angularVelocity = m.spin * perStep;
        // v' = v / (1 + h c) = 0.998 v per step
        def.linearDamping = (1.0f / 0.998f - 1.0f) * perStep;
        def.angularDamping = def.linearDamping;
        b2Body* body = world_.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(3.0f / kPixelsPerMetre, 3.0f / kPixelsPerMetre);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.friction = 0.1f;
        fixture.restitution = 0.9f;
        body->CreateFixture(&fixture);
    }
    void step() { world_.Step(kStepSeconds, velocityIterations_, positionIterations_); }
    void draw() {}
    std::string describe() const
    {
        return "box_polygon_6px_velocity" + std::to_string(velocityIterations_) + "_position" +
               std::to_string(positionIterations_);
    }

private:
    b2World world_;
    int velocityIterations_ = 5;
    int positionIterations_ = 1;
};

}  // namespace

int main(int argc, char** argv) { return runSceneProgram<Box2dScene>("box2d", argc, argv); }
