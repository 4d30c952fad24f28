#!/usr/bin/env bash
# run.sh: builds the fuzz targets with clang (in build/fuzz) and runs one from its checked-in
# corpus: the interface's (kelvara-fuzz, tests/fuzz/corpus) or, with --target load, the world
# loader's (kelvara-load-fuzz, tests/fuzz/load_corpus).
#
#   tests/fuzz/run.sh [--target load]              the test command's run: seed 1 and a fixed
#                                                  number of runs (KELVARA_FUZZ_RUNS, default
#                                                  10000), so that one build always runs the same inputs
#   tests/fuzz/run.sh [--target load] --hunt SECS  a longer hunt with a fresh seed; inputs that
#                                                  reach new code are kept in build/fuzz/found, a
#                                                  failing one in build/fuzz/crashes
#
# Without clang it says so and does nothing (scripts/setup.sh --test installs it).
set -euo pipefail
cd "$(dirname "$0")/../.."

compiler=
for candidate in clang++ clang++-14; do
    if command -v "$candidate" >/dev/null; then
        compiler=$candidate
        break
    fi
done
if [[ -z $compiler ]]; then
    echo "SKIP: no clang++ for the fuzz target (apt-get install clang libclang-rt-14-dev)"
    exit 0
fi

# the interface's target, or the loader's, whose inputs are whole saved worlds
target=kelvara-fuzz
corpus=tests/fuzz/corpus
max_len=4096
if [[ "${1:-}" == "--target" ]]; then
    case "${2:-}" in
        world) ;;
        load) target=kelvara-load-fuzz corpus=tests/fuzz/load_corpus max_len=16384 ;;
        *) echo "usage: tests/fuzz/run.sh [--target world|load] [--hunt SECONDS]" >&2; exit 2 ;;
    esac
    shift 2
fi

build=build/fuzz
cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

options=(-max_len="$max_len" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1)
mkdir -p "$build/crashes"
if [[ "${1:-}" == "--hunt" ]]; then
    seconds=${2:?usage: tests/fuzz/run.sh [--target world|load] --hunt SECONDS}
    mkdir -p "$build/found"
    "$build/$target" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$build/crashes/" \
        "$build/found" "$corpus"
    exit 0
fi

# New inputs go to a directory of their own that starts empty, so the next run starts from the
# checked-in corpus alone. Addresses reach the fuzzer's choices (through the comparisons it
# watches), so the run goes without address randomisation where the system allows it.
scratch=$build/run-new
rm -rf "$scratch"
mkdir -p "$scratch"
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
else
    echo "note: address randomisation stays on here, so the runs may differ from run to run"
fi
log=$build/run-$target.log
status=0
"${fixed[@]}" "$build/$target" "${options[@]}" -seed=1 -runs="${KELVARA_FUZZ_RUNS:-10000}" -reload=0 \
    -artifact_prefix="$build/crashes/" "$scratch" "$corpus" >"$log" 2>&1 || status=$?
rm -rf "$scratch"
if ((status != 0)); then
    tail -n 60 "$log"
    echo "FAIL: the fuzz target $target failed (exit status $status); the input is in $build/crashes, the log in $log"
    exit 1
fi
grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|Done|stat::)' "$log"
