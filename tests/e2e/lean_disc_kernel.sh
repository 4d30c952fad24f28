#!/usr/bin/env bash
# lean_disc_kernel.sh LEAN_SCENE_RUN: the lean reference kernel simulates the disc scene by its
# rules, with its eight-lane loops and with its plain ones: every disc stays inside the box and
# the discs fall under gravity; and in the alternate mode, where the engine and the kernel each
# take half the frames from the same crowd, the kernel's discs end as far down as the engine's
# and overlap about as much (a kernel with other gravity, damping, bounds or contacts drifts
# from the engine by far more than the margins here).
set -euo pipefail
run=$1
field() { grep -o " $1=[^ ]*" <<<"$out" | cut -d= -f2; }
check() {  # check CONDITION MESSAGE: CONDITION is an awk expression over the variables given
    local condition=$1 message=$2
    shift 2
    awk "$@" "BEGIN { exit !($condition) }" || { echo "FAIL: $message"; exit 1; }
}
for variant in avx2 plain; do
    out=$("$run" --scene discs --discs 400 --steps 200 --variant "$variant")
    echo "$out"
    [[ $(field reached) == 400 && $(field steps) == 200 && $(field per) == frame ]] ||
        { echo "FAIL: 200 timed frames of 400 discs"; exit 1; }
    [[ $(field out_of_bounds) == 0 ]] || { echo "FAIL: discs outside the box"; exit 1; }
    check "after > before + 50" "the discs fall under gravity" -v before="$(field start_mean_y)" -v after="$(field mean_y)"
done
out=$("$run" --scene discs --discs 400 --steps 400 --variant alternate)
echo "$out"
check "d < 5 && d > -5" "the kernel's discs fall as the engine's do" -v d="$(awk -v a="$(field mean_y)" \
    -v b="$(field engine_mean_y)" 'BEGIN { print a - b }')"
check "lean <= 2 * engine + 10" "the kernel pushes overlapping discs apart as the engine does" \
    -v lean="$(field overlaps)" -v engine="$(field engine_overlaps)"
check "e > 0 && l > 0 && r > 0.99 * e / l && r < 1.01 * e / l" "the alternate mode reports both medians and their ratio" \
    -v e="$(field engine_cpu_median_ms)" -v l="$(field lean_cpu_median_ms)" -v r="$(field engine_over_lean)"
echo "ok"
