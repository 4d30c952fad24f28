// scenes.cpp: the list of scenes and the helpers they share for drawing through the view.
#include "scene.hpp"

#include <cctype>
#include <cmath>

namespace kelvara::sandbox {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Positions in it are the indices findScene returns, so reordering the entries
// changes those numbers.
const std::vector<SceneEntry>& sceneList()
{
    static const std::vector<SceneEntry> kScenes = {
        {"boxes", "Boxes", makeBoxes}, {"funnel", "Funnel", makeFunnel}, {"ropes", "Ropes and cloth", makeRopes},
        {"walls", "Walls", makeWalls}, {"fluids", "Fluids", makeFluids}, {"filters", "Filters", makeFilters},
        {"areas", "Areas", makeAreas}, {"stress", "Stress", makeStress},
    };
    return kScenes;
}

// Matches the whole name and returns its index in sceneList, or -1: "WALLS" gives 3, "wall" gives
// -1. Only the caller's text is lowered, so the names in the table must be lower case to be found.
int findScene(const std::string& name)
{
    const auto& scenes = sceneList();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string candidate = scenes[i].name;
        bool same = candidate.size() == name.size();
        for (std::size_t k = 0; same && k < name.size(); ++k) {
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            same = std::tolower(static_cast<unsigned char>(name[k])) == candidate[k];
        }
        if (same) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The default picture, without constraint lines; a scene that needs them overrides this, as the
// walls scene does.
void Scene::drawPlain()
{
    DrawVerlets();
    DrawPolysegs();
    DrawPhysicsImages();
}

// ==== The view: the same transform the engine's drawing applies ====

Point worldToScreen(float x, float y)
{
    // The camera offset is added before zooming about the zoom centre. With camx 50, zoomcenterx
    // 400 and zoomx 2, world x 400 lands at (450 - 400) * 2 + 400 = 500. screenToWorld undoes
    // these steps in reverse, so the two must change together.
    const World& w = world();
    return {(x + w.camx - w.zoomcenterx) * w.zoomx + w.zoomcenterx,
            (y + w.camy - w.zoomcentery) * w.zoomy + w.zoomcentery};
}

Point screenToWorld(float x, float y)
{
    const World& w = world();
    // a zoom of 0 has no inverse: the view then shows every world point at the zoom centre
    const float zx = w.zoomx != 0.0f ? w.zoomx : 1.0f;
    const float zy = w.zoomy != 0.0f ? w.zoomy : 1.0f;
    return {(x - w.zoomcenterx) / zx + w.zoomcenterx - w.camx, (y - w.zoomcentery) / zy + w.zoomcentery - w.camy};
}

void drawWorldLine(float x1, float y1, float x2, float y2)
{
    const Point a = worldToScreen(x1, y1);
    const Point b = worldToScreen(x2, y2);
    drawLayer().drawLine(a[0], a[1], b[0], b[1]);
}

// Each corner goes through the view separately, so unequal zooms turn the circle into an ellipse.
void drawWorldCircle(float x, float y, float radius)
{
    constexpr int kSides = 48;
    constexpr float kTurn = 6.2831853f / static_cast<float>(kSides);
    for (int i = 0; i < kSides; ++i) {
        const float a0 = kTurn * static_cast<float>(i);
        const float a1 = kTurn * static_cast<float>(i + 1);
        drawWorldLine(x + radius * std::cos(a0), y + radius * std::sin(a0), x + radius * std::cos(a1),
                      y + radius * std::sin(a1));
    }
}

// Old positions count too, since a particle's velocity is its position minus its old one. An empty
// world passes.
bool positionsFinite()
{
    const World& w = world();
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.OX) || !std::isfinite(p.OY)) {
            return false;
        }
    }
    return true;
}

void drawConstraintLines(int r, int g, int b, bool solidOnly)
{
    const World& w = world();
    DrawLayer& layer = drawLayer();
    layer.setAlpha(1.0f);
    layer.setBlend(kBlendAlpha);
    layer.setColor(r, g, b);
    for (int i = 0; i < w.constraintcount; ++i) {
        const Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        if (solidOnly && c.solid == 0) {
            continue;
        }
        drawWorldLine(c.v1->X, c.v1->Y, c.v2->X, c.v2->Y);
    }
    // The colour goes back to white, not to the caller's previous one; alpha and blend stay as set
    // above.
    layer.setColor(255, 255, 255);
}

int countFluid(int flid)
{
    const World& w = world();
    int n = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        n += w.verlets[static_cast<std::size_t>(i)]->flid == flid ? 1 : 0;
    }
    return n;
}

}  // namespace kelvara::sandbox
