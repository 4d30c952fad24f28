// scenes_main.cpp: the native side of the WebAssembly build's comparisons. Prints, as one JSON
// object a line, the hash of every scene of scenes.hpp and sandbox_scenes.hpp, or the timing of
// the demonstration's world; the web tests set these beside what the WebAssembly build gives.
//
//   kelvara-scenes --hashes [--threads N]
//   kelvara-scenes --time BOXES [--steps S]
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox_scenes.hpp"
#include "scenes.hpp"

namespace {

bool readInt(const char* text, int& out)
{
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    return error == std::errc() && end == s.data() + s.size() && !s.empty();
}

int usage()
{
    std::fprintf(stderr, "usage: kelvara-scenes --hashes [--threads N] | --time BOXES [--steps S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool hashes = false;
    int threads = 1;
    int boxes = -1;
    int steps = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--hashes") {
            hashes = true;
        } else if (arg == "--threads" && hasValue) {
            ok = readInt(argv[++i], threads);
        } else if (arg == "--time" && hasValue) {
            ok = readInt(argv[++i], boxes) && boxes >= 0;
        } else if (arg == "--steps" && hasValue) {
            ok = readInt(argv[++i], steps) && steps > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            return usage();
        }
    }
    if (hashes == (boxes >= 0)) {
        return usage();  // one of the two, not both
    }
    if (hashes) {
        std::vector<kelvara::web::SceneResult> results = kelvara::web::runScenes(threads);
        for (const std::string& name : kelvara::web::sandboxSceneNames()) {
            results.push_back(kelvara::web::runSandboxScene(name, threads));
        }
        for (const kelvara::web::SceneResult& r : results) {
            std::printf("{\"scene\":\"%s\",\"hash\":\"%s\",\"particles\":%d}\n", r.name.c_str(),
                        kelvara::web::hexHash(r.hash).c_str(), r.particles);
        }
        return 0;
    }
    const kelvara::web::StepTiming t = kelvara::web::timeDemoSteps(boxes, steps);
    std::printf("{\"boxes\":%d,\"steps\":%d,\"mean_ms\":%.4f,\"median_ms\":%.4f,\"hash\":\"%s\"}\n", t.boxes, t.steps,
                t.meanMs, t.medianMs, kelvara::web::hexHash(t.hash).c_str());
    return 0;
}
