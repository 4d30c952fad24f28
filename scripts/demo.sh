#!/usr/bin/env bash
# demo.sh: sets up, builds in Release and runs the demonstration. Without a display it runs
# the headless demonstration with boxes spawning and saves a screenshot. The first run builds
# the engine with profile feedback (scripts/pgo-build.sh, about two minutes); later runs only
# build what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
if ! grep -qx 'KELVARA_PGO:STRING=USE' build/release/CMakeCache.txt 2>/dev/null; then
    scripts/pgo-build.sh build/release -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_BENCH=OFF -DKELVARA_BUILD_EXAMPLES=OFF
fi
cmake --build build/release -j"$(nproc)" --target kelvara-demo

demo=build/release/main/kelvara-demo
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "Hold space to spawn boxes, escape to quit."
    exec "$demo" "$@"
fi
shot=build/release/demo-screenshot.png
echo "No display found: running the headless demonstration (space held for 240 frames)."
"$demo" --headless --hold-space 240 --frames 300 --screenshot "$shot" "$@"
echo "Screenshot of the last frame saved to $(pwd)/$shot"
