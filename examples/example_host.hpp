// example_host.hpp: what every windowed example shares, so each example's own file is about
// its feature: the command line, a window or a screen in memory, and the frame loop's ends.
//
//   --headless          draw into memory instead of a window (no display needed); 300 frames
//                       unless --frames says otherwise
//   --frames N          stop after N frames
//   --screenshot FILE   save the last frame as PNG when the example ends
//   --help              show this list
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <kelvara/kelvara.hpp>

namespace kelvara::platform {
class Screen;
}

namespace kelvara::examples {

/// An 800 x 800 window (or, with --headless, a screen in memory) installed as the engine's
/// drawing layer for as long as the host lives, and the frame loop around it:
///
///     ExampleHost host("segments", "balls falling through a funnel of segments", argc, argv);
///     if (!host.ok()) return host.exitCode();
///     InitWorld();                        // bounds to the window
///     while (host.running()) { UpdateWorld(1); DrawWorld(); host.endFrame(); }
///     return host.finish();
class ExampleHost {
public:
    /// Reads the command line and opens the screen. `name` names the program in messages,
    /// `about` is the first line of --help.
    ExampleHost(std::string name, const std::string& about, int argc, char** argv);
    ~ExampleHost();
    ExampleHost(const ExampleHost&) = delete;
    ExampleHost& operator=(const ExampleHost&) = delete;

    /// False when the example should not run: --help was asked for, the command line was
    /// wrong or no window could be opened (the message has been printed).
    bool ok() const { return ok_; }
    /// The status to end with when ok() is false: 0 after --help, 2 for a bad command line,
    /// 1 when no window could be opened.
    int exitCode() const { return exitCode_; }

    /// True while the frame loop goes on: until escape is held or the window is closed, or
    /// for the number of frames asked for.
    bool running();
    /// Shows what was drawn since the last call and starts the next frame on a clear screen.
    void endFrame();
    /// Frames shown so far.
    long long frames() const { return frame_; }
    /// The screen the engine draws on, for the example's own drawing (text, colours).
    DrawLayer& screen();

    /// Saves the screenshot if one was asked for; returns the status to end with (1 when it
    /// cannot be written).
    int finish();

private:
    std::string name_;
    bool ok_ = false;
    int exitCode_ = 0;
    std::optional<long long> maxFrames_;
    std::string screenshot_;
    long long frame_ = 0;
    std::unique_ptr<platform::Screen> screen_;
};

}  // namespace kelvara::examples
