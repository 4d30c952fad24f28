// panel.cpp: the side panel, drawn with Dear ImGui. Laid out to fit 224 x 800 pixels with every
// section open: tight spacing, the scenes in two columns, a slider's label inside it when it
// fits there, and texts that wrap instead of running past the edge.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "frontend.hpp"

namespace kelvara::sandbox {

namespace {

void sceneChooser(Sandbox& sandbox)
{
    const auto& scenes = sceneList();
    if (!ImGui::BeginTable("scenes", 2)) {
        return;
    }
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        ImGui::TableNextColumn();
        std::string name = scenes[i].name;  // "Ropes": the title is too long for half the panel
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        const std::string label = std::to_string(i + 1) + " " + name;
        if (ImGui::Selectable(label.c_str(), sandbox.sceneIndex() == static_cast<int>(i))) {
            sandbox.selectScene(static_cast<int>(i));
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", scenes[i].title);
        }
    }
    ImGui::EndTable();
}

void runControls(Sandbox& sandbox)
{
    if (ImGui::Button(sandbox.paused() ? "Run" : "Pause")) {
        sandbox.setPaused(!sandbox.paused());
    }
    ImGui::SameLine();
    if (ImGui::Button("Step")) {
        sandbox.stepOnce();
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset")) {
        sandbox.reset();
    }
    ImGui::SameLine();
    if (ImGui::Button("View")) {
        sandbox.resetView();
    }
    bool debug = sandbox.debugDrawing();
    if (ImGui::Checkbox("Debug (D)", &debug)) {
        sandbox.setDebugDrawing(debug);
    }
    ImGui::SameLine();
    bool grid = sandbox.gridOn();
    if (ImGui::Checkbox("Grid (G)", &grid)) {
        sandbox.setGrid(grid);
    }
}

// A slider the width of the panel. Its label is shown inside it, before the value, when both
// fit there; a longer label gets a line of its own above it, wrapped.
void slider(const std::string& label, float* value, float min, float max, bool whole)
{
    ImGui::PushID(label.c_str());
    std::string inside;
    for (const char c : label) {
        inside += c == '%' ? "%%" : std::string(1, c);  // the label is part of a format
    }
    inside += whole ? " %d" : " %.3f";
    // the text at either end of the slider's range, the widest it shows
    float widest = 0.0f;
    for (const float end : {min, max}) {
        char text[128];
        if (whole) {
            std::snprintf(text, sizeof text, inside.c_str(), static_cast<int>(end));
        } else {
            std::snprintf(text, sizeof text, inside.c_str(), static_cast<double>(end));
        }
        widest = std::max(widest, ImGui::CalcTextSize(text).x);
    }
    const bool fits = widest <= ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetStyle().FramePadding.x;
    if (!fits) {
        ImGui::TextWrapped("%s", label.c_str());
    }
    const char* format = fits ? inside.c_str() : (whole ? "%d" : "%.3f");
    ImGui::SetNextItemWidth(-1.0f);
    if (whole) {
        int v = static_cast<int>(std::lround(*value));
        if (ImGui::SliderInt("##v", &v, static_cast<int>(min), static_cast<int>(max), format)) {
            *value = static_cast<float>(v);
        }
    } else {
        ImGui::SliderFloat("##v", value, min, max, format);
    }
    ImGui::PopID();
}

// World settings first (gravity is also a scene setting where the scene sets it each step).
void settings(Sandbox& sandbox)
{
    World& w = sandbox.simWorld();
    float iterations = static_cast<float>(w.iterations);
    slider("solver passes", &iterations, 1.0f, 40.0f, true);
    w.iterations = static_cast<int>(iterations);
    slider("damping", &w.damping, 0.9f, 1.0f, false);
    for (const Param& p : sandbox.scene().params()) {
        slider(p.label, p.value, p.min, p.max, p.whole);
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
            ImGui::Text("%8.3f ms", stageTime(t, i));
        }
        ImGui::EndTable();
    }
    // the whole step over the last steps, with its time now and the highest shown
    const std::vector<float> history = sandbox.history();
    const float top = std::max(0.1f, *std::max_element(history.begin(), history.end()));
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "step %.3f ms, top %.2f", t.step, static_cast<double>(top));
    ImGui::PlotLines("##history", history.data(), static_cast<int>(history.size()), 0, overlay, 0.0f, top * 1.1f,
                     ImVec2(ImGui::GetContentRegionAvail().x, 40.0f));  // plots take no negative width
}

void counts(const Sandbox& sandbox, const FrameRate& rate)
{
    const Counts& c = sandbox.counts();
    ImGui::Text("particles     %d", c.particles);
    ImGui::Text("constraints   %d (%d solid)", c.constraints, c.solid);
    ImGui::Text("segments      %d (%d hits)", c.segments, c.segmentContacts);
    ImGui::Text("wall contacts %d", c.wallContacts);
    ImGui::Text("pair contacts %lld", c.pairContacts);
    ImGui::Text("fluid links   %d, %d reactions", c.fluidLinks, c.reactions);
    ImGui::Text("broken        %d", c.breaks);
    ImGui::Text("steps         %lld", sandbox.steps());
    ImGui::Text("frame  %.0f fps, %.1f ms", rate.fps, rate.frameMs);
}

// The kept frames: a slider over them, from the oldest to the newest.
void rewind(Sandbox& sandbox)
{
    int place = sandbox.shownFrame();
    const int last = std::max(sandbox.keptFrames() - 1, 0);
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::SliderInt("##rewind", &place, 0, last, "%d")) {
        sandbox.rewindTo(place);
    }
    ImGui::Text("step %lld, %d of %d kept", sandbox.steps(), sandbox.shownFrame() + 1, sandbox.keptFrames());
}

// The keys, one control a line, each short enough for the panel (wrapped if not).
void controls()
{
    constexpr const char* kLines[] = {
        "left drag    move a particle", "right click  spawn",         "wheel        zoom at pointer",
        "arrows, middle drag: pan",     "C   view back to the start", "space pause     .   step",
        "D debug drawing   G grid",     "[ ] back, forward in time",  "R reset  1-8 scene  Esc quit",
    };
    ImGui::PushTextWrapPos(0.0f);
    for (const char* line : kLines) {
        ImGui::TextUnformatted(line);
    }
    ImGui::PopTextWrapPos();
}

}  // namespace

void drawPanel(Sandbox& sandbox, const FrameRate& rate, float left, float width, float height)
{
    ImGui::SetNextWindowPos(ImVec2(left, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 3.0f));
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
    if (ImGui::CollapsingHeader("Rewind", ImGuiTreeNodeFlags_DefaultOpen)) {
        rewind(sandbox);
    }
    if (ImGui::CollapsingHeader("Settings", ImGuiTreeNodeFlags_DefaultOpen)) {
        settings(sandbox);
    }
    if (ImGui::CollapsingHeader("Controls", ImGuiTreeNodeFlags_DefaultOpen)) {
        controls();
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
}

}  // namespace kelvara::sandbox
