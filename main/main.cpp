/*******************************************************************************************
 *
 *   Kelvara demonstration: textured boxes in a world without gravity
 *
 *   Hold space to spawn a box every frame, hold escape (or close the window) to quit.
 *   Every frame steps the world once, draws the boxes and shows the particle count, the
 *   box count, the update time, the render time and a frame rate.
 *
 *   With no arguments it opens an 800 x 800 window. The options (see --help) run it
 *   without a display, for a number of frames, with space held, with a fixed seed, and
 *   save a screenshot of the last frame.
 *
 ********************************************************************************************/

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/image.hpp>
#include <kelvara/platform/random.hpp>
#include <kelvara/platform/screen.hpp>

#include "command_line.hpp"
#include "demo_world.hpp"
#include "spawner.hpp"

namespace {

using namespace kelvara;
namespace pf = kelvara::platform;

// What the program holds from start-up to shutdown (the world is the engine's current one).
// Members are destroyed in reverse order: the picture before the screen it was loaded for.
struct Program {
    demo::Options options;
    std::unique_ptr<pf::Screen> screen;
    ImageRef blockimage;
    int boxcount = 0;
    long long frame = 0;
};

// ==== Engine units ====

// The engine units in the order they load at start-up. A new World already holds every
// registry at its initial length and every list empty, and InitWorld sets the view's centre
// that the first unit (Initiate) would, so no unit has anything left to do but report that it
// has loaded, when debugmode is 1 or more.
constexpr const char* kEngineUnits[] = {"Initiate",    "Constraints", "Verlets",        "Images",  "Polysegs",
                                        "Math",        "ID",          "CollisionAreas", "Drawing", "Grid",
                                        "ccollisions", "vcollisions", "fluidconstraint"};

void reportEngineUnits(const World& w)
{
    if (w.debugmode < 1) {
        return;
    }
    for (const char* unit : kEngineUnits) {
        std::cout << "(Kelvara) " << unit << " loaded succesfully" << std::endl;
    }
    std::cout << "(Kelvara) All includes loaded succesfully." << std::endl;
}

// ==== Initialization ====

// The start-up, in its fixed order. Returns 0, or the status to end with at once (no window,
// or no block image).
int startUp(Program& program)
{
    // (the block image "kelvara block.png" is linked in and registered before main() runs)
    const demo::Options& options = program.options;
    World& w = world();
    w.debugmode = options.debug ? 1 : 0;

    // Platform: nothing starts before the window; the font loads on first use. The registries
    // of the contact and fluid-link records exist with the world.
    pf::SeedRnd(options.seed ? *options.seed : static_cast<std::uint64_t>(pf::MilliSecs()));

    // The window, 800 x 800, not full screen; the present waits for the display's refresh
    std::string error;
    program.screen = pf::Screen::open(options.headless, demo::kWindowWidth, demo::kWindowHeight, "Kelvara",
                                      /*keepFrames=*/!options.screenshot.empty(), error);
    if (!program.screen) {
        std::cerr << "kelvara-demo: no window could be opened: " << error << "\n"
                  << "Without a display, run it with --headless (see --help).\n";
        return 1;
    }
    pf::setAutoMidHandle(true);  // every image loaded from now on is handled at its centre

    reportEngineUnits(w);
    demo::setUpWorld();  // bounds to the window, 5 solver passes, the grid with cells of 8, no gravity
    SetThreads(options.threads);

    program.blockimage = pf::loadImage("kelvara block.png");  // masked and filtered
    if (!program.blockimage) {
        std::cerr << "kelvara-demo: the built-in block image could not be loaded\n";
        return 1;
    }
    return 0;
}

// ==== Frame loop ====

// One world step per frame, until escape is held, the window is closed or the frames asked
// for have run.
void runFrameLoop(Program& program)
{
    const demo::Options& options = program.options;
    pf::Host& host = program.screen->host();
    DrawLayer& screen = program.screen->layer();
    const World& w = world();
    while (!host.keyDown(pf::kKeyEscape)) {
        if (host.closeRequested() || (options.frames && program.frame >= *options.frames)) {
            break;
        }

        // Update
        //----------------------------------------------------------------------------------
        if (host.keyDown(pf::kKeySpace) || program.frame < options.holdSpace) {
            demo::SpawnBox(program.boxcount, program.blockimage);
            program.boxcount = program.boxcount + 1;
        }
        const int t0 = host.millis();
        UpdateWorld(1);
        const int update = host.millis() - t0;
        //----------------------------------------------------------------------------------

        // Draw
        //----------------------------------------------------------------------------------
        const int t1 = host.millis();
        DrawPhysicsImages();  // leaves the state at opaque white, alpha blending
        screen.drawText("RenderTime: " + std::to_string(host.millis() - t1), 1, 60);
        screen.drawText("UpdateTime: " + std::to_string(update), 1, 40);
        const int total = (host.millis() - t1) + update;
        if (total > 0) {
            screen.drawText("fps: " + std::to_string(1000 / total), 1, 80);
        }
        screen.drawText(std::to_string(w.verletcount), 1, 1);
        screen.drawText(std::to_string(program.boxcount), 1, 20);
        screen.present(true);
        screen.clearScreen();
        //----------------------------------------------------------------------------------
        ++program.frame;
    }
}

// ==== Shutdown ====

// Saves the screenshot and prints the counts when they were asked for; returns the exit status.
int shutDown(const Program& program)
{
    const demo::Options& options = program.options;
    int status = 0;
    if (!options.screenshot.empty()) {
        if (program.screen->host().saveScreenshot(options.screenshot)) {
            std::cout << "Screenshot saved: " << options.screenshot << std::endl;
        } else {
            std::cerr << "kelvara-demo: cannot write the screenshot " << options.screenshot << "\n";
            status = 1;
        }
    }
    if (options.report) {
        std::cout << "frames: " << program.frame << " boxes: " << program.boxcount
                  << " particles: " << world().verletcount << std::endl;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Initialization
    //--------------------------------------------------------------------------------------
    Program program;
    if (const auto status = demo::readCommandLine(argc, argv, program.options)) {
        return *status;  // --help, or a bad command line
    }
    if (const int status = startUp(program); status != 0) {
        return status;
    }
    //--------------------------------------------------------------------------------------

    // Frame loop
    runFrameLoop(program);

    // Shutdown
    //--------------------------------------------------------------------------------------
    return shutDown(program);
}
