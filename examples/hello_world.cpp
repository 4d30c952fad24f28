// hello_world: the smallest Kelvara program: a pendulum and a dropped ball, stepped and printed.
//
// No window is needed: until a program installs a drawing layer, the engine uses a null one
// of 800 x 800 that draws nothing, so the world can be set up and stepped anywhere.

#include <cmath>
#include <cstdio>

#include <kelvara/kelvara.hpp>

using namespace kelvara;

int main()
{
    // The world every engine function works on. It starts with gravity pulling down the
    // screen (y grows downward) by 0.07 units per step per step.
    World& w = world();
    InitWorld();  // the world's bounds become the window: (0, 0) to (800, 800)

    // A particle is a disc. Velocity is never stored: it is the step from the old position to
    // the current one, and the old position is the start plus the two offsets, so offsets of 0
    // make a particle at rest. The bob and the ball below leave the offsets, the friction and
    // the fluid settings at 0 too.
    Ref<Verlet> anchor = Verlet::Create(/*x=*/400, /*y=*/100, /*radius=*/4, /*mass=*/1, /*id=*/1, /*active=*/0,
                                        /*oldOffsetX=*/0, /*oldOffsetY=*/0, /*friction=*/0, /*fluid=*/0,
                                        /*flrad=*/0, /*fllen=*/0, /*flflex=*/0, /*flflexi=*/0, /*flid=*/0);
    Ref<Verlet> bob = Verlet::Create(/*x=*/500, /*y=*/100, /*radius=*/8, /*mass=*/1, /*id=*/2, /*active=*/1, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0);
    // The anchor is pinned (active 0); the bob hangs from it on a rope, a distance constraint.
    // A negative length takes the distance the two have now: 100.
    Ref<Constraint> rope = Constraint::Create(anchor, bob, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/0,
                                              /*length=*/-1.0f);

    // A ball dropped from the side; the bottom of the world stops it. Each particle has its
    // own collision ID: particles that share one pass through each other.
    Ref<Verlet> ball = Verlet::Create(/*x=*/200, /*y=*/600, /*radius=*/8, /*mass=*/1, /*id=*/3, /*active=*/1, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0);

    // One world step per loop: integrate, collide, solve the constraints, keep particles
    // inside the bounds. A step has no duration; a program runs one per frame.
    constexpr int kSteps = 120;
    int bounceStep = 0;
    for (int step = 1; step <= kSteps; ++step) {
        UpdateWorld(1);
        // The ball's velocity is Y - OY: it turns from falling to rising when the floor stops it.
        if (bounceStep == 0 && ball->Y - ball->OY < 0.0f) {
            bounceStep = step;
        }
        if (step % 20 == 0) {
            std::printf("step %3d   bob (%5.1f, %5.1f)   ball (%5.1f, %5.1f)\n", step, bob->X, bob->Y, ball->X,
                        ball->Y);
        }
    }

    // The rope has kept its length while the bob swung down, and the floor threw the ball back.
    const double ropeLength = std::hypot(bob->X - anchor->X, bob->Y - anchor->Y);
    std::printf("after %d steps: rope %.1f long (rest length %.1f), bob %.1f below the anchor, "
                "ball bounced off the floor (y = %d) at step %d\n",
                kSteps, ropeLength, rope->Length, bob->Y - anchor->Y, w.boundbottom, bounceStep);
    return 0;
}
