// sandbox_scenes.hpp: the sandbox's scenes as hashed worlds: each built from seed 1 and stepped
// 600 frames, as the sandbox's gallery runs them (without its drag of the cloth). The native
// program and the page's module run the same code, so their hashes can be set side by side.
#pragma once

#include <string>
#include <vector>

#include "scenes.hpp"

namespace kelvara::web {

/// "sandbox-boxes", "sandbox-funnel", ...: every scene of the sandbox's list, in its order.
std::vector<std::string> sandboxSceneNames();

/// Runs the sandbox scene named as sandboxSceneNames() names it, its world stepped on `threads`
/// threads; an unknown name gives a result with an empty name.
SceneResult runSandboxScene(const std::string& name, int threads = 1);

}  // namespace kelvara::web
