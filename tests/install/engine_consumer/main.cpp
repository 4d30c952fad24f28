// engine_consumer: a ball dropped onto a segment, and a pendulum on a rope, stepped and told.
// Built against an installed Kelvara, once with CMake's find_package and once with pkg-config.
#include <cmath>
#include <cstdio>

#include <kelvara/kelvara.hpp>

using namespace kelvara;

int main()
{
    SetBounds(0, 0, 400, 400);
    // a ball at rest above a floor segment at y = 300, and a bob hung 50 to the side of a pin
    Ref<Verlet> ball = Verlet::Create(/*x=*/100, /*y=*/200, /*radius=*/5, /*mass=*/1, /*id=*/1, /*active=*/1,
                                      /*oldOffsetX=*/0, /*oldOffsetY=*/0, /*friction=*/0, 0, 0, 0, 0, 0, 0);
    Polyseg::Create(/*x1=*/0, /*y1=*/300, /*x2=*/400, /*y2=*/300, /*friction=*/0.1f, /*id=*/9);
    Ref<Verlet> pin = Verlet::Create(300, 100, 2, 1, 2, /*active=*/0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Ref<Verlet> bob = Verlet::Create(350, 100, 4, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Ref<Constraint> rope = Constraint::Create(pin, bob, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/0,
                                              /*length=*/-1.0f);

    UpdateWorld(400);

    const double ropeLength = std::hypot(bob->X - pin->X, bob->Y - pin->Y);
    std::printf("kelvara %s: %d particles, ball at y = %.1f on the segment at y = 300, rope %.1f long (rest %.1f)\n",
                KELVARA_VERSION_STRING, world().verletcount, ball->Y, ropeLength, rope->Length);
    return ball->Y > 300.0f ? 1 : 0;
}
