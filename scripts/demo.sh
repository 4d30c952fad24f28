#!/usr/bin/env bash
# demo.sh: sets up, builds in Release and runs the demonstration. Without a display it runs
# the headless demonstration with boxes spawning and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_BENCH=OFF >/dev/null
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
