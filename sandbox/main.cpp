/*******************************************************************************************
 *
 *   Kelvara sandbox: a scene for every feature of the engine, to play with
 *
 *   Pick a scene in the side panel or with the number keys; drag particles with the left
 *   button, spawn with the right, zoom with the wheel, pan with the arrows or the middle
 *   button; C puts the view back, space pauses, '.' steps, D toggles the debug drawing, G the
 *   grid, R resets.
 *
 *   It opens a 1024 x 800 window: the world on the left 800 x 800, the panel on the right.
 *   With --headless it draws the world alone into memory (see --help).
 *
 ********************************************************************************************/

#include <chrono>
#include <iostream>
#include <thread>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/options.hpp>
#include <kelvara/platform/sdl2.hpp>

#include "frontend.hpp"
#include "options.hpp"
#include "sandbox.hpp"

namespace {

using namespace kelvara;
using namespace kelvara::sandbox;
namespace pf = kelvara::platform;

constexpr int kPanelWidth = 224;
constexpr int kWindowWidth = kWorldSize + kPanelWidth;
constexpr int kWindowHeight = kWorldSize;
constexpr double kFrameMs = 1000.0 / 60.0;  // at most 60 frames a second where vsync does not pace

// ==== What both screens share: the script, the frame, the shots ====

struct Run {
    Sandbox& sandbox;
    const Options& options;
    std::vector<ScriptEvent> script;
    std::size_t nextEvent = 0;
    long long frame = 0;
    long long actionsShot = 0;
    int shots = 0;

    // The script's events for this frame, then the window's; false once the run should end.
    bool input(std::vector<InputEvent>& fromWindow)
    {
        if (options.frames && frame >= *options.frames) {
            return false;
        }
        for (; nextEvent < script.size() && script[nextEvent].frame <= frame; ++nextEvent) {
            sandbox.handle(script[nextEvent].event);
        }
        for (const InputEvent& e : fromWindow) {
            sandbox.handle(e);
        }
        fromWindow.clear();
        return !sandbox.quitRequested();
    }

    // After the frame is shown: a shot when something happened, if shots were asked for.
    bool afterPresent(pf::Host& host)
    {
        ++frame;
        if (options.shots.empty() || sandbox.actions() == actionsShot) {
            return true;
        }
        actionsShot = sandbox.actions();
        const std::string path = options.shots + "/shot-" + std::to_string(++shots) + ".png";
        if (!host.saveScreenshot(path)) {
            std::cerr << "kelvara-sandbox: cannot write " << path << "\n";
            return false;
        }
        if (options.report) {
            std::cout << "shot " << path << std::endl;
        }
        return true;
    }

    int finish(pf::Host& host)
    {
        if (options.report) {
            std::cout << "frames: " << frame << "\n" << sandbox.report() << std::flush;
        }
        if (!options.screenshot.empty()) {
            if (!host.saveScreenshot(options.screenshot)) {
                std::cerr << "kelvara-sandbox: cannot write the screenshot " << options.screenshot << "\n";
                return 1;
            }
            std::cout << "Screenshot saved: " << options.screenshot << std::endl;
        }
        return 0;
    }
};

int runHeadless(Run& run)
{
    pf::HeadlessDrawLayer screen(kWorldSize, kWorldSize);  // the world alone: the panel needs a window
    screen.setRecording(false);
    pf::HeadlessHost host(screen);
    DrawLayerScope installed(screen);
    run.sandbox.selectScene(findScene(run.options.scene));
    std::vector<InputEvent> none;
    while (run.input(none)) {
        run.sandbox.update();
        run.sandbox.draw();
        screen.present(/*vsync=*/false);
        if (!run.afterPresent(host)) {
            return 1;
        }
        screen.clearScreen();
    }
    return run.finish(host);
}

// ==== The window, with the panel ====

struct Gui {
    explicit Gui(pf::Sdl2Window& window)
    {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // nothing is written beside the program
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForSDLRenderer(window.nativeWindow());
        ImGui_ImplSDLRenderer_Init(window.nativeRenderer());
    }
    ~Gui()
    {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;
};

int runWindow(Run& run)
{
    std::string error;
    std::unique_ptr<pf::Sdl2Window> window =
        pf::Sdl2Window::open(kWindowWidth, kWindowHeight, "Kelvara sandbox", error);
    if (!window) {
        std::cerr << "kelvara-sandbox: no window could be opened: " << error << "\n"
                  << "Without a display, run it with --headless (see --help).\n";
        return 1;
    }
    window->setKeepFrames(!run.options.screenshot.empty() || !run.options.shots.empty());
    DrawLayerScope installed(*window);
    Gui gui(*window);
    std::vector<InputEvent> events;
    window->setEventHook([&events](const SDL_Event& e) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        const ImGuiIO& io = ImGui::GetIO();
        for (const InputEvent& in : translateEvent(e, io.WantCaptureMouse, io.WantCaptureKeyboard)) {
            events.push_back(in);
        }
    });
    run.sandbox.selectScene(findScene(run.options.scene));
    FrameRate rate;
    auto last = std::chrono::steady_clock::now();
    while (true) {
        window->pollEvents();
        if (window->closeRequested() || !run.input(events)) {
            break;
        }
        run.sandbox.update();
        run.sandbox.draw();
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        drawPanel(run.sandbox, rate, static_cast<float>(kWorldSize), static_cast<float>(kPanelWidth),
                  static_cast<float>(kWindowHeight));
        ImGui::Render();
        window->flushDrawing();  // the panel lies over the world
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        window->present(/*vsync=*/true);
        if (!run.afterPresent(*window)) {
            return 1;
        }
        window->clearScreen();
        const double work = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last).count();
        if (work < kFrameMs) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kFrameMs - work));
        }
        const auto now = std::chrono::steady_clock::now();
        rate.frameMs = std::chrono::duration<double, std::milli>(now - last).count();
        rate.fps = rate.fps == 0.0 ? 1000.0 / rate.frameMs : 0.9 * rate.fps + 0.1 * (1000.0 / rate.frameMs);
        last = now;
    }
    window->setEventHook({});
    return run.finish(*window);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto error = parseOptions(argc, argv, options)) {
        return pf::badCommandLine("kelvara-sandbox", *error);
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.list) {
        for (const SceneEntry& scene : sceneList()) {
            std::cout << scene.name << "\n";
        }
        return 0;
    }
    std::vector<ScriptEvent> script;
    std::string scriptError;
    if (!options.script.empty() && !readScriptFile(options.script, script, scriptError)) {
        std::cerr << "kelvara-sandbox: " << scriptError << "\n";
        return 2;
    }
    Sandbox sandbox(options.seed ? *options.seed : static_cast<std::uint64_t>(pf::MilliSecs()), options.threads);
    if (options.report) {
        sandbox.setLog(&std::cout);
    }
    Run run{sandbox, options, std::move(script)};
    return options.headless ? runHeadless(run) : runWindow(run);
}
