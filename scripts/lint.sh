#!/usr/bin/env bash
# lint.sh: runs clang-tidy (the checks in .clang-tidy) over the project's own sources, as a
# build compiles them, and fails on any finding.
# Usage: scripts/lint.sh [BUILD_DIR]   (default build/test; any configured build will do, since
#                                      CMake writes its compile_commands.json)
# Covers engine/, platform/, main/, examples/ and sandbox/. LINT_DIRS="engine tests" picks
# other folders (tests/ and bench/ together take about twice as long as the rest); LINT_JOBS
# sets how many clang-tidy run at once (default: the number of processors).
# Without clang-tidy 14 on the machine (scripts/setup.sh --test installs it) it says so and
# passes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build="${1:-build/test}"
tidy="${CLANG_TIDY:-clang-tidy-14}"
if ! command -v "$tidy" >/dev/null; then
    echo "lint: $tidy is not installed; skipped (scripts/setup.sh --test installs it)"
    exit 0
fi
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "lint: no $build/compile_commands.json: configure that build first (cmake -S . -B $build)" >&2
    exit 2
fi

read -r -a dirs <<<"${LINT_DIRS:-engine platform main examples sandbox}"
# The translation units of those folders in the build, one per line (generated sources,
# which lie in the build folder, are left out).
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root" "${dirs[@]}" <<'PY'
import json, os, sys
database, root, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
prefixes = tuple(os.path.join(root, d) + os.sep for d in dirs)
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(prefixes) and path not in seen:
        seen.add(path)
        print(path)
PY
)
if ((${#units[@]} == 0)); then
    echo "lint: $build compiles nothing in ${dirs[*]}" >&2
    exit 2
fi

jobs="${LINT_JOBS:-$(nproc)}"
echo "lint: clang-tidy on ${#units[@]} files of ${dirs[*]} ($jobs at a time)"
started=$SECONDS
# Each file's report goes to a file of its own. Any finding fails (--warnings-as-errors). The
# build's own -Werror is lifted: the compiler's warnings are the build's business.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export tidy build reports
status=0
printf '%s\0' "${units[@]}" | xargs -0 -n 1 -P "$jobs" bash -c \
    '"$tidy" -p "$build" --quiet --warnings-as-errors="*" --extra-arg=-Wno-error "$1" \
        >"$reports/$(basename "$1").$$.txt" 2>&1' _ || status=$?

# The findings, each once: one in a header is reported by every file that includes it.
python3 - "$reports" <<'PY'
import glob, re, sys
finding = re.compile(r"^\S.*:\d+:\d+: (error|warning): ")
tally = re.compile(r"^\d+ (warning|error)s?( and \d+ (warning|error)s?)? generated\.$")
seen, other = [], []
for name in sorted(glob.glob(sys.argv[1] + "/*.txt")):
    block = []
    for line in open(name, errors="replace").read().splitlines() + [""]:
        if finding.match(line) or not line or tally.match(line):
            if block and "\n".join(block) not in seen:
                seen.append("\n".join(block))
            block = [line] if finding.match(line) else []
        elif block:
            block.append(line)
        elif line not in other:
            other.append(line)  # no finding, yet printed: a failure of clang-tidy itself
for text in seen + other:
    print(text)
if seen:
    print(f"lint: {len(seen)} findings", file=sys.stderr)
PY
if ((status != 0)); then
    echo "lint: clang-tidy failed (above) after $((SECONDS - started)) s" >&2
    exit 1
fi
echo "lint: clean, ${#units[@]} files in $((SECONDS - started)) s"
