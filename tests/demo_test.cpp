// demo_test.cpp: the demonstration program as a user runs it: its start-up messages, its
// options, what a headless frame shows, and its failure without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/screenshot_check.hpp"
#include "program_run.hpp"

namespace kelvara::testing {
namespace {

namespace fs = std::filesystem;

using DemoRun = ProgramRun;

// Files of the current test case, kept after the run as test artefacts.
fs::path artifact(const std::string& suffix)
{
    // GoogleTest returns null here when no test is running, so this may be called only from within
    // a test. PrintsNothingWithoutDebug with suffix ".stdout" gives
    // "demo_test.DemoProgram.PrintsNothingWithoutDebug.stdout".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::create_directories(KELVARA_ARTIFACTS);
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would otherwise be read as folders.
    for (char& ch : name) {
        ch = (ch == '/') ? '_' : ch;
    }
    return fs::path(KELVARA_ARTIFACTS) / ("demo_test." + name + suffix);
}

// Runs the demonstration with `args` (shell words), with `env` put before it (for example
// "env -u DISPLAY").
DemoRun runDemo(const std::string& args, const std::string& env = "")
{
    // Both paths depend on the test name alone, so several runs within one test name the same two
    // files; the checks use the texts in the returned DemoRun.
    return runProgram(KELVARA_DEMO, args, env, artifact(".stdout"), artifact(".stderr"));
}

TEST(DemoProgram, DebugRunPrintsTheStartupMessagesInOrder)
{
    const DemoRun run = runDemo("--headless --debug --frames 3");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so an added, missing, reordered or respelled message fails the
    // test.
    EXPECT_EQ(run.out, "(Kelvara) Initiate loaded succesfully\n"
                       "(Kelvara) Constraints loaded succesfully\n"
                       "(Kelvara) Verlets loaded succesfully\n"
                       "(Kelvara) Images loaded succesfully\n"
                       "(Kelvara) Polysegs loaded succesfully\n"
                       "(Kelvara) Math loaded succesfully\n"
                       "(Kelvara) ID loaded succesfully\n"
                       "(Kelvara) CollisionAreas loaded succesfully\n"
                       "(Kelvara) Drawing loaded succesfully\n"
                       "(Kelvara) Grid loaded succesfully\n"
                       "(Kelvara) ccollisions loaded succesfully\n"
                       "(Kelvara) vcollisions loaded succesfully\n"
                       "(Kelvara) fluidconstraint loaded succesfully\n"
                       "(Kelvara) All includes loaded succesfully.\n");
    EXPECT_EQ(run.err, "");
}

TEST(DemoProgram, PrintsNothingWithoutDebug)
{
    // Space is held for all three frames, so spawning boxes has to be silent too.
    const DemoRun run = runDemo("--headless --frames 3 --hold-space 3");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(DemoProgram, HelpNamesEveryOption)
{
    const DemoRun run = runDemo("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option :
         {"--headless", "--frames", "--hold-space", "--seed", "--threads", "--screenshot", "--debug", "--report"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    // This text has to agree with the first row of kCounts, where a run without --frames reports
    // 300.
    EXPECT_NE(run.out.find("300 frames"), std::string::npos) << "the headless default is told";
}

struct BadArgsCase {
    const char* name;
    const char* args;
    const char* message;  // part of what standard error must say
};
const BadArgsCase kBadArgs[] = {
    {"UnknownOption", "--bogus", "unknown option '--bogus'"},
    {"MissingValue", "--headless --frames", "--frames needs a value"},
    {"NotANumber", "--headless --frames ten", "--frames needs a whole number"},
    {"Negative", "--headless --hold-space -1", "--hold-space needs a whole number"},
    {"Fraction", "--headless --hold-space 1.5", "--hold-space needs a whole number"},
    {"TrailingJunk", "--headless --frames 3x", "--frames needs a whole number"},
    {"BadSeed", "--headless --seed -5", "--seed needs a whole number"},
    {"BadThreads", "--headless --threads -1", "--threads needs a whole number"},
    {"EmptyScreenshotName", "--headless --screenshot=", "--screenshot needs a file name"},
    {"ValueOnAFlag", "--headless=yes", "--headless takes no value"},
};

TEST(DemoProgram, BadCommandLinesFailWithAMessage)
{
    // One test covers all rows; the trace names the failing one, and the EXPECT checks let the
    // remaining rows still run.
    for (const BadArgsCase& c : kBadArgs) {
        SCOPED_TRACE(c.name);
        const DemoRun run = runDemo(c.args);
        // Status 2 stands for a bad command line, while the tests below expect 1 when a valid
        // command fails as it runs.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "nothing runs";
    }
}

struct CountCase {
    const char* name;
    const char* args;
    const char* report;
};
// Each box brings four particles, and boxes stop at the smaller of frames and held frames: 5
// frames with space held for 50 give 5 boxes and 20 particles.
const CountCase kCounts[] = {
    {"HeadlessRunsThreeHundredFramesByDefault", "", "frames: 300 boxes: 0 particles: 0\n"},
    {"EachHeldFrameSpawnsOneBox", "--frames 12 --hold-space 10", "frames: 12 boxes: 10 particles: 40\n"},
    {"HoldingPastTheEndStopsWithIt", "--frames 5 --hold-space 50", "frames: 5 boxes: 5 particles: 20\n"},
    {"NoFramesNoBoxes", "--frames 0 --hold-space 3", "frames: 0 boxes: 0 particles: 0\n"},
};

TEST(DemoProgram, ReportCountsFramesBoxesAndParticles)
{
    for (const CountCase& c : kCounts) {
        SCOPED_TRACE(c.name);
        // The row's arguments go last, and an empty string leaves the frame count at its default.
        const DemoRun run = runDemo(std::string("--headless --report --seed 1 ") + c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.report);
    }
}

TEST(DemoProgram, HeadlessScreenshotShowsTheTextsAndTheBoxes)
{
    const fs::path shotPath = artifact(".png");
    // Pictures outlive the run, so an old one is removed first; otherwise it could be loaded in
    // place of one that was never written.
    fs::remove(shotPath);
    // The single quotes keep a path with spaces as one shell word.
    const DemoRun run =
        runDemo("--headless --hold-space 10 --frames 10 --seed 7 --report --screenshot '" + shotPath.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Screenshot saved: " + shotPath.string() + "\nframes: 10 boxes: 10 particles: 40\n");
    Screenshot shot;
    std::string error;
    ASSERT_TRUE(loadScreenshot(shotPath.string(), shot, error)) << error;
    // The check answers with text, and an empty string is the passing result.
    EXPECT_EQ(checkDemoFrame(shot, /*particles=*/40, /*boxes=*/10), "");
    const BoxSummary boxes = summariseBoxes(shot);
    // Touching boxes count as one group, so fewer than ten groups are accepted.
    EXPECT_GE(boxes.groups, 5) << "ten boxes, rarely touching";
    // Ten boxes of 36 pixels could light 360; asking for 200 leaves room for overlap.
    EXPECT_GE(boxes.litPixels, 10 * 20) << "each 6 x 6 box shows most of its pixels";
}

TEST(DemoProgram, SameSeedGivesTheSameBoxes)
{
    // the timing texts differ from run to run; the boxes below them must not
    const auto boxesOf = [](const std::string& seed, const std::string& tag, const std::string& more = "") {
        // The tag gives each run its own picture, so all of them can be looked at after a failure.
        const fs::path path = artifact(tag + ".png");
        const DemoRun run = runDemo("--headless --hold-space 20 --frames 30 --seed " + seed + more + " --screenshot '" +
                                    path.string() + "'");
        // EXPECT is needed here because ASSERT returns without a value, which does not compile in
        // a lambda that returns pixels.
        EXPECT_EQ(run.status, 0) << run.err;
        Screenshot shot;
        std::string error;
        EXPECT_TRUE(loadScreenshot(path.string(), shot, error)) << error;
        // Pixels are stored row by row, so this drops the first 100 rows, where the timing texts
        // are; at a width of 640 that is 64000 entries.
        shot.pixels.erase(shot.pixels.begin(), shot.pixels.begin() + 100 * shot.width);
        return shot.pixels;
    };
    const auto first = boxesOf("42", ".first"), again = boxesOf("42", ".again"), other = boxesOf("43", ".other");
    EXPECT_TRUE(first == again);
    // A different seed must change the picture, which shows that the equal results around it do
    // not come from a comparison blind to the boxes.
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(first == boxesOf("42", ".threads", " --threads 2")) << "the world's threads change nothing";
}

TEST(DemoProgram, WithoutADisplayItFailsNamingTheHeadlessOption)
{
    // Clearing these variables keeps the desktop of the machine running the tests, or a video
    // driver chosen there, from letting the window open.
    const DemoRun run = runDemo("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no window could be opened"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(DemoProgram, UnwritableScreenshotIsAnError)
{
    // The parent folder does not exist, so the file cannot be created whatever the user's rights
    // on other folders.
    const DemoRun run = runDemo("--headless --frames 1 --screenshot /nonexistent-dir/shot.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/nonexistent-dir/shot.png"), std::string::npos) << run.err;
}

// The names in the artefacts folder that start with `start`: a temporary file left behind shows.
std::vector<std::string> artifactsStartingWith(const std::string& start)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(KELVARA_ARTIFACTS)) {
        // Only the last part of the path is compared, so the folder's own name cannot match.
        const std::string name = e.path().filename().string();
        if (name.starts_with(start)) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(DemoProgram, AScreenshotThatCannotBeWrittenKeepsWhatWasThere)
{
    // A picture from before, and a write that breaks off: files are limited to 1 or 2 KiB
    // (ulimit counts 512- or 1024-byte blocks, as the shell has it), the frame takes about 8.
    const fs::path shot = artifact(".png");
    // The second half of this test puts a folder at the same path, and an interrupted run may have
    // left it there with contents, hence remove_all.
    fs::remove_all(shot);
    // The unnamed stream closes at the end of this statement, so the old text is in the file
    // before the program starts.
    std::ofstream(shot, std::ios::binary) << "an older picture";
    // An ignored signal stays ignored in the programs a shell starts. Without the trap, passing
    // the size limit would kill the demonstration through SIGXFSZ; with it, the write fails and
    // the program can report the error and exit with 1.
    const DemoRun run =
        runDemo("--headless --frames 3 --screenshot '" + shot.string() + "'", "trap '' XFSZ; ulimit -f 2;");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write the screenshot " + shot.string()), std::string::npos) << run.err;
    EXPECT_EQ(readFile(shot), "an older picture");
    // The prefix is a dot and the picture's file name, so it has to follow the way the program
    // names its temporary file.
    EXPECT_EQ(artifactsStartingWith(std::string(".") + shot.filename().string()), std::vector<std::string>{})
        << "no temporary file is left";

    // a folder where the screenshot should go stays a folder
    fs::remove_all(shot);
    // The inner folder shows that the contents survive as well, not just a folder of that name.
    fs::create_directories(shot / "inside");
    const DemoRun folder = runDemo("--headless --frames 1 --screenshot '" + shot.string() + "'");
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(fs::is_directory(shot / "inside"));
    fs::remove_all(shot);
}

}  // namespace
}  // namespace kelvara::testing
