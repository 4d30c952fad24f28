// input.hpp: the sandbox's input events, from the window or from a script, and the script's
// text form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvara::sandbox {

// Key codes: those of kelvara/platform/host.hpp (27 escape, 32 space, 37-40 arrows, 48-57
// digits, 65-90 letters) and the full stop; mouse buttons get codes no key has.
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyPeriod = 46;
constexpr int kKeyBracketLeft = 91;   ///< [: back through the kept frames
constexpr int kKeyBracketRight = 93;  ///< ]: forward through them
constexpr int kMouseLeft = 1001;
constexpr int kMouseMiddle = 1002;
constexpr int kMouseRight = 1003;

/// One thing the user did. Mouse positions are window pixels.
struct InputEvent {
    enum class Kind { Press, Release, Move, Wheel };
    Kind kind = Kind::Move;
    int code = 0;    ///< Press and Release: the key or button
    float x = 0.0f;  ///< Move: where the pointer went
    float y = 0.0f;
    int wheel = 0;  ///< Wheel: notches, positive away from the user (zooms in)
};

/// An event of a script and the frame it happens at (frames count from 0 at start-up).
struct ScriptEvent {
    long long frame = 0;
    InputEvent event;
};

/// The name of a key or button in scripts ("space", "d", "left", "mouse-left", "."), or an
/// empty string for a code without one.
std::string keyName(int code);
/// The code of a key or button name; 0 when there is none.
int keyCode(const std::string& name);

/// Reads a script: one event a line, "FRAME ACTION ARGS", where ACTION is
///   press KEY | release KEY | click KEY (press and release) | move X Y | wheel N
/// Blank lines and text after '#' are ignored; frames never go back. Returns false and sets
/// `error` (naming the line) when the text is not a script.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

/// The largest script read: 16 MiB.
constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

/// Reads the script in the file at `path` (or what a pipe or device gives, up to the limit).
/// Returns false and sets `error` (naming the path, and the line when the text is wrong) for a
/// folder, a file that cannot be read, more than kMaxScriptBytes or a text that is no script.
bool readScriptFile(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace kelvara::sandbox
