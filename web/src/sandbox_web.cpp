// sandbox_web.cpp: the sandbox in a page. The sandbox (sandbox/sandbox.hpp) runs as in its
// window, drawing into the headless layer's pixels, which the page puts on its canvas; the
// page's events arrive as the sandbox's input events; one sandbox to a module instance, since
// its world is the instance's current one. Also the hashed scenes of scenes.hpp and
// sandbox_scenes.hpp and the timed step, for the page's tests.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "fingerprint.hpp"
#include "pictures_web.hpp"
#include "sandbox.hpp"
#include "sandbox_scenes.hpp"
#include "scenes.hpp"

namespace kelvara::web {

namespace {

using emscripten::val;
using sandbox::InputEvent;

constexpr int kCanvasSize = sandbox::kWorldSize;  // the world seen at zoom 1, without the panel

class WebSandbox {
public:
    explicit WebSandbox(double seed) : sandbox_(static_cast<std::uint64_t>(seed))
    {
        layer_.setRecording(false);
        frame_.resize(static_cast<std::size_t>(kCanvasSize) * kCanvasSize * 4);
        DrawLayerScope scope(layer_);
        sandbox_.selectScene(0);
    }

    // ==== Scenes ====
    int sceneCount() const { return static_cast<int>(sandbox::sceneList().size()); }
    std::string sceneName(int i) const { return entry(i) ? entry(i)->name : ""; }
    std::string sceneTitle(int i) const { return entry(i) ? entry(i)->title : ""; }
    int sceneIndex() const { return sandbox_.sceneIndex(); }
    void selectScene(int i)
    {
        DrawLayerScope scope(layer_);
        sandbox_.selectScene(i);
    }

    // ==== Input: window pixels of the canvas; codes as sandbox/input.hpp ====
    void press(int code) { handle({InputEvent::Kind::Press, code}); }
    void release(int code) { handle({InputEvent::Kind::Release, code}); }
    void move(float x, float y) { handle({InputEvent::Kind::Move, 0, x, y}); }
    void wheel(int notches) { handle({InputEvent::Kind::Wheel, 0, 0.0f, 0.0f, notches}); }

    // ==== A frame: the step (unless paused), then the picture ====
    void update()
    {
        DrawLayerScope scope(layer_);
        sandbox_.update();
    }
    // The frame's RGBA bytes, row by row: a view into the module's memory, good until the
    // next draw.
    val draw()
    {
        DrawLayerScope scope(layer_);
        layer_.clearScreen();
        sandbox_.draw();
        layer_.present(false);
        std::size_t at = 0;
        for (int y = 0; y < kCanvasSize; ++y) {
            for (int x = 0; x < kCanvasSize; ++x) {
                const platform::Rgba px = layer_.presentedPixel(x, y);
                frame_[at++] = px.r;
                frame_[at++] = px.g;
                frame_[at++] = px.b;
                frame_[at++] = 255;
            }
        }
        return val(emscripten::typed_memory_view(frame_.size(), frame_.data()));
    }
    int canvasSize() const { return kCanvasSize; }

    // ==== What the panel shows ====
    bool paused() const { return sandbox_.paused(); }
    void setPaused(bool on) { sandbox_.setPaused(on); }
    void stepOnce() { sandbox_.stepOnce(); }
    bool debugDrawing() const { return sandbox_.debugDrawing(); }
    void setDebugDrawing(bool on) { sandbox_.setDebugDrawing(on); }
    bool gridOn() const { return sandbox_.gridOn(); }
    void setGrid(bool on)
    {
        DrawLayerScope scope(layer_);
        sandbox_.setGrid(on);
    }
    void reset() { selectScene(sandbox_.sceneIndex()); }
    double steps() const { return static_cast<double>(sandbox_.steps()); }
    // The five stages of the last step from the world's profile: [{name, ms}, ...] in the order
    // the step runs them.
    val stageTimes() const
    {
        val out = val::array();
        const StageTimes& t = sandbox_.lastTimes();
        for (int i = 0; i < sandbox::kStages; ++i) {
            val stage = val::object();
            stage.set("name", std::string(sandbox::kStageNames[i]));
            stage.set("ms", sandbox::stageTime(t, i));
            out.call<void>("push", stage);
        }
        return out;
    }
    val counts() const
    {
        const sandbox::Counts& c = sandbox_.counts();
        val out = val::object();
        out.set("particles", c.particles);
        out.set("constraints", c.constraints);
        out.set("solid", c.solid);
        out.set("segments", c.segments);
        out.set("wallContacts", c.wallContacts);
        out.set("segmentContacts", c.segmentContacts);
        out.set("fluidLinks", c.fluidLinks);
        out.set("breaks", c.breaks);
        out.set("reactions", c.reactions);
        out.set("pairContacts", static_cast<double>(c.pairContacts));
        return out;
    }
    val claim() const
    {
        const sandbox::Claim c = sandbox_.scene().claim();
        val out = val::object();
        out.set("text", c.text);
        out.set("holds", c.holds);
        return out;
    }
    std::string report() const { return sandbox_.report(); }
    // The scene's settings: [{label, min, max, whole, value}, ...]; setParam(i, v) sets one.
    val params()
    {
        val out = val::array();
        for (const sandbox::Param& p : sandbox_.scene().params()) {
            val param = val::object();
            param.set("label", p.label);
            param.set("min", p.min);
            param.set("max", p.max);
            param.set("whole", p.whole);
            param.set("value", *p.value);
            out.call<void>("push", param);
        }
        return out;
    }
    void setParam(int i, float value)
    {
        const std::vector<sandbox::Param> params = sandbox_.scene().params();
        if (i >= 0 && i < static_cast<int>(params.size())) {
            *params[static_cast<std::size_t>(i)].value = value;
        }
    }
    // The particle the pointer holds: {index, x, y}, or null.
    val grabbed() const
    {
        const Ref<Verlet>& v = sandbox_.grabbed();
        if (!v) {
            return val::null();
        }
        val out = val::object();
        out.set("index", v->index);
        out.set("x", v->X);
        out.set("y", v->Y);
        return out;
    }
    // Particle `i` of the scene's world: {x, y}, or null past the count.
    val particle(int i)
    {
        const World& w = sandbox_.simWorld();
        if (i < 0 || i >= w.verletcount) {
            return val::null();
        }
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        val out = val::object();
        out.set("x", v.X);
        out.set("y", v.Y);
        return out;
    }
    // demo::PositionsHash of the scene's world, as 16 hexadecimal digits.
    std::string positionsHash() { return hexHash(demo::PositionsHash(sandbox_.simWorld())); }
    // The view: {camx, camy, zoom}.
    val view()
    {
        const World& w = sandbox_.simWorld();
        val out = val::object();
        out.set("camx", w.camx);
        out.set("camy", w.camy);
        out.set("zoom", w.zoomx);
        return out;
    }

private:
    static const sandbox::SceneEntry* entry(int i)
    {
        const auto& list = sandbox::sceneList();
        return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
    }
    void handle(const InputEvent& e)
    {
        DrawLayerScope scope(layer_);
        sandbox_.handle(e);
    }

    platform::HeadlessDrawLayer layer_{kCanvasSize, kCanvasSize};
    sandbox::Sandbox sandbox_;
    std::vector<std::uint8_t> frame_;
};

bool registerPicture(const std::string& name, int width, int height, const val& rgba)
{
    return platform::registerPicture(name, width, height, emscripten::convertJSArrayToNumberVector<std::uint8_t>(rgba));
}

// ==== The hashed scenes and the timed step ====

val resultOf(const SceneResult& r)
{
    val out = val::object();
    out.set("scene", r.name);
    out.set("hash", hexHash(r.hash));
    out.set("particles", r.particles);
    return out;
}

// The determinism test's scenes, then the sandbox's.
val sceneNamesList()
{
    val out = val::array();
    for (const std::string& name : sceneNames()) {
        out.call<void>("push", name);
    }
    for (const std::string& name : sandboxSceneNames()) {
        out.call<void>("push", name);
    }
    return out;
}

val runOneScene(const std::string& name, int threads)
{
    const SceneResult r = runScene(name, threads);
    return resultOf(r.name.empty() ? runSandboxScene(name, threads) : r);
}

val timeSteps(int boxes, int steps)
{
    const StepTiming t = timeDemoSteps(boxes, steps);
    val out = val::object();
    out.set("boxes", t.boxes);
    out.set("steps", t.steps);
    out.set("mean_ms", t.meanMs);
    out.set("median_ms", t.medianMs);
    out.set("hash", hexHash(t.hash));
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(kelvara_sandbox)
{
    emscripten::class_<WebSandbox>("Sandbox")
        .constructor<double>()
        .function("sceneCount", &WebSandbox::sceneCount)
        .function("sceneName", &WebSandbox::sceneName)
        .function("sceneTitle", &WebSandbox::sceneTitle)
        .function("sceneIndex", &WebSandbox::sceneIndex)
        .function("selectScene", &WebSandbox::selectScene)
        .function("press", &WebSandbox::press)
        .function("release", &WebSandbox::release)
        .function("move", &WebSandbox::move)
        .function("wheel", &WebSandbox::wheel)
        .function("update", &WebSandbox::update)
        .function("draw", &WebSandbox::draw)
        .function("canvasSize", &WebSandbox::canvasSize)
        .function("paused", &WebSandbox::paused)
        .function("setPaused", &WebSandbox::setPaused)
        .function("stepOnce", &WebSandbox::stepOnce)
        .function("debugDrawing", &WebSandbox::debugDrawing)
        .function("setDebugDrawing", &WebSandbox::setDebugDrawing)
        .function("gridOn", &WebSandbox::gridOn)
        .function("setGrid", &WebSandbox::setGrid)
        .function("reset", &WebSandbox::reset)
        .function("steps", &WebSandbox::steps)
        .function("stageTimes", &WebSandbox::stageTimes)
        .function("counts", &WebSandbox::counts)
        .function("claim", &WebSandbox::claim)
        .function("report", &WebSandbox::report)
        .function("params", &WebSandbox::params)
        .function("setParam", &WebSandbox::setParam)
        .function("grabbed", &WebSandbox::grabbed)
        .function("particle", &WebSandbox::particle)
        .function("positionsHash", &WebSandbox::positionsHash)
        .function("view", &WebSandbox::view);
    emscripten::function("registerPicture", &registerPicture);
    emscripten::function("sceneNames", &sceneNamesList);
    emscripten::function("runScene", &runOneScene);
    emscripten::function("timeSteps", &timeSteps);
}

}  // namespace kelvara::web
