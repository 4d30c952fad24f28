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

#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/image.hpp>
#include <kelvara/platform/random.hpp>
#include <kelvara/platform/sdl2.hpp>

#include "demo_world.hpp"
#include "spawner.hpp"

namespace {

using namespace kelvara;
namespace pf = kelvara::platform;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 800;
constexpr int kDefaultHeadlessFrames = 300;  // about five seconds at 60 frames a second

// ==== Command line ====

struct Options {
    bool headless = false;
    std::optional<long long> frames;  ///< stop after this many frames
    long long holdSpace = 0;          ///< act as if space were held for the first N frames
    std::optional<std::uint64_t> seed;
    std::string screenshot;           ///< save the last frame here
    bool debug = false;
    bool report = false;
    bool help = false;
};

constexpr std::string_view kUsage =
    "Usage: kelvara-demo [options]\n"
    "\n"
    "Hold space to spawn boxes, hold escape or close the window to quit.\n"
    "\n"
    "Options:\n"
    "  --headless           run without a window, drawing into memory (no display needed);\n"
    "                       runs 300 frames unless --frames says otherwise\n"
    "  --frames N           stop after N frames\n"
    "  --hold-space N       act as if space were held for the first N frames\n"
    "  --seed S             fixed random seed (default: the millisecond clock)\n"
    "  --screenshot FILE    save the last frame as PNG when the program ends\n"
    "  --debug              print the engine's start-up messages (debug mode 1)\n"
    "  --report             print the box and particle counts when the program ends\n"
    "  --help               show this help\n";

template <class T>
bool parseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Fills `options`; on a bad command line returns the message to show.
std::optional<std::string> parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const bool takesValue = arg == "--frames" || arg == "--hold-space" || arg == "--seed" || arg == "--screenshot";
        if (takesValue && !hasValue) {
            if (i + 1 >= argc) {
                return std::string(arg) + " needs a value";
            }
            value = argv[++i];
        } else if (!takesValue && hasValue) {
            return std::string(arg) + " takes no value";
        }
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--debug") {
            options.debug = true;
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--frames" || arg == "--hold-space") {
            long long n = 0;
            if (!parseNumber(value, n) || n < 0) {
                return std::string(arg) + " needs a whole number of frames, 0 or more (got '" + std::string(value) + "')";
            }
            if (arg == "--frames") {
                options.frames = n;
            } else {
                options.holdSpace = n;
            }
        } else if (arg == "--seed") {
            std::uint64_t s = 0;
            if (!parseNumber(value, s)) {
                return "--seed needs a whole number, 0 or more (got '" + std::string(value) + "')";
            }
            options.seed = s;
        } else if (arg == "--screenshot") {
            if (value.empty()) {
                return "--screenshot needs a file name";
            }
            options.screenshot = value;
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    return std::nullopt;
}

// ==== Engine units: each creates its registries, then reports when debugmode is 1 or more ====

template <class T>
void createRegistry(std::vector<Ref<T>>& slots, int& count, int length)
{
    slots.assign(static_cast<std::size_t>(length), nullptr);
    count = 0;
}

void unitLoaded(const World& w, const char* unit)
{
    if (w.debugmode >= 1) {
        std::cout << "(Kelvara) " << unit << " loaded succesfully" << std::endl;
    }
}

void initEngineUnits(World& w, const DrawLayer& layer)
{
    w.zoomcenterx = static_cast<float>(layer.windowWidth() / 2);
    w.zoomcentery = static_cast<float>(layer.windowHeight() / 2);
    unitLoaded(w, "Initiate");
    createRegistry(w.constraints, w.constraintcount, 200);
    createRegistry(w.solidconstraints, w.solidcount, 100);
    unitLoaded(w, "Constraints");
    createRegistry(w.verlets, w.verletcount, 100);
    unitLoaded(w, "Verlets");
    w.physicsimages.clear();
    unitLoaded(w, "Images");
    createRegistry(w.polysegs, w.polysegcount, 100);
    unitLoaded(w, "Polysegs");
    unitLoaded(w, "Math");
    w.idexclusions.clear();
    w.idalls.clear();
    unitLoaded(w, "ID");
    createRegistry(w.collisionareas, w.collisionareacount, 10);
    unitLoaded(w, "CollisionAreas");
    unitLoaded(w, "Drawing");
    w.grids.assign(100, nullptr);
    unitLoaded(w, "Grid");
    unitLoaded(w, "ccollisions");  // its registry exists from the start-up
    unitLoaded(w, "vcollisions");
    w.flproperties.clear();
    w.flreactions.clear();
    unitLoaded(w, "fluidconstraint");
}

}  // namespace

int main(int argc, char** argv)
{
    // Initialization
    //--------------------------------------------------------------------------------------
    // (the block image "kelvara block.png" is linked in and registered before main() runs)
    Options options;
    if (const auto error = parseOptions(argc, argv, options)) {
        std::cerr << "kelvara-demo: " << *error << "\nTry 'kelvara-demo --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.headless && !options.frames) {
        options.frames = kDefaultHeadlessFrames;
    }
    World& w = world();
    w.debugmode = options.debug ? 1 : 0;

    // Platform: nothing starts before the window; the font loads on first use.

    // Registries of the contact and fluid-link records
    createRegistry(w.ccollisions, w.ccollisioncount, 100);
    createRegistry(w.vcollisions, w.vcollisioncount, 10);
    createRegistry(w.flconstraints, w.flconstraintcount, 10);

    pf::SeedRnd(options.seed ? *options.seed : static_cast<std::uint64_t>(pf::MilliSecs()));

    // The window, 800 x 800, not full screen; the present waits for the display's refresh
    std::unique_ptr<pf::HeadlessDrawLayer> memoryScreen;
    std::unique_ptr<pf::HeadlessHost> memoryHost;
    std::unique_ptr<pf::Sdl2Window> window;
    DrawLayer* screen = nullptr;
    pf::Host* host = nullptr;
    if (options.headless) {
        memoryScreen = std::make_unique<pf::HeadlessDrawLayer>(kScreenWidth, kScreenHeight);
        memoryScreen->setRecording(false);  // nobody asks for the calls of a long run
        memoryHost = std::make_unique<pf::HeadlessHost>(*memoryScreen);
        screen = memoryScreen.get();
        host = memoryHost.get();
    } else {
        std::string error;
        window = pf::Sdl2Window::open(kScreenWidth, kScreenHeight, "Kelvara", error);
        if (!window) {
            std::cerr << "kelvara-demo: no window could be opened: " << error << "\n"
                      << "Without a display, run it with --headless (see --help).\n";
            return 1;
        }
        window->setKeepFrames(!options.screenshot.empty());
        screen = window.get();
        host = window.get();
    }
    DrawLayerScope screenScope(*screen);

    pf::setAutoMidHandle(true);  // every image loaded from now on is handled at its centre

    initEngineUnits(w, *screen);
    if (w.debugmode >= 1) {
        std::cout << "(Kelvara) All includes loaded succesfully." << std::endl;
    }

    demo::setUpWorld();  // bounds to the window, 5 solver passes, the grid with cells of 8, no gravity

    const ImageRef blockimage = pf::loadImage("kelvara block.png");  // masked and filtered
    if (!blockimage) {
        std::cerr << "kelvara-demo: the built-in block image could not be loaded\n";
        return 1;
    }

    int boxcount = 0;
    long long frame = 0;
    //--------------------------------------------------------------------------------------

    // Frame loop
    while (!host->keyDown(pf::kKeyEscape)) {
        if (host->closeRequested() || (options.frames && frame >= *options.frames)) {
            break;
        }

        // Update
        //----------------------------------------------------------------------------------
        if (host->keyDown(pf::kKeySpace) || frame < options.holdSpace) {
            demo::SpawnBox(boxcount, blockimage);
            boxcount = boxcount + 1;
        }
        const int t0 = host->millis();
        UpdateWorld(1);
        const int update = host->millis() - t0;
        //----------------------------------------------------------------------------------

        // Draw
        //----------------------------------------------------------------------------------
        const int t1 = host->millis();
        DrawPhysicsImages();  // leaves the state at opaque white, alpha blending
        screen->drawText("RenderTime: " + std::to_string(host->millis() - t1), 1, 60);
        screen->drawText("UpdateTime: " + std::to_string(update), 1, 40);
        const int total = (host->millis() - t1) + update;
        if (total > 0) {
            screen->drawText("fps: " + std::to_string(1000 / total), 1, 80);
        }
        screen->drawText(std::to_string(w.verletcount), 1, 1);
        screen->drawText(std::to_string(boxcount), 1, 20);
        screen->present(true);
        screen->clearScreen();
        //----------------------------------------------------------------------------------
        ++frame;
    }

    // Shutdown
    //--------------------------------------------------------------------------------------
    int status = 0;
    if (!options.screenshot.empty()) {
        if (host->saveScreenshot(options.screenshot)) {
            std::cout << "Screenshot saved: " << options.screenshot << std::endl;
        } else {
            std::cerr << "kelvara-demo: cannot write the screenshot " << options.screenshot << "\n";
            status = 1;
        }
    }
    if (options.report) {
        std::cout << "frames: " << frame << " boxes: " << boxcount << " particles: " << w.verletcount << std::endl;
    }
    //--------------------------------------------------------------------------------------
    return status;
}
