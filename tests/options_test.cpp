// options_test.cpp: the programs' command-line reader: how words become options and values,
// what each kind of value accepts, and messages that name the option and cut long values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <kelvara/platform/options.hpp>

namespace kelvara::platform {
namespace {

// What a program with the demonstration's kinds of options read from a command line.
struct Read {
    // Copied from the reader once the loop has ended; empty when nothing went wrong.
    std::string error;
    std::vector<std::string> names;  // every option met, in order
    // Frames accept 0 or more and threads 1 or more, so -1 can only mean that the option was never
    // stored.
    long long frames = -1;
    int threads = -1;
    std::uint64_t seed = 0;
    std::string screenshot;
};

// Plays the part of a program's option loop: it takes one option at a time, reads its value by
// kind, and leaves all error handling to the reader.
Read readWords(std::vector<std::string> words)
{
    // The first word stands for the program's name, which the reader passes over. The pointers
    // lead into the strings of words, so that vector must stay unchanged while the reader is in
    // use.
    std::vector<const char*> argv{"program"};
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    // The list names the options that take a value. --flag is left out, which is why --flag=yes is
    // a fault.
    OptionReader options(static_cast<int>(argv.size()), argv.data(), {"--frames", "--threads", "--seed", "--shot"});
    Read r;
    while (options.next()) {
        // Recorded before the value is read, so an option with a bad value still appears among the
        // names.
        r.names.emplace_back(options.name());
        if (options.is("--frames")) {
            // The least value and the noun both reach the message: "a whole number of frames, 0 or
            // more". Without a noun it reads "a whole number, 1 or more".
            options.readNumber(r.frames, 0, "frames");
        } else if (options.is("--threads")) {
            options.readNumber(r.threads, 1);
        } else if (options.is("--seed")) {
            options.readNumber(r.seed);
        } else if (options.is("--shot")) {
            options.readFileName(r.screenshot);
        } else if (!options.is("--flag")) {
            options.unknown();
        }
    }
    r.error = options.error();
    return r;
}

TEST(OptionReader, ValuesComeAfterASpaceOrAnEqualsSign)
{
    // Mixes both ways of giving a value with an option that has none. The seed is 2^64 - 1, the
    // largest the type holds.
    const Read r =
        readWords({"--frames", "12", "--flag", "--threads=3", "--shot=a=b.png", "--seed", "18446744073709551615"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.names, (std::vector<std::string>{"--frames", "--flag", "--threads", "--shot", "--seed"}));
    EXPECT_EQ(r.frames, 12);
    EXPECT_EQ(r.threads, 3);
    EXPECT_EQ(r.screenshot, "a=b.png") << "only the first '=' splits";
    EXPECT_EQ(r.seed, std::numeric_limits<std::uint64_t>::max());

    const Read dashes = readWords({"--shot", "--flag"});
    EXPECT_EQ(dashes.screenshot, "--flag") << "the word after an option that takes a value is its value";
    EXPECT_EQ(dashes.names.size(), 1u);
    EXPECT_EQ(readWords({}).names.size(), 0u);
}

// The error is only the start the message must have, so rows may leave out the part that quotes
// the value.
struct FaultCase {
    const char* name;
    std::vector<std::string> words;
    const char* error;
};

TEST(OptionReader, FaultsNameTheOptionAndStopTheReading)
{
    // The overflow rows are each one past the largest value: 2^63 for frames, 2^31 for threads and
    // 2^64 for the seed.
    const FaultCase cases[] = {
        {"Unknown", {"--bogus"}, "unknown option '--bogus'"},
        {"UnknownWord", {"frames"}, "unknown option 'frames'"},
        {"MissingValue", {"--flag", "--frames"}, "--frames needs a value"},
        {"ValueOnAFlag", {"--flag=yes"}, "--flag takes no value"},
        {"NotANumber", {"--frames", "ten"}, "--frames needs a whole number of frames, 0 or more (got 'ten')"},
        {"Negative", {"--frames=-1"}, "--frames needs a whole number of frames, 0 or more (got '-1')"},
        {"Fraction", {"--frames", "1.5"}, "--frames needs a whole number of frames, 0 or more (got '1.5')"},
        {"TrailingJunk", {"--frames", "3x"}, "--frames needs a whole number of frames, 0 or more (got '3x')"},
        {"LeadingSpace", {"--frames", " 3"}, "--frames needs a whole number of frames, 0 or more (got ' 3')"},
        {"Plus", {"--frames", "+3"}, "--frames needs a whole number of frames, 0 or more (got '+3')"},
        {"Empty", {"--frames="}, "--frames needs a whole number of frames, 0 or more (got '')"},
        {"Overflow", {"--frames", "9223372036854775808"}, "--frames needs a whole number of frames, 0 or more"},
        {"BelowTheLeast", {"--threads", "0"}, "--threads needs a whole number, 1 or more (got '0')"},
        {"IntOverflow", {"--threads", "2147483648"}, "--threads needs a whole number, 1 or more"},
        {"NegativeSeed", {"--seed", "-5"}, "--seed needs a whole number, 0 or more (got '-5')"},
        {"SeedOverflow", {"--seed", "18446744073709551616"}, "--seed needs a whole number, 0 or more"},
        {"EmptyFileName", {"--shot="}, "--shot needs a file name"},
        {"FirstFaultKept", {"--bogus", "--frames", "x"}, "unknown option '--bogus'"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readWords(c.words);
        // Cuts the message to the expected length before comparing. A message that is too short,
        // or empty, still fails.
        EXPECT_EQ(r.error.substr(0, std::string(c.error).size()), c.error) << r.error;
    }
    const Read stopped = readWords({"--frames", "x", "--threads", "4"});
    EXPECT_EQ(stopped.names.size(), 1u) << "nothing is read after the first fault";
    EXPECT_EQ(stopped.threads, -1);
    EXPECT_EQ(stopped.frames, -1) << "a bad value leaves the setting as it was";
}

TEST(OptionReader, LongValuesAreCutInMessages)
{
    // Different characters at the two ends let the checks see that both survive the cut, while the
    // 200 limit covers the whole message and not just the value.
    const std::string longValue = "1" + std::string(5'000'000, 'x') + "end";
    const Read number = readWords({"--frames", longValue});
    EXPECT_LT(number.error.size(), 200u);
    EXPECT_NE(number.error.find("--frames needs a whole number"), std::string::npos);
    EXPECT_NE(number.error.find("1xxx"), std::string::npos) << "its start";
    EXPECT_NE(number.error.find("xxend')"), std::string::npos) << "its end";

    const Read unknown = readWords({"--" + std::string(100'000, 'q')});
    EXPECT_LT(unknown.error.size(), 200u);
    // The 19 characters end with the first q, so the quoted name must begin at its true start.
    EXPECT_EQ(unknown.error.substr(0, 19), "unknown option '--q");
}

TEST(OptionReader, ShownKeepsShortTextAndBothEndsOfLongText)
{
    EXPECT_EQ(shown(""), "");
    // Exactly at the limit, so nothing may be cut yet.
    const std::string fits(kShownLength, 'a');
    EXPECT_EQ(shown(fits), fits);
    const std::string over = std::string(50, 'a') + std::string(50, 'b');
    const std::string cut = shown(over);
    EXPECT_EQ(cut.size(), kShownLength);
    // 37 + 5 + 38 = 80 characters: the mark takes five, and the odd one of the remaining 75 goes
    // to the end part.
    EXPECT_EQ(cut, std::string(37, 'a') + " ... " + std::string(38, 'b'));
    // The length 14 is given because the text contains a zero byte, at which a plain literal would
    // stop. Tab, newline, escape, 0x7f and zero each become one '?', while the two bytes above
    // 0x7f pass through.
    EXPECT_EQ(shown(std::string("a\tb\nc\x1b[2J\x7f\0d\xc3\xa9", 14)), "a?b?c?[2J??d\xc3\xa9")
        << "control characters are masked, other bytes kept";
}

}  // namespace
}  // namespace kelvara::platform
