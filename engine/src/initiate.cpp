// initiate.cpp: world bounds, view and the fixed order of one world step.
#include <kelvara/initiate.hpp>

#include <algorithm>
#include <limits>

#include <kelvara/drawlayer.hpp>

#include "step/stages.hpp"

namespace kelvara {

int InitWorld()
{
    World& w = world();
    const DrawLayer& layer = drawLayer();
    const int width = layer.windowWidth();
    const int height = layer.windowHeight();
    w.boundtop = 0;
    w.boundbottom = height;
    w.boundleft = 0;
    w.boundright = width;
    w.camx = 0.0f;
    w.camy = 0.0f;
    w.zoomx = 1.0f;
    w.zoomy = 1.0f;
    // halved as integers first: an 801-pixel window has its centre at 400, not 400.5
    w.zoomcenterx = static_cast<float>(width / 2);
    w.zoomcentery = static_cast<float>(height / 2);
    return 0;
}

// Our choice: a far side beyond the range of int is held at its limit.
int SetBounds(int x, int y, int w, int h)
{
    const auto farSide = [](int from, int length) {
        const long long side = static_cast<long long>(from) + length;
        return static_cast<int>(
            std::clamp<long long>(side, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    World& wo = world();
    wo.boundleft = x;
    wo.boundtop = y;
    wo.boundright = farSide(x, w);
    wo.boundbottom = farSide(y, h);
    return 0;
}

int SetZoom(float zx, float zy)
{
    World& w = world();
    w.zoomx = zx;
    w.zoomy = zy;
    return 0;
}

int MoveCamera(float dx, float dy)
{
    World& w = world();
    w.camx = w.camx + dx;
    w.camy = w.camy + dy;
    return 0;
}

int SetCamera(float x, float y)
{
    World& w = world();
    w.camx = x;
    w.camy = y;
    return 0;
}

int SetThreads(int count)
{
    world().threads = count;
    return 0;
}

// The five stages in their fixed order, each step (step/step.cpp):
//   1. Verlet::Update: integrate, particle pairs (all pairs or grid), apply displacements
//   2. UpdateConstraints: distance constraints, `iterations` passes
//   3. CollidePolysegs: world bounds and line segments
//   4. CollideConstraints: particles against solid constraints
//   5. flconstraint::update: this step's fluid links, then drop them
// and at the end, particles removed during the step are let go.
int UpdateWorld(int steps)
{
    detail::stepWorld(world(), steps);
    return 0;
}

int ReportEvents(int on)
{
    world().reportevents = on != 0 ? 1 : 0;
    return 0;
}

}  // namespace kelvara
