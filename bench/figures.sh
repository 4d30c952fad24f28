#!/usr/bin/env bash
# figures.sh: the figures of docs/performance.md beside the scaling table (bench/scaling.sh):
#
# 1. the disc scene against the lean kernel: Kelvara's one-thread frame and the kernel's, in one
#    process, blocks of 25 frames in turn (lean-scene-run --variant alternate, and
#    alternate-plain for the kernel's plain loops), at each DISCS count;
# 2. many worlds: W worlds of 2,000 boxes stepped at once, one per thread of a host's pool,
#    against one alone (kelvara-many-worlds): the ratio of steps per second;
# 3. the cost of event reporting: the step at EVENTS_BOXES boxes with reporting off and on, in
#    blocks in turn (kelvara-scaling --events), median and spread;
# 4. peak memory at MEMORY_BOXES boxes: kelvara-scene-run's peak_rss_kb, one thread, headless.
#
# Builds the programs in Release and runs the machine's free-core count (cores.sh) before and
# after. Each part prints its program's lines, then a summary.
#
#   bench/figures.sh
#   PARTS="worlds events" bench/figures.sh
#
# Settings (environment): PARTS ("lean worlds events memory"), DISCS ("10000 20000 40000"),
# LEAN_FRAMES (200: both together), WORLDS (8), WORLD_BOXES (2000), WORLD_STEPS (200),
# WORLD_ROUNDS (5), EVENTS_BOXES (20000), ROUNDS (10), BLOCK (20), MEMORY_BOXES (20000),
# BUILD_THREADS (1), BUILD_DIR (build/peers), CORES (as bench/scaling.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

parts=${PARTS:-"lean worlds events memory"}
discs=${DISCS-"10000 20000 40000"}
build_threads=${BUILD_THREADS:-1}
build=${BUILD_DIR:-build/peers}
source bench/free_cores.sh
field() { grep -o " $1=[^ ]*" <<<" $2" | head -1 | cut -d= -f2; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_EXAMPLES=OFF \
    -DKELVARA_BUILD_DEMO=OFF -DKELVARA_PGO=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target lean-scene-run kelvara-many-worlds kelvara-scaling \
    kelvara-scene-run >/dev/null

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) CPUs, $(uname -sr)"
echo "Commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- engine bench 2>/dev/null || echo ' (with changes)');" \
    "$(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cores.sh before: $(free_cores)"
echo

if [[ " $parts " == *" lean "* ]]; then
    echo "Disc scene, one-thread frame (8 steps) against the lean kernel, CPU ms of the stepping thread:"
    echo
    echo "| discs | Kelvara (in each run) | lean kernel, AVX2 | ratio | lean kernel, plain | ratio |"
    echo "|---:|---:|---:|---:|---:|---:|"
    for n in $discs; do
        cells=()
        for variant in alternate alternate-plain; do
            line=$("$build/bench/lean-scene-run" --scene discs --discs "$n" --steps "${LEAN_FRAMES:-200}" \
                --variant "$variant" --build-threads "$build_threads")
            echo "$line" >&2
            cells+=("$(field engine_cpu_median_ms "$line")" "$(field lean_cpu_median_ms "$line")" \
                "$(field engine_over_lean "$line")")
        done
        printf '| %s | %.2f, %.2f | %.2f | %.2f | %.2f | %.2f |\n' "$n" "${cells[0]}" "${cells[3]}" "${cells[1]}" \
            "${cells[2]}" "${cells[4]}" "${cells[5]}"
    done
    echo "(Kelvara: its median in the run beside the AVX2 kernel, then beside the plain one.)"
    echo
fi

if [[ " $parts " == *" worlds "* ]]; then
    line=$("$build/bench/kelvara-many-worlds" --worlds "${WORLDS:-8}" --boxes "${WORLD_BOXES:-2000}" \
        --steps "${WORLD_STEPS:-200}" --rounds "${WORLD_ROUNDS:-5}")
    echo "$line" >&2
    echo "Many worlds: $(field worlds "$line") worlds of $(field boxes "$line") boxes at once against one alone:" \
        "$(field alone_steps_per_s "$line") steps/s alone, $(field together_steps_per_s "$line") together," \
        "ratio $(field ratio "$line") (rounds $(field ratio_min "$line") to $(field ratio_max "$line"))," \
        "same positions: $(field same_positions "$line")"
    echo
fi

if [[ " $parts " == *" events "* ]]; then
    out=$("$build/bench/kelvara-scaling" --scene boxes --count "${EVENTS_BOXES:-20000}" --events --threads 1 \
        --rounds "${ROUNDS:-10}" --block "${BLOCK:-20}" --build-threads "$build_threads")
    echo "$out" >&2
    off=$(grep '^setting=events_off' <<<"$out")
    on=$(grep '^setting=events_on' <<<"$out")
    echo "Event reporting at ${EVENTS_BOXES:-20000} boxes, one thread, ${ROUNDS:-10} rounds of ${BLOCK:-20} steps in turn:" \
        "off $(field median_ms "$off") ms (blocks $(field block_min_ms "$off") to $(field block_max_ms "$off"))," \
        "on $(field median_ms "$on") ms (blocks $(field block_min_ms "$on") to $(field block_max_ms "$on"));" \
        "on / off $(field ratio "$on") (per round $(field round_ratio_min "$on") to $(field round_ratio_max "$on"));" \
        "CPU $(field cpu_median_ms "$off") and $(field cpu_median_ms "$on") ms"
    echo
fi

if [[ " $parts " == *" memory "* ]]; then
    # built on one thread too: the world's own threads would add their stacks and scratch
    line=$("$build/bench/kelvara-scene-run" --boxes "${MEMORY_BOXES:-20000}" --steps 300)
    echo "$line" >&2
    kb=$(field peak_rss_kb "$line")
    echo "Peak memory at ${MEMORY_BOXES:-20000} boxes (kelvara-scene-run, one thread, headless):" \
        "$kb KiB = $(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }') MiB; reached $(field reached "$line")" \
        "in $(field build_s "$line") s"
    echo
fi
echo "cores.sh after: $(free_cores)"
