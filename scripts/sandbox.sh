#!/usr/bin/env bash
# sandbox.sh: sets up, builds in Release and runs the sandbox. Without a display it runs every
# scene headless for 600 frames from seed 1 (the cloth with a drag that tears it) and saves
# the screenshots, the README's gallery; with --gallery it does that even with a display and
# copies them into docs/sandbox/.
#
#   scripts/sandbox.sh                   the sandbox in a window (options go to the program)
#   scripts/sandbox.sh --scene fluids    ... starting with the fluids
#   scripts/sandbox.sh --gallery         refresh docs/sandbox/
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/sandbox -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_SANDBOX=ON -DKELVARA_BUILD_TESTS=OFF \
    -DKELVARA_BUILD_BENCH=OFF -DKELVARA_BUILD_EXAMPLES=OFF -DKELVARA_BUILD_DEMO=OFF >/dev/null
cmake --build build/sandbox -j"$(nproc)" --target kelvara-sandbox

sandbox=build/sandbox/sandbox/kelvara-sandbox
gallery=false
if [[ "${1:-}" == "--gallery" ]]; then
    gallery=true
    shift
fi
if ! $gallery && [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "Drag with the left button, spawn with the right, wheel to zoom; 1-8 pick a scene, escape quits."
    exec "$sandbox" "$@"
fi

shots=build/sandbox/gallery
mkdir -p "$shots"
$gallery || echo "No display found: running every scene headless for 600 frames."
for scene in $("$sandbox" --list); do
    script=()
    if [[ "$scene" == ropes ]]; then
        script=(--script tests/sandbox/tear_cloth.script)
    fi
    "$sandbox" --scene "$scene" --headless --frames 600 --seed 1 --report "${script[@]}" \
        --screenshot "$shots/$scene.png" | grep -E '^(scene|claim):' | paste -sd' ' -
done
if $gallery; then
    mkdir -p docs/sandbox
    cp "$shots"/*.png docs/sandbox/
    echo "Gallery copied to $(pwd)/docs/sandbox/"
else
    echo "Screenshots saved in $(pwd)/$shots/"
fi
