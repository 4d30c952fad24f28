#!/usr/bin/env bash
# setup.sh: installs whatever Debian packages Kelvara needs and the machine lacks.
# Usage: scripts/setup.sh [--test]   (--test adds what the test suite needs: GoogleTest, Xvfb, xdotool,
#                                     clang with libFuzzer for the fuzz target, clang-format and
#                                     clang-tidy for the layout check and the lint, Emscripten and
#                                     Chromium for the web tests)
set -euo pipefail

packages=(cmake g++ make pkg-config python3 libsdl2-dev libsdl2-ttf-dev libpng-dev zlib1g-dev fonts-dejavu-core libimgui-dev)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool doxygen)
    packages+=(clang libclang-rt-14-dev)  # the fuzz target: clang, and libFuzzer's runtime
    packages+=(clang-format-14 clang-tidy-14)  # scripts/check-format.sh and scripts/lint.sh
fi
# The web build and its tests in Chromium (scripts/web.sh): Emscripten (which brings Node.js),
# Chromium, and npm for playwright-core where Node.js came without it
if [[ "${1:-}" == "--test" ]]; then
    packages+=(emscripten chromium)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
