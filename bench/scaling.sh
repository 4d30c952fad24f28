#!/usr/bin/env bash
# scaling.sh: one world's step at 1, 2, 4 and 8 threads, for the box scene at 1,000 to 20,000
# boxes and the disc scene at 10,000 to 40,000 discs (bench/scene.hpp), as a table.
#
# Builds kelvara-scaling in Release, runs the machine's free-core count (cores.sh) before and
# after, and for each scene and count one process that builds the scene once and then takes
# ROUNDS rounds in which every thread count steps the same world BLOCK units (steps; frames of
# 8 steps for the discs) in turn. Per count it prints the median wall time per unit as
# t(n) / t(1), the median and spread (largest / smallest - 1) of the ROUNDS block medians, and
# the median wall time of each stage of the step from the engine's profile. A speed-up is only
# meaningful on as many free cores as threads: read it beside the cores.sh lines.
#
#   bench/scaling.sh
#   BOXES="5000 20000" DISCS="" ROUNDS=5 bench/scaling.sh
#
# Settings (environment): BOXES ("1000 5000 10000 20000"), DISCS ("10000 20000 40000"),
# THREADS ("1,2,4,8"), ROUNDS (10), BLOCK (20), BUILD_THREADS (1: threads that step the build;
# any count builds the same scene), BUILD_DIR (build/peers, shared with run-peers.sh), CORES
# (the free-core tool; default ../shared/tools/cores.sh beside the checkout, else
# /work/shared/tools/cores.sh; "none" skips it).
set -euo pipefail
cd "$(dirname "$0")/.."

boxes=${BOXES-"1000 5000 10000 20000"}
discs=${DISCS-"10000 20000 40000"}
threads=${THREADS:-1,2,4,8}
rounds=${ROUNDS:-10}
block=${BLOCK:-20}
build_threads=${BUILD_THREADS:-1}
build=${BUILD_DIR:-build/peers}
source bench/free_cores.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_EXAMPLES=OFF \
    -DKELVARA_BUILD_DEMO=OFF -DKELVARA_PGO=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target kelvara-scaling >/dev/null

results=$(mktemp)
trap 'rm -f "$results" "$results.cores"' EXIT
machine="$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) CPUs, $(uname -sr)"
commit="$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- engine bench 2>/dev/null || echo ' (with changes)')"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "cores.sh before: $(free_cores)" | tee -a "$results.cores" >&2

run() {  # run SCENE COUNT
    local out
    out=$("$build/bench/kelvara-scaling" --scene "$1" --count "$2" --threads "$threads" --rounds "$rounds" \
        --block "$block" --build-threads "$build_threads")
    echo "$out" >&2
    awk -v s="$1" -v n="$2" '/^setting=/ { print "scene=" s " count=" n " " $0 }' <<<"$out" >>"$results"
}
for n in $boxes; do run boxes "$n"; done
for n in $discs; do run discs "$n"; done

echo "cores.sh after: $(free_cores)" | tee -a "$results.cores" >&2
python3 - "$results" "$results.cores" "$machine" "$commit" "$started" "$load_before" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "$rounds" "$block" <<'PY'
import sys
path, cores_path, machine, commit, started, load_before, load_after, rounds, block = sys.argv[1:]
rows = [dict(f.split("=", 1) for f in line.split()) for line in open(path)]
cores = [line.strip() for line in open(cores_path)]
keys = []
for r in rows:
    if (r["scene"], r["count"]) not in keys:
        keys.append((r["scene"], r["count"]))
counts = []
for r in rows:
    if r["threads"] not in counts:
        counts.append(r["threads"])

def of(key, threads):
    return next(r for r in rows if (r["scene"], r["count"]) == key and r["threads"] == threads)

unit = {"boxes": "step", "discs": "frame"}
print(f"Wall time per step (boxes) or frame of 8 steps (discs), t(n) / t(1) with the thread counts "
      f"interleaved in one run: {rounds} rounds of {block} units per count; the median over every unit.")
print(f"Machine: {machine}; commit {commit}; {started}; load average {load_before} before, {load_after} after.")
for line in cores:
    print(line)
print()
print("| scene | N | " + " | ".join(f"{c} thread{'s' if c != '1' else ''}" for c in counts) + " |")
print("|---|---:|" + "---:|" * len(counts))
for key in keys:
    cells = []
    for c in counts:
        r = of(key, c)
        cells.append(f"{float(r['median_ms']):.3f} ms" if c == counts[0] else f"{float(r['ratio']):.2f} x")
    print(f"| {key[0]} | {int(key[1]):,} | " + " | ".join(cells) + " |")
print()
print(f"Steady: per count, the spread of its {rounds} block medians (largest / smallest - 1; steady is "
      "within 10%) and, after the first count, the range over the rounds of its block median over the "
      "first count's in the same round:")
print()
print("| scene | N | " + " | ".join(f"{c} t" for c in counts) + " |")
print("|---|---:|" + "---:|" * len(counts))
for key in keys:
    cells = []
    for c in counts:
        r = of(key, c)
        cell = f"{float(r['spread_pct']):.0f}%"
        if c != counts[0]:
            cell += f"; {float(r['round_ratio_min']):.2f} to {float(r['round_ratio_max']):.2f} x"
        cells.append(cell)
    print(f"| {key[0]} | {int(key[1]):,} | " + " | ".join(cells) + " |")
print()
stages = ["particles", "constraints", "segments", "walls", "links", "step"]
print("Median wall ms of each stage per unit at each thread count (the engine's profile; a frame sums its 8 steps):")
print()
print("| scene | N | threads | " + " | ".join(stages) + " |")
print("|---|---:|---:|" + "---:|" * len(stages))
for key in keys:
    for c in counts:
        r = of(key, c)
        print(f"| {key[0]} | {int(key[1]):,} | {c} | " + " | ".join(f"{float(r[s + '_ms']):.3f}" for s in stages) + " |")
PY
