// options.cpp: the programs' command-line reader.
#include <kelvara/platform/options.hpp>

#include <charconv>
#include <iostream>
#include <system_error>

namespace kelvara::platform {

namespace {

// Walks the command-line words option by option and converts their values. next() sets the current
// name and value, and the read calls work on that pair, so they belong after a next() that
// returned true. Mistakes go through fail(), which also ends the walk, and words quoted in
// messages pass through shown().
constexpr std::string_view kCut = " ... ";

// The whole of `text` as a number of type T, or false.
template <class T>
bool parseWhole(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    T parsed{};
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    // from_chars stops at the first character that doesn't fit, so "12x" is caught by ptr and an
    // overflowing number by ec; `out` is then left untouched.
    if (text.empty() || ec != std::errc() || ptr != end) {
        return false;
    }
    out = parsed;
    return true;
}

}  // namespace

std::string shown(std::string_view text)
{
    std::string out;
    if (text.size() <= kShownLength) {
        out = text;
    } else {
        // The cut mark counts towards the limit. An odd remainder gives the tail the extra
        // character: 75 splits into 37 and 38.
        const std::size_t keep = kShownLength - kCut.size();
        const std::size_t head = keep / 2;
        out = text.substr(0, head);
        out += kCut;
        out += text.substr(text.size() - (keep - head));
    }
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up could be negative as char and turn into '?',
        // spoiling UTF-8 names.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';  // a control character would act on the terminal the message goes to
        }
    }
    return out;
}

int badCommandLine(std::string_view program, std::string_view message)
{
    std::cerr << program << ": " << message << "\nTry '" << program << " --help'.\n";
    return 2;
}

OptionReader::OptionReader(int argc, const char* const* argv, std::initializer_list<std::string_view> withValue)
    : withValue_(withValue)
{
    for (int i = 1; i < argc; ++i) {
        words_.emplace_back(argv[i]);
    }
}

bool OptionReader::takesValue(std::string_view optionName) const
{
    for (const std::string_view n : withValue_) {
        if (n == optionName) {
            return true;
        }
    }
    return false;
}

bool OptionReader::next()
{
    if (failed() || next_ >= words_.size()) {
        return false;
    }
    name_ = words_[next_++];
    value_ = {};
    bool hasValue = false;
    // Splits at the first '=', so a file name may contain more of them. The value is taken before
    // name_ is shortened, and hasValue tells "--seed=" from a bare "--seed".
    if (const auto eq = name_.find('='); name_.starts_with("--") && eq != std::string_view::npos) {
        value_ = name_.substr(eq + 1);
        name_ = name_.substr(0, eq);
        hasValue = true;
    }
    if (takesValue(name_) && !hasValue) {
        if (next_ >= words_.size()) {
            fail(shown(name_) + " needs a value");
            return false;
        }
        // Taken whatever it looks like: "--screenshot --report" saves to a file called "--report".
        value_ = words_[next_++];
    } else if (!takesValue(name_) && hasValue) {
        fail(shown(name_) + " takes no value");
        return false;
    }
    return true;
}

bool OptionReader::badNumber(std::string_view unit, long long least)
{
    std::string message = shown(name_) + " needs a whole number";
    if (!unit.empty()) {
        message += " of ";
        message += unit;
    }
    message += ", " + std::to_string(least) + " or more (got '" + shown(value_) + "')";
    fail(std::move(message));
    return false;
}

bool OptionReader::readNumber(long long& out, long long least, std::string_view unit)
{
    long long n = 0;
    // Parsed into a local so that a number below `least` leaves the caller's default in place.
    if (!parseWhole(value_, n) || n < least) {
        return badNumber(unit, least);
    }
    out = n;
    return true;
}

bool OptionReader::readNumber(int& out, int least, std::string_view unit)
{
    int n = 0;
    if (!parseWhole(value_, n) || n < least) {
        return badNumber(unit, least);
    }
    out = n;
    return true;
}

bool OptionReader::readNumber(std::uint64_t& out)
{
    // No lower bound is needed, as from_chars rejects a minus sign for unsigned types.
    if (!parseWhole(value_, out)) {
        return badNumber({}, 0);
    }
    return true;
}

bool OptionReader::readFileName(std::string& out)
{
    if (value_.empty()) {
        fail(shown(name_) + " needs a file name");
        return false;
    }
    out = value_;
    return true;
}

void OptionReader::fail(std::string message)
{
    // The first message is kept.
    if (!failed()) {
        error_ = message.empty() ? "bad command line" : std::move(message);
    }
}

void OptionReader::unknown() { fail("unknown option '" + shown(name_) + "'"); }

}  // namespace kelvara::platform
