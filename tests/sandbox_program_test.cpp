// sandbox_program_test.cpp: the sandbox program as a user runs it, headless: a bad command
// line or script ends it with status 2 and a short message, and pictures it cannot write leave
// what was at their paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace kelvara::testing {
namespace {

namespace fs = std::filesystem;

using SandboxRun = ProgramRun;

// A folder of the current test case's own under the artefacts, made afresh.
fs::path caseFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(KELVARA_ARTIFACTS) / ("sandbox_program_test." + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the sandbox with `args` (shell words), `before` run first in the same shell (a limit).
SandboxRun runSandbox(const fs::path& dir, const std::string& args, const std::string& before = "")
{
    return runProgram(KELVARA_SANDBOX, args, before, dir / "stdout", dir / "stderr");
}

std::string quoted(const fs::path& path) { return std::string("'") + path.string() + "'"; }

struct BadCase {
    const char* name;
    std::string args;
    std::string message;  // part of what standard error must say
};

TEST(SandboxProgram, BadCommandLinesEndWithStatusTwoAndAShortMessage)
{
    const fs::path dir = caseFolder();
    const std::string longWord(100'000, 'w');
    const BadCase cases[] = {
        {"UnknownOption", "--bogus", "unknown option '--bogus'"},
        {"BadFrames", "--headless --frames -3", "--frames needs a whole number of frames, 0 or more (got '-3')"},
        {"BadThreads", "--threads=x", "--threads needs a whole number, 0 or more (got 'x')"},
        {"BadSeed", "--seed 1.5", "--seed needs a whole number, 0 or more (got '1.5')"},
        {"MissingValue", "--headless --scene", "--scene needs a value"},
        {"EmptyScript", "--script=", "--script needs a file name"},
        {"LongScene", "--scene " + longWord, "no scene is called 'wwww"},
        {"LongFrames", "--frames 1" + longWord, "--frames needs a whole number of frames, 0 or more (got '1www"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SandboxRun run = runSandbox(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err.substr(0, 300);
        EXPECT_NE(run.err.find("Try 'kelvara-sandbox --help'."), std::string::npos);
        EXPECT_LT(run.err.size(), 300u) << "long values are cut";
        EXPECT_EQ(run.out, "") << "nothing runs";
    }
}

TEST(SandboxProgram, WhatIsNoScriptEndsWithStatusTwo)
{
    const fs::path dir = caseFolder();
    fs::create_directory(dir / "folder.script");
    std::ofstream(dir / "large.script") << "1 press q";
    fs::resize_file(dir / "large.script", 50'000'000);  // one word of 50 MB, sparse: no disk is filled
    const BadCase cases[] = {
        {"Folder", "--script " + quoted(dir / "folder.script"), "folder.script is a folder, not a script"},
        {"Missing", "--script " + quoted(dir / "missing.script"), "cannot read the script "},
        {"Endless", "--script /dev/zero", "/dev/zero is longer than a script may be (16 MiB)"},
        {"Large", "--script " + quoted(dir / "large.script"), "large.script is longer than a script may be"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SandboxRun run = runSandbox(dir, "--headless --frames 2 " + c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("kelvara-sandbox: "), std::string::npos) << run.err.substr(0, 300);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err.substr(0, 300);
        EXPECT_LT(run.err.size(), 300u);
        EXPECT_EQ(run.out, "");
    }

    // a word under the limit, but long: cut in the message that names its line
    std::ofstream(dir / "word.script") << "0 move 1 2\n1 press " << std::string(1'000'000, 'q') << "\n";
    const SandboxRun run = runSandbox(dir, "--headless --frames 2 --script " + quoted(dir / "word.script"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("word.script, line 2: unknown key 'qqq"), std::string::npos) << run.err.substr(0, 300);
    EXPECT_LT(run.err.size(), 300u);
    fs::remove_all(dir);
}

TEST(SandboxProgram, PicturesThatCannotBeWrittenLeaveWhatWasThere)
{
    // The shots of the stress scene take about 64 KiB; files are limited to 1 or 2 KiB (ulimit
    // counts 512- or 1024-byte blocks, as the shell has it), so the first shot breaks off.
    const fs::path dir = caseFolder();
    const fs::path shots = dir / "shots";
    fs::create_directory(shots);
    std::ofstream(shots / "shot-1.png") << "a shot from before";
    const SandboxRun run = runSandbox(dir, "--headless --scene stress --frames 3 --seed 1 --shots " + quoted(shots),
                                      "trap '' XFSZ; ulimit -f 2;");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + (shots / "shot-1.png").string()), std::string::npos) << run.err;
    EXPECT_EQ(readFile(shots / "shot-1.png"), "a shot from before");
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(shots)) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"shot-1.png"}) << "no temporary file is left";

    // a folder where the screenshot should go stays a folder
    fs::create_directories(dir / "last.png" / "inside");
    const SandboxRun folder = runSandbox(dir, "--headless --frames 1 --screenshot " + quoted(dir / "last.png"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("cannot write the screenshot"), std::string::npos) << folder.err;
    EXPECT_TRUE(fs::is_directory(dir / "last.png" / "inside"));
}

}  // namespace
}  // namespace kelvara::testing
