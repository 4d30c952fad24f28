// sandbox.cpp: scenes in worlds of their own, and what the keys, buttons and pointer do.
#include "sandbox.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include <kelvara/platform/random.hpp>

namespace kelvara::sandbox {

namespace {

constexpr float kGrabReach = 24.0f;   // window pixels: how near the pointer a particle is grabbed
constexpr float kThrowLimit = 20.0f;  // units per step: the most a released particle keeps
constexpr float kPanStep = 8.0f;      // window pixels per frame while an arrow is held
constexpr float kZoomNotch = 1.25f;   // zoom factor per wheel notch
constexpr float kZoomMin = 0.25f;
constexpr float kZoomMax = 8.0f;
constexpr int kSmallestCell = 8;  // the demonstration's cell size

std::string point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", static_cast<double>(x), static_cast<double>(y));
    return text;
}

}  // namespace

double stageTime(const StageTimes& times, int stage)
{
    const double all[kStages] = {times.particles, times.constraints, times.segments, times.walls, times.links};
    return all[stage];
}

Sandbox::Sandbox(std::uint64_t seed, int threads) : seed_(seed), threads_(threads), history_(kHistory, 0.0f) {}

Sandbox::~Sandbox()
{
    // the scene holds objects of the world, and the world must stop being current last
    scene_.reset();
    scope_.reset();
    world_.reset();
}

// ==== Scenes ====

void Sandbox::selectScene(int index)
{
    const auto& scenes = sceneList();
    if (index < 0 || index >= static_cast<int>(scenes.size())) {
        return;
    }
    // a reset keeps the scene's settings: the values are read back into the new scene
    std::vector<float> kept;
    if (scene_ && index == sceneIndex_) {
        for (const Param& p : scene_->params()) {
            kept.push_back(*p.value);
        }
    }
    grabbed_.reset();
    scene_.reset();
    scope_.reset();
    world_ = std::make_unique<World>();
    scope_ = std::make_unique<WorldScope>(*world_);
    InitWorld();  // camera and zoom; the bounds are the world's, not the window's
    SetBounds(0, 0, kWorldSize, kWorldSize);
    SetThreads(threads_);
    world_->zoomcenterx = static_cast<float>(kWorldSize / 2);
    world_->zoomcentery = static_cast<float>(kWorldSize / 2);
    platform::SeedRnd(seed_);  // every build of a scene draws the same numbers
    sceneIndex_ = index;
    scene_ = scenes[static_cast<std::size_t>(index)].make();
    const std::vector<Param> params = scene_->params();
    for (std::size_t i = 0; i < kept.size() && i < params.size(); ++i) {
        *params[i].value = kept[i];
    }
    scene_->build();
    applyView();
    keepGridFitting();
    steps_ = 0;
    pendingSteps_ = 0;
    std::fill(history_.begin(), history_.end(), 0.0f);
    historyNext_ = 0;
    counts_ = {};
    marks_ = {};
    wallContactsTotal_ = 0;
    countAfterStep();
    kept_.clear();
    keepFrame();
    log("scene " + std::to_string(index + 1) + " " + scenes[static_cast<std::size_t>(index)].name);
}

void Sandbox::reset() { selectScene(sceneIndex_); }

void Sandbox::setPaused(bool on)
{
    paused_ = on;
    log(on ? "pause" : "resume");
}

void Sandbox::stepOnce()
{
    if (paused_) {
        ++pendingSteps_;
        log("single step");
    }
}

void Sandbox::setDebugDrawing(bool on)
{
    debugDrawing_ = on;
    log(on ? "debug drawing on" : "debug drawing off");
}

bool Sandbox::gridOn() const { return world_ && world_->gridactive != 0; }

void Sandbox::setGrid(bool on)
{
    if (on) {
        Grid::Activate(std::max(kSmallestCell, world_->maxsize));
        log("grid on (" + std::to_string(world_->gridsize) + "-unit cells)");
    } else {
        world_->gridactive = 0;  // the particle pass tests all pairs again
        log("grid off (all pairs)");
    }
}

// The scene's view: with screen = (world + cam - centre) * zoom + centre, the world point P is
// at the zoom centre when cam = centre - P.
void Sandbox::applyView()
{
    const View v = scene_->view();
    const World& w = *world_;
    SetZoom(v.zoom, v.zoom);
    SetCamera(w.zoomcenterx - v.centreX, w.zoomcentery - v.centreY);
}

void Sandbox::resetView()
{
    if (!scene_) {
        return;
    }
    applyView();
    char text[96];
    const World& w = *world_;
    std::snprintf(text, sizeof text, "view reset: zoom %.4g, camera (%.1f, %.1f)", static_cast<double>(w.zoomx),
                  static_cast<double>(w.camx), static_cast<double>(w.camy));
    log(text);
}

// The grid's cells must be at least as wide as the reach of the pair test, which grows when
// a larger particle is made.
void Sandbox::keepGridFitting()
{
    World& w = *world_;
    if (w.gridactive != 0 && w.gridsize < w.maxsize) {
        Grid::Activate(w.maxsize);
    }
}

// ==== Input ====

void Sandbox::handle(const InputEvent& e)
{
    switch (e.kind) {
        case InputEvent::Kind::Press: press(e); break;
        case InputEvent::Kind::Release: release(e.code); break;
        case InputEvent::Kind::Move: move(e.x, e.y); break;
        case InputEvent::Kind::Wheel: zoomAbout(mouseX_, mouseY_, e.wheel); break;
    }
}

void Sandbox::press(const InputEvent& e)
{
    const int code = e.code;
    if (code >= '1' && code <= '9') {
        selectScene(code - '1');
        return;
    }
    switch (code) {
        case kMouseLeft: grab(mouseX_, mouseY_); break;
        case kMouseMiddle: panning_ = true; break;
        case kMouseRight: {
            const Point at = screenToWorld(mouseX_, mouseY_);
            scene_->spawn(at[0], at[1]);
            keepGridFitting();
            log("spawn at " + point(at[0], at[1]));
            break;
        }
        case kKeySpace: setPaused(!paused_); break;
        case kKeyBracketLeft:
        case kKeyBracketRight:
            scrubbing_ = code == kKeyBracketLeft ? -1 : 1;
            scrubbed_ = true;
            rewindBy(scrubbing_);
            break;
        case kKeyPeriod: stepOnce(); break;
        case 'D': setDebugDrawing(!debugDrawing_); break;
        case 'G': setGrid(!gridOn()); break;
        case 'R': reset(); break;
        case 'C': resetView(); break;
        case kKeyEscape:
            quit_ = true;
            log("quit");
            break;
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown: arrows_[static_cast<std::size_t>(code - kKeyLeft)] = true; break;
        default: break;
    }
}

void Sandbox::release(int code)
{
    if (code == kMouseLeft) {
        dropGrab();
    } else if (code == kKeyBracketLeft || code == kKeyBracketRight) {
        scrubbing_ = 0;
    } else if (code == kMouseMiddle) {
        panning_ = false;
    } else if (code >= kKeyLeft && code <= kKeyDown) {
        arrows_[static_cast<std::size_t>(code - kKeyLeft)] = false;
    }
}

void Sandbox::move(float x, float y)
{
    if (panning_) {
        const World& w = *world_;
        MoveCamera((x - mouseX_) / w.zoomx, (y - mouseY_) / w.zoomy);  // the world follows the pointer
    }
    mouseX_ = x;
    mouseY_ = y;
}

// Zooms by whole notches so that the world point under (sx, sy) stays there: with
// screen = (world + cam - centre) * zoom + centre, the camera moves by
// (sx - centre) * (1 / newZoom - 1 / oldZoom).
void Sandbox::zoomAbout(float sx, float sy, int notches)
{
    World& w = *world_;
    const float old = w.zoomx;
    const float next = std::clamp(old * std::pow(kZoomNotch, static_cast<float>(notches)), kZoomMin, kZoomMax);
    if (next == old || old == 0.0f) {
        return;
    }
    MoveCamera((sx - w.zoomcenterx) * (1.0f / next - 1.0f / old), (sy - w.zoomcentery) * (1.0f / next - 1.0f / old));
    SetZoom(next, next);
    char text[96];
    std::snprintf(text, sizeof text, "zoom %.4g about (%.0f, %.0f)", static_cast<double>(next), static_cast<double>(sx),
                  static_cast<double>(sy));
    log(text);
}

// ==== Dragging: the particle is pinned to the pointer while the button is held ====

void Sandbox::grab(float sx, float sy)
{
    const World& w = *world_;
    float best = kGrabReach * kGrabReach;
    Ref<Verlet> found;
    for (int i = 0; i < w.verletcount; ++i) {
        const Ref<Verlet>& v = w.verlets[static_cast<std::size_t>(i)];
        if (v->ppolyseg != 0) {
            continue;  // a segment's end moves with its segment, not alone
        }
        const Point at = worldToScreen(v->X, v->Y);
        const float d = (at[0] - sx) * (at[0] - sx) + (at[1] - sy) * (at[1] - sy);
        if (d < best) {
            best = d;
            found = v;
        }
    }
    if (!found) {
        return;
    }
    grabbed_ = found;
    grabbedActive_ = found->active;
    found->active = 0;  // the solver moves it no more: the pointer pulls with all its might
    grabTarget_ = screenToWorld(sx, sy);
    grabMotion_ = {0.0f, 0.0f};
    log("grab particle " + std::to_string(found->index) + " at " + point(found->X, found->Y));
}

void Sandbox::applyDrag(bool releasing)
{
    if (!grabbed_) {
        return;
    }
    Verlet& p = *grabbed_;
    if (p.deleted != 0) {  // a reaction took it
        log("particle lost");
        grabbed_.reset();
        return;
    }
    grabTarget_ = screenToWorld(mouseX_, mouseY_);
    const Point motion{grabTarget_[0] - p.X, grabTarget_[1] - p.Y};
    if (!releasing || motion[0] != 0.0f || motion[1] != 0.0f) {
        grabMotion_ = motion;  // a release keeps the last frame's motion unless the pointer moved since
    }
    p.OX = p.X;  // the move shows as its velocity to the wall contacts
    p.OY = p.Y;
    p.X = grabTarget_[0];
    p.Y = grabTarget_[1];
    if (!releasing && (motion[0] != 0.0f || motion[1] != 0.0f)) {
        log("drag particle " + std::to_string(p.index) + " to " + point(p.X, p.Y));
    }
}

void Sandbox::dropGrab()
{
    if (!grabbed_) {
        return;
    }
    applyDrag(/*releasing=*/true);  // to where the pointer let go, though no frame has run since it got there
    if (!grabbed_) {
        return;
    }
    Verlet& p = *grabbed_;
    p.active = grabbedActive_;
    // it leaves with the pointer's last move, so a quick flick throws it
    const float speed = std::hypot(grabMotion_[0], grabMotion_[1]);
    const float keep = speed > kThrowLimit ? kThrowLimit / speed : 1.0f;
    p.OX = p.X - grabMotion_[0] * keep;
    p.OY = p.Y - grabMotion_[1] * keep;
    log("release particle " + std::to_string(p.index) + " at " + point(p.X, p.Y));
    grabbed_.reset();
}

// ==== The frame ====

void Sandbox::update()
{
    if (!scene_) {
        return;
    }
    const World& w = *world_;
    const float panX = static_cast<float>(arrows_[0]) - static_cast<float>(arrows_[2]);
    const float panY = static_cast<float>(arrows_[1]) - static_cast<float>(arrows_[3]);
    if (panX != 0.0f || panY != 0.0f) {
        MoveCamera(panX * kPanStep / w.zoomx, panY * kPanStep / w.zoomy);
    }
    applyDrag(/*releasing=*/false);
    if (scrubbing_ != 0) {  // held [ or ]: a kept frame further each frame
        if (!scrubbed_) {
            rewindBy(scrubbing_);
        }
        scrubbed_ = false;
        return;
    }
    if (paused_ && pendingSteps_ == 0) {
        return;
    }
    if (pendingSteps_ > 0) {
        --pendingSteps_;
    }
    forgetFramesAfterShown();
    scene_->beforeStep(steps_);
    keepGridFitting();
    step();
    scene_->afterStep(counts_);
    ++steps_;
    keepFrame();
}

void Sandbox::log(const std::string& line) const
{
    ++actions_;
    if (log_ != nullptr) {
        *log_ << line << std::endl;  // flushed: a test waits for each line
    }
}

}  // namespace kelvara::sandbox
