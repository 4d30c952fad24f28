// panel.cpp: the side panel, drawn with Dear ImGui.
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "frontend.hpp"

namespace kelvara::sandbox {

namespace {

// Builds the side panel anew each frame in immediate mode: every widget reads its value from the
// Sandbox and passes a change straight back through a setter or pointer. drawPanel() lays out the
// window and calls the helpers above it in display order. Picking a scene replaces the world and
// the scene object, so each helper fetches its references afresh instead of sharing them. A scene
// must be selected before the first call, because the settings section dereferences both.
void sceneChooser(Sandbox& sandbox)
{
    const auto& scenes = sceneList();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string label = std::to_string(i + 1) + "  " + scenes[i].title;
        // Clicking the highlighted scene also counts: selectScene() then rebuilds it and carries
        // its params over.
        if (ImGui::Selectable(label.c_str(), sandbox.sceneIndex() == static_cast<int>(i))) {
            sandbox.selectScene(static_cast<int>(i));
        }
    }
}

void runControls(Sandbox& sandbox)
{
    if (ImGui::Button(sandbox.paused() ? "Run" : "Pause")) {
        sandbox.setPaused(!sandbox.paused());
    }
    ImGui::SameLine();
    // Has an effect only while paused: stepOnce() queues a step, which the next update() runs.
    if (ImGui::Button("Step")) {
        sandbox.stepOnce();
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset")) {
        sandbox.reset();
    }
    // The checkbox edits a local copy, and the setter runs only on a click, since each call logs
    // an action.
    bool debug = sandbox.debugDrawing();
    if (ImGui::Checkbox("Debug drawing (D)", &debug)) {
        sandbox.setDebugDrawing(debug);
    }
    bool grid = sandbox.gridOn();
    if (ImGui::Checkbox("Grid (G)", &grid)) {
        sandbox.setGrid(grid);
    }
}

// A slider: the label on its own line, so a narrow panel still shows all of it.
void slider(const char* label, float* value, float min, float max, bool whole)
{
    ImGui::TextUnformatted(label);
    // Every slider below uses the same hidden ID "##v", so the label's ID scope is what keeps them
    // apart. Labels must therefore differ within the panel.
    ImGui::PushID(label);
    ImGui::SetNextItemWidth(-1.0f);
    if (whole) {
        // Rounds instead of truncating, so a stored 7.9999 shows as 8. The value itself is
        // rewritten only when the slider moves.
        int v = static_cast<int>(std::lround(*value));
        if (ImGui::SliderInt("##v", &v, static_cast<int>(min), static_cast<int>(max))) {
            *value = static_cast<float>(v);
        }
    } else {
        ImGui::SliderFloat("##v", value, min, max, "%.3f");
    }
    ImGui::PopID();
}

// World settings first (gravity is also a scene setting where the scene sets it each step).
void settings(Sandbox& sandbox)
{
    World& w = sandbox.simWorld();
    // slider() works on floats, so the integer count makes a round trip through one, which is
    // exact for whole numbers this small.
    float iterations = static_cast<float>(w.iterations);
    slider("solver passes", &iterations, 1.0f, 40.0f, true);
    w.iterations = static_cast<int>(iterations);
    slider("damping", &w.damping, 0.9f, 1.0f, false);
    // The Param list is a temporary copy, but each p.value points at the live setting, so a drag
    // takes effect without a setter.
    for (const Param& p : sandbox.scene().params()) {
        slider(p.label.c_str(), p.value, p.min, p.max, p.whole);
    }
}

void timings(const Sandbox& sandbox)
{
    const StageTimes& t = sandbox.lastTimes();
    if (ImGui::BeginTable("stages", 2)) {
        for (int i = 0; i < kStages; ++i) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%d %s", i + 1, kStageNames[i]);
            ImGui::TableNextColumn();
            ImGui::Text("%8.3f ms", t.ms[static_cast<std::size_t>(i)]);
        }
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("step");
        ImGui::TableNextColumn();
        // The sum of the five stages, without the sandbox's own counting between them.
        ImGui::Text("%8.3f ms", t.total());
        ImGui::EndTable();
    }
    const std::vector<float> history = sandbox.history();
    // The history always holds kHistory entries, zeros at first, so max_element has something to
    // find. The 0.1 floor keeps the scale from collapsing after a reset: all zeros plot over 0 to
    // 0.11, a 2 ms peak over 0 to 2.2.
    const float top = std::max(0.1f, *std::max_element(history.begin(), history.end()));
    char overlay[48];
    std::snprintf(overlay, sizeof overlay, "step, top %.2f ms", static_cast<double>(top));
    ImGui::PlotLines("##history", history.data(), static_cast<int>(history.size()), 0, overlay, 0.0f, top * 1.1f,
                     ImVec2(ImGui::GetContentRegionAvail().x, 60.0f));  // plots take no negative width
}

void counts(const Sandbox& sandbox, const FrameRate& rate)
{
    const Counts& c = sandbox.counts();
    ImGui::Text("particles     %d", c.particles);
    ImGui::Text("constraints   %d (%d solid)", c.constraints, c.solid);
    ImGui::Text("segments      %d", c.segments);
    ImGui::Text("wall contacts %d", c.wallContacts);
    ImGui::Text("segment hits  %d", c.segmentTouches);
    ImGui::Text("fluid links   %d", c.fluidLinks);
    ImGui::Text("steps         %lld", sandbox.steps());
    ImGui::Text("frame rate    %.0f fps", rate.fps);
    ImGui::Text("frame time    %.1f ms", rate.frameMs);
}

void controls()
{
    ImGui::TextUnformatted("left drag   move a particle\n"
                           "right click spawn\n"
                           "wheel       zoom at the pointer\n"
                           "arrows, middle drag  pan\n"
                           "space pause   . step\n"
                           "D debug drawing   G grid\n"
                           "R reset   1-8 scene   Esc quit");
}

}  // namespace

void drawPanel(Sandbox& sandbox, const FrameRate& rate, float left, float width, float height)
{
    // Position and size are set every frame, so the panel follows the caller's layout.
    ImGui::SetNextWindowPos(ImVec2(left, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin("Kelvara sandbox", nullptr, flags);
    sceneChooser(sandbox);
    ImGui::Separator();
    runControls(sandbox);
    // what changes every frame first, so it never needs scrolling to
    if (ImGui::CollapsingHeader("Step timings", ImGuiTreeNodeFlags_DefaultOpen)) {
        timings(sandbox);
    }
    if (ImGui::CollapsingHeader("Counts", ImGuiTreeNodeFlags_DefaultOpen)) {
        counts(sandbox, rate);
    }
    if (ImGui::CollapsingHeader("Settings", ImGuiTreeNodeFlags_DefaultOpen)) {
        settings(sandbox);
    }
    if (ImGui::CollapsingHeader("Controls")) {
        controls();
    }
    // ImGui requires End() after every Begin(), whatever Begin() returned.
    ImGui::End();
}

}  // namespace kelvara::sandbox
