// program_run.hpp: one of the project's programs run as a user would run it, for the tests of
// the demonstration and the sandbox: its exit status and everything it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvara::testing {

struct ProgramRun {
    int status = -1;  ///< exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs `program` with `args` (shell words), `before` put first in the same shell (a limit, or
/// "env -u DISPLAY"); what it prints goes to `out` and `err`, kept as test artefacts. The time
/// limit turns a hang into a failure instead of a stuck suite.
inline ProgramRun runProgram(const std::string& program, const std::string& args, const std::string& before,
                             const std::filesystem::path& out, const std::filesystem::path& err)
{
    const std::string command = before + " timeout 120 '" + program + "' " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

}  // namespace kelvara::testing
