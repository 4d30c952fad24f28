// spawner.cpp: the demonstration's box: four particles, six constraints and one image.
#include "spawner.hpp"

#include "box_spawn.hpp"

namespace kelvara::demo {

// A 2 x 2 box of particles A (top left), B (top right), C (bottom right), D (bottom left),
// built from the seven numbers of drawBoxSpawn. Only A gets a velocity (minus its offsets, up
// to 14 pixels per step); the constraints carry it to the rest of the box. All four particles
// share the box's number as collision ID, so a box never collides with itself.
void SpawnBox(int boxcount, const kelvara::ImageRef& blockimage, platform::Random& random)
{
    const BoxSpawn box = drawBoxSpawn(random);
    const float x = static_cast<float>(box.x0);
    const float y = static_cast<float>(box.y0 + 400);

    auto particle = [boxcount](float px, float py, float ox, float oy, float friction) {
        return Verlet::Create(px, py, /*radius=*/2.0f, /*mass=*/1.0f, /*id=*/boxcount, /*active=*/1, ox, oy, friction,
                              /*fluid=*/0, /*flrad=*/0.0f, /*fllen=*/0.0f, /*flflex=*/0.0f,
                              /*flflexi=*/0.0f, /*flid=*/0);
    };
    const Ref<Verlet> a = particle(x, y, box.offsetX, box.offsetY, 0.0001f);
    const Ref<Verlet> b = particle(x + 2.0f, y, 0.0f, 0.0f, 0.1f);
    const Ref<Verlet> c = particle(x + 2.0f, y + 2.0f, 0.0f, 0.0f, 0.1f);
    const Ref<Verlet> d = particle(x, y + 2.0f, 0.0f, 0.0f, 0.1f);

    for (const Ref<Verlet>& v : {a, b, c, d}) {
        v->color(box.r, box.g, box.b);
    }

    // Stiff, unbreakable, not solid; a negative length takes the particles' current distance.
    auto join = [](const Ref<Verlet>& first, const Ref<Verlet>& second) {
        return Constraint::Create(first, second, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/0,
                                  /*length=*/-1.0f);
    };
    join(a, b);
    const Ref<Constraint> diagonal = join(a, c);
    // The image rides on the A-C diagonal. Autorotate 1 keeps the diagonal's starting angle,
    // so the image starts unturned and then turns with the box. 30 x 30 at 0.2 shows as 6 x 6.
    const Ref<PhysicsImage> image = PhysicsImage::Create(diagonal, blockimage, box.r, box.g, box.b, /*alpha=*/1.0f,
                                                         /*sclx=*/1.0f, /*scly=*/1.0f, kBlendAlpha,
                                                         /*autorotate=*/1);
    image->scale(0.2f, 0.2f);
    join(a, d);
    join(b, c);
    join(b, d);
    join(c, d);
}

}  // namespace kelvara::demo
