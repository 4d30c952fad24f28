// sandbox_draw.cpp: the frame's picture: the world, the contact marks, the scene's overlay,
// the dragged particle and a status line.
#include "sandbox.hpp"

#include <algorithm>

#include <kelvara/platform/detail/text.hpp>

namespace kelvara::sandbox {

namespace {

constexpr float kGridLinesFrom = 40.0f;  // window pixels: finer cells would grey the whole view
constexpr float kStatusX = 6.0f;         // the status line's top-left corner, window pixels
constexpr float kStatusY = 4.0f;
constexpr float kPlateMargin = 4.0f;  // the plate under it reaches this far past the text

}  // namespace

void Sandbox::draw()
{
    if (!scene_) {
        return;
    }
    if (debugDrawing_) {
        DrawWorld();
        drawGridLines();
    } else {
        scene_->drawPlain();
    }
    drawMarks();
    scene_->drawOverlay();
    DrawLayer& layer = drawLayer();
    if (grabbed_) {
        layer.setColor(255, 220, 0);
        drawWorldCircle(grabbed_->X, grabbed_->Y, std::max(grabbed_->Siz, 2.0f) + 4.0f);
    }
    drawStatus();
    layer.setColor(255, 255, 255);
}

// The last step's wall contacts (its events), through the view: a red disc where a particle
// met a wall.
void Sandbox::drawMarks() const
{
    DrawLayer& layer = drawLayer();
    layer.setAlpha(1.0f);
    layer.setBlend(kBlendAlpha);
    layer.setColor(255, 60, 60);
    const World& w = *world_;
    const float r = 4.0f * w.zoomx;
    for (const Point& c : marks_.contacts) {
        const Point at = worldToScreen(c[0], c[1]);
        layer.drawOval(at[0] - r, at[1] - r, 2.0f * r, 2.0f * r);
    }
}

// The broad phase's cells, when they are wide enough on the screen to tell apart.
void Sandbox::drawGridLines() const
{
    const World& w = *world_;
    if (w.gridactive == 0 || static_cast<float>(w.gridsize) * w.zoomx < kGridLinesFrom) {
        return;
    }
    DrawLayer& layer = drawLayer();
    layer.setColor(70, 70, 90);
    const float left = static_cast<float>(w.boundleft);
    const float top = static_cast<float>(w.boundtop);
    const float right = left + static_cast<float>(w.gridcolumns * w.gridsize);
    const float bottom = top + static_cast<float>(w.gridrows * w.gridsize);
    for (int c = 0; c <= w.gridcolumns; ++c) {
        const float x = left + static_cast<float>(c * w.gridsize);
        drawWorldLine(x, top, x, bottom);
    }
    for (int r = 0; r <= w.gridrows; ++r) {
        const float y = top + static_cast<float>(r * w.gridsize);
        drawWorldLine(left, y, right, y);
    }
}

// Scene and particle count in the top-left corner: what a screenshot needs to say what it
// shows. Timings are left to the panel, so a screenshot of a run is the same every time. The
// line lies on a dark plate of its own size, so the world under it cannot cover it.
void Sandbox::drawStatus() const
{
    const SceneEntry& entry = sceneList()[static_cast<std::size_t>(sceneIndex_)];
    std::string line =
        std::to_string(sceneIndex_ + 1) + " " + entry.title + "   " + std::to_string(counts_.particles) + " particles";
    if (paused_) {
        line += "   paused";
    }
    DrawLayer& layer = drawLayer();
    layer.setBlend(kBlendAlpha);
    platform::detail::TextMask size;
    if (platform::detail::renderText(line, size)) {
        const float right = kStatusX + static_cast<float>(size.width) + kPlateMargin;
        const float bottom = kStatusY + static_cast<float>(size.height) + kPlateMargin;
        const float left = kStatusX - kPlateMargin, top = kStatusY - kPlateMargin;
        layer.setColor(0, 0, 0);
        layer.setAlpha(0.75f);
        layer.drawPolygon({left, top, right, top, right, bottom, left, bottom});
    }
    layer.setColor(255, 255, 255);
    layer.setAlpha(1.0f);
    layer.drawText(line, kStatusX, kStatusY);
}

}  // namespace kelvara::sandbox
