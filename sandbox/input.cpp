// input.cpp: key names and the script reader.
#include "input.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <kelvara/platform/options.hpp>

namespace kelvara::sandbox {

namespace {

// Turns key names into codes and back, and script text into timed input events. One table of named
// keys serves both directions, and digits and letters follow by rule where the table has no match.
// readScriptFile loads the text and hands it to parseScript, which reads each line's frame number
// itself and leaves the rest of the line to parseAction. An error in the text gains context on its
// way up: the reason, then the line number, then the path.
struct NamedKey {
    const char* name;
    int code;
};

// Both lookups search from the top, so where two names share a code the first is the one keyName
// gives: code 46 comes back as "." although "period" is read too.
constexpr NamedKey kNamedKeys[] = {
    {"escape", kKeyEscape},       {"space", kKeySpace},    {"left", kKeyLeft},         {"up", kKeyUp},
    {"right", kKeyRight},         {"down", kKeyDown},      {".", kKeyPeriod},          {"period", kKeyPeriod},
    {"[", kKeyBracketLeft},       {"]", kKeyBracketRight}, {"mouse-left", kMouseLeft}, {"mouse-middle", kMouseMiddle},
    {"mouse-right", kMouseRight},
};

// Takes the whole text or fails: from_chars stops at the first character it cannot use, so "12x"
// leaves ptr short of end. `out` may hold 12 by then, so use it only after true.
template <class T>
bool parseNumber(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// One line's action and arguments into `event`; an empty string when they are right.
std::string parseAction(std::istringstream& words, InputEvent& event)
{
    std::string action;
    words >> action;
    if (action == "press" || action == "release" || action == "click") {
        std::string name;
        words >> name;
        // A missing name stays empty, gets code 0 and is reported as an unknown key.
        event.code = keyCode(name);
        if (event.code == 0) {
            return "unknown key '" + platform::shown(name) + "'";
        }
        event.kind = action == "release" ? InputEvent::Kind::Release : InputEvent::Kind::Press;
    } else if (action == "move") {
        // Read as words, not straight into floats, so that parseNumber sees "3x" whole instead of
        // the stream taking the 3.
        std::string x, y;
        words >> x >> y;
        if (!parseNumber(x, event.x) || !parseNumber(y, event.y)) {
            return "move needs two numbers, X and Y";
        }
        event.kind = InputEvent::Kind::Move;
    } else if (action == "wheel") {
        std::string n;
        words >> n;
        if (!parseNumber(n, event.wheel)) {
            return "wheel needs a whole number of notches";
        }
        event.kind = InputEvent::Kind::Wheel;
    } else {
        return action.empty() ? "an action must follow the frame" : "unknown action '" + platform::shown(action) + "'";
    }
    // Arguments left over are an error: "move 10 20 30" fails at the 30.
    std::string extra;
    if (words >> extra) {
        return "unexpected '" + platform::shown(extra) + "'";
    }
    return {};
}

}  // namespace

std::string keyName(int code)
{
    for (const NamedKey& k : kNamedKeys) {
        if (k.code == code) {
            return k.name;
        }
    }
    // Letters go back to lower case, as scripts write them: 68 gives "d".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
        return std::string(1, static_cast<char>(code >= 'A' ? code - 'A' + 'a' : code));
    }
    return {};
}

int keyCode(const std::string& name)
{
    for (const NamedKey& k : kNamedKeys) {
        if (name == k.name) {
            return k.code;
        }
    }
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '0' && c <= '9') {
            return c;
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 'A';  // letters have the codes of their capitals
        }
        if (c >= 'A' && c <= 'Z') {
            return c;
        }
    }
    return 0;
}

bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    long long lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Cut before the words are read, so a line with only a comment counts as blank; it has
        // been numbered already, which keeps error messages in step with the file.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string frameText;
        if (!(words >> frameText)) {
            continue;  // blank
        }
        ScriptEvent e;
        std::string why;
        if (!parseNumber(frameText, e.frame) || e.frame < 0) {
            why = "a line starts with a frame number, 0 or more (got '" + platform::shown(frameText) + "')";
        } else if (e.frame < lastFrame) {
            why = "frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame);
        } else {
            why = parseAction(words, e.event);
        }
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            // Events of the lines before the bad one stay in `out`.
            return false;
        }
        // Equal frames are accepted, so several events can share one. Going back is not, because
        // Run::input walks the script with a single index: frame 3 after frame 5 would be played
        // at 5.
        lastFrame = e.frame;
        out.push_back(e);
    }
    return true;
}

bool readScriptFile(const std::string& path, std::vector<ScriptEvent>& out, std::string& error)
{
    const std::string named = platform::shown(path);
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        error = named + " is a folder, not a script";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the script " + named;
        return false;
    }
    // read in pieces, so an endless source (/dev/zero) stops at the limit
    std::string text;
    std::string piece(1 << 16, '\0');
    // The last piece is usually short, which makes read fail, so gcount keeps the loop going for
    // it: 70000 bytes come as 65536 and then 4464.
    while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0) {
        text.append(piece, 0, static_cast<std::size_t>(file.gcount()));
        // Tested after appending, so the text can pass the limit by one piece at most; exactly 16
        // MiB is accepted.
        if (text.size() > kMaxScriptBytes) {
            error = named + " is longer than a script may be (16 MiB)";
            return false;
        }
    }
    // Reaching the end sets the fail and eof bits as well, so only bad() tells a read error from a
    // normal end.
    if (file.bad()) {
        error = "cannot read the script " + named;
        return false;
    }
    std::string why;
    if (!parseScript(text, out, why)) {
        error = named + ", " + why;
        return false;
    }
    return true;
}

}  // namespace kelvara::sandbox
