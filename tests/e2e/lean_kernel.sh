#!/usr/bin/env bash
# lean_kernel.sh LEAN_SCENE_RUN: the lean reference kernel simulates the demo's scene rather
# than merely running, with its eight-lane loops and with its plain ones: after its steps
# every particle is inside the bounds, the boxes keep their shape (fast-spinning ones stretch
# a little), and few discs of different boxes still overlap. Its alternate mode times both the
# engine and the kernel and reports the two medians and their ratio.
set -euo pipefail
run=$1
for variant in avx2 plain; do
    out=$("$run" --boxes 300 --steps 200 --variant "$variant")
    echo "$out"
    field() { grep -o " $1=[^ ]*" <<<"$out" | cut -d= -f2; }
    [[ $(field reached) == 300 && $(field steps) == 200 ]] || { echo "FAIL: 200 timed steps of 300 boxes"; exit 1; }
    [[ $(field out_of_bounds) == 0 ]] || { echo "FAIL: particles outside the bounds"; exit 1; }
    awk -v s="$(field worst_stretch)" 'BEGIN { exit !(s < 0.6) }' || { echo "FAIL: a box lost its shape"; exit 1; }
    (( $(field overlaps) <= 6 )) || { echo "FAIL: overlapping discs are not pushed apart"; exit 1; }
done
out=$("$run" --boxes 100 --steps 100 --variant alternate)
echo "$out"
field() { grep -o " $1=[^ ]*" <<<"$out" | cut -d= -f2; }
awk -v e="$(field engine_cpu_median_ms)" -v l="$(field lean_cpu_median_ms)" -v r="$(field engine_over_lean)" \
    'BEGIN { exit !(e > 0 && l > 0 && r > 0.99 * e / l && r < 1.01 * e / l) }' ||
    { echo "FAIL: the alternate mode reports both medians and their ratio"; exit 1; }
echo "ok"
