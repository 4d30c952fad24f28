#!/usr/bin/env bash
# web.sh: the engine in a web page (web/). Builds the WebAssembly modules, the sandbox page and
# the npm package with Emscripten (build/web), and the native program that gives the same
# scenes' hashes and timings (build/web-native); then, as asked:
#
#   scripts/web.sh                  build only
#   scripts/web.sh --serve [PORT]   serve the page on http://127.0.0.1:PORT/ (default 8080), with
#                                   the native hashes beside the page's on hashes.html
#   scripts/web.sh --test           the web tests: Node.js, and Chromium through Playwright
#   scripts/web.sh --bench [BOXES]  the step's time in Chromium beside the native one, for the
#                                   boxes given (default 1000,5000,10000)
#   scripts/web.sh --pack           the npm package's tarball, in build/web
#   scripts/web.sh --check          exit 0 when Emscripten, Node.js, npm and Chromium are there
#
# Needs Debian's emscripten (scripts/setup.sh --test installs it, with chromium); the tests
# and the bench install playwright-core from web/package-lock.json into web/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(($(nproc) < 6 ? $(nproc) : 6))
web_build=build/web
native_build=build/web-native

fail() {
    echo "web.sh: $*" >&2
    exit 1
}

chromium_path() {
    if [[ -n "${KELVARA_CHROMIUM:-}" ]]; then
        echo "$KELVARA_CHROMIUM"
        return
    fi
    command -v chromium || command -v chromium-browser || command -v google-chrome || true
}

# What the build needs; with "browser", what the tests and the bench need too.
require() {
    command -v emcc >/dev/null || fail "emcc not found: apt-get install emscripten (or scripts/setup.sh --test)"
    command -v node >/dev/null || fail "node not found: apt-get install nodejs"
    if [[ "${1:-}" == browser ]]; then
        command -v npm >/dev/null || fail "npm not found: apt-get install npm"
        [[ -n "$(chromium_path)" ]] || fail "chromium not found: apt-get install chromium (or set KELVARA_CHROMIUM)"
        node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)' ||
            fail "Playwright needs Node.js 20 or later, this is $(node --version)"
    fi
}

build() {
    # Emscripten's optimiser loads Debian's acorn module from there
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    emcmake cmake -S web -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_WERROR=ON >/dev/null
    cmake --build "$web_build" -j"$jobs"
    cmake -S web -B "$native_build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_WERROR=ON >/dev/null
    cmake --build "$native_build" -j"$jobs"
}

# playwright-core, as web/package-lock.json pins it (no browser is downloaded: the tests drive
# the chromium found on the PATH)
node_modules() {
    if [[ ! -f web/node_modules/playwright-core/package.json ||
          web/package-lock.json -nt web/node_modules/.package-lock.json ]]; then
        (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
    fi
}

case "${1:-}" in
    --check)
        require browser
        exit 0
        ;;
    "")
        require
        build
        ;;
    --serve)
        port="${2:-8080}"
        [[ "$port" =~ ^[0-9]+$ ]] || fail "--serve takes a port number, not '$port'"
        require
        build
        "$native_build/kelvara-scenes" --hashes |
            node -e 'const l = require("fs").readFileSync(0, "utf8").trim().split("\n").map(JSON.parse);
                     console.log(JSON.stringify(Object.fromEntries(l.map((r) => [r.scene, r]))))' \
                >"$web_build/site/native-hashes.json"
        exec node web/serve.mjs "$web_build/site" "$port"
        ;;
    --test)
        require browser
        build
        node_modules
        started=$SECONDS
        (cd web && node --test test/)
        echo "web tests: $((SECONDS - started)) s"
        ;;
    --bench)
        boxes="${2:-1000,5000,10000}"
        [[ "$boxes" =~ ^[0-9]+(,[0-9]+)*$ ]] || fail "--bench takes box counts like 1000,5000, not '$boxes'"
        require browser
        build
        node_modules
        node web/bench.mjs "$boxes"
        ;;
    --pack)
        require
        build
        (cd "$web_build" && npm pack ./package)
        ;;
    *)
        sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2
        exit 2
        ;;
esac
