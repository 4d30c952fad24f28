// host.hpp: what a program asks of its platform besides drawing: keys, closing, the clock.
#pragma once

#include <string>

#include <kelvara/platform/headless_export.hpp>

/// The drawing layers and what a program needs around them: a window, a screen in memory, PNG
/// pictures, embedded files, the keyboard, a clock and random numbers.
namespace kelvara::platform {

/// Key codes of keyDown().
constexpr int kKeyEscape = 27;  ///< escape
constexpr int kKeySpace = 32;   ///< the space bar

/// Milliseconds of a monotonic clock that counts from an arbitrary point before the program
/// started (on Linux, from boot), so it varies between runs and can seed the generator.
/// It wraps to 0 after 2^31 - 1 ms (about 24 days).
KELVARA_HEADLESS_EXPORT int MilliSecs();

/// The keyboard, the window's close request and the clock of one backend.
class KELVARA_HEADLESS_EXPORT Host {
public:
    virtual ~Host() = default;
    /// True while the key with this code is held (27 escape, 32 space, 13 return, 8 backspace,
    /// 9 tab, 37-40 arrows, 48-57 digits, 65-90 letters, 112-123 F1-F12). Processes pending
    /// window events first.
    virtual bool keyDown(int code) = 0;
    /// True once the user has asked to close the window (also processes pending events).
    virtual bool closeRequested() = 0;
    /// MilliSecs().
    virtual int millis() = 0;
    /// Saves the last presented frame as PNG. False when it cannot be written.
    virtual bool saveScreenshot(const std::string& path) = 0;
};

class HeadlessDrawLayer;

/// The host of a run without a window: no key is ever down and nobody closes anything.
class KELVARA_HEADLESS_EXPORT HeadlessHost final : public Host {
public:
    /// The host of `layer`, whose last presented frame its screenshots save; keep the layer alive.
    explicit HeadlessHost(const HeadlessDrawLayer& layer) : layer_(layer) {}
    bool keyDown(int) override { return false; }
    bool closeRequested() override { return false; }
    int millis() override { return MilliSecs(); }
    bool saveScreenshot(const std::string& path) override;

private:
    const HeadlessDrawLayer& layer_;
};

}  // namespace kelvara::platform
