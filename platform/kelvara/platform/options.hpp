// options.hpp: the command line of a program: options read one after another, values read as
// numbers or file names, and messages that name the option and never quote a value whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform {

/// The most characters of a value that a message quotes; a longer one is cut in the middle.
constexpr std::size_t kShownLength = 80;

/// `text` as a message quotes it: whole when it has at most kShownLength characters, else its
/// first and last characters around " ... ", kShownLength in all; control characters (tabs,
/// line ends, escapes) show as '?'.
KELVARA_HEADLESS_EXPORT std::string shown(std::string_view text);

/// Prints "PROGRAM: MESSAGE" and "Try 'PROGRAM --help'." on standard error and returns 2, the
/// exit status of a bad command line.
KELVARA_HEADLESS_EXPORT int badCommandLine(std::string_view program, std::string_view message);

/// Reads a command line option by option: `--name`, `--name VALUE` or `--name=VALUE`, for the
/// names given as taking a value. Any other word is an option name too, which the program may
/// not know. The first fault stops the reading and keeps its message:
///
///     OptionReader options(argc, argv, {"--frames", "--screenshot"});
///     while (options.next()) {
///         if (options.is("--headless")) {
///             headless = true;
///         } else if (options.is("--frames")) {
///             options.readNumber(frames, 0, "frames");
///         } else if (options.is("--screenshot")) {
///             options.readFileName(screenshot);
///         } else {
///             options.unknown();
///         }
///     }
///     if (options.failed()) {
///         return badCommandLine("my_program", options.error());
///     }
class KELVARA_HEADLESS_EXPORT OptionReader {
public:
    /// The words of `argv` after the program's name; `withValue` names the options that take a value.
    OptionReader(int argc, const char* const* argv, std::initializer_list<std::string_view> withValue);

    /// Moves to the next option. False at the end of the command line and once a fault is
    /// found: a value missing after the last word ("--frames needs a value"), or a value
    /// given with '=' to an option that takes none ("--headless takes no value").
    bool next();
    /// The current option's name: "--frames" for "--frames 3" and for "--frames=3".
    std::string_view name() const { return name_; }
    /// The current option's value ("3"), empty for an option that takes none.
    std::string_view value() const { return value_; }
    /// True when the current option is called `optionName`.
    bool is(std::string_view optionName) const { return name_ == optionName; }

    /// Reads the value as a whole number from `least` up; `unit` names what it counts in the
    /// message ("--frames needs a whole number of frames, 0 or more (got 'ten')"), and may be
    /// empty. False, with the message kept, when the value is no such number; `out` is then
    /// left as it was.
    bool readNumber(long long& out, long long least, std::string_view unit = {});
    /// The same for an `int`.
    bool readNumber(int& out, int least, std::string_view unit = {});
    /// The same for a seed: any whole number from 0 to 2^64 - 1.
    bool readNumber(std::uint64_t& out);
    /// Reads the value as a file name: any text but the empty one ("--screenshot needs a file name").
    bool readFileName(std::string& out);

    /// Stops the reading with a message of the program's own ("no scene is called 'x'").
    void fail(std::string message);
    /// Stops the reading: the current option is none the program knows ("unknown option '--x'").
    void unknown();

    /// True once a fault has stopped the reading.
    bool failed() const { return !error_.empty(); }
    /// What is wrong with the command line, naming the option; empty when nothing is.
    const std::string& error() const { return error_; }

private:
    bool takesValue(std::string_view optionName) const;
    bool badNumber(std::string_view unit, long long least);

    std::vector<std::string_view> words_;
    std::vector<std::string_view> withValue_;
    std::size_t next_ = 0;
    std::string_view name_;
    std::string_view value_;
    std::string error_;
};

}  // namespace kelvara::platform
