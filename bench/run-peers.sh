#!/usr/bin/env bash
# run-peers.sh: the demonstration's scene with Kelvara, Box2D and Chipmunk2D side by side, and
# with the lean reference kernel (bench/lean_kernel.hpp) as the floor to measure against.
#
# Builds the scene programs in Release, then runs them interleaved: in every repeat, for every
# box count, each library in turn, one fresh process per run (spawn one box per step until the
# count, then time single steps). Kelvara runs three times: on one thread, on two
# (`kelvara-2t`, --threads 2) and on four (`kelvara-4t`). Prints a table of the median milliseconds per step over the repeats, with each
# other column's time as a multiple of Kelvara's on one thread, and the machine it ran on.
#
# A library that cannot spawn up to a count within the budget is shown with the count it
# reached; it is not asked for larger counts in later repeats.
#
# Settings (environment): REPEATS (3), BOXES ("1000 5000 10000 20000"), STEPS (300),
# BUDGET (seconds of spawning per run, 600), BUILD_DIR (build/peers, or build/peers-pgo),
# ENGINES (all found: kelvara kelvara-2t kelvara-4t lean box2d chipmunk-bbtree chipmunk-hash), PGO (1: Kelvara's
# engine compiled with profile feedback, as scripts/pgo-build.sh does; else plain Release).
# Box2D and Chipmunk2D come from Debian: apt-get install libbox2d-dev libchipmunk-dev. Debian 12
# packages Box2D 2.4.1; its version 3 is not packaged there and the project builds only with
# Debian's packages, so the Box2D column is 2.4.1 on one thread.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${REPEATS:-3}
boxes=${BOXES:-"1000 5000 10000 20000"}
steps=${STEPS:-300}
budget=${BUDGET:-600}
if [[ ${PGO:-0} == 1 ]]; then
    # the build the demonstration and the benchmarks use (a few minutes more)
    build=${BUILD_DIR:-build/peers-pgo}
    scripts/pgo-build.sh "$build" -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_EXAMPLES=OFF >/dev/null
else
    build=${BUILD_DIR:-build/peers}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF -DKELVARA_BUILD_EXAMPLES=OFF \
        -DKELVARA_BUILD_DEMO=OFF -DKELVARA_PGO=OFF >/dev/null
fi
targets=(kelvara-scene-run lean-scene-run)
known=$(cmake --build "$build" --target help)
for peer in peer-box2d peer-chipmunk; do
    if grep -q "$peer" <<<"$known"; then
        targets+=("$peer")
    fi
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

# name, program, variant, threads
all_engines=("kelvara kelvara-scene-run - 1" "kelvara-2t kelvara-scene-run - 2" "kelvara-4t kelvara-scene-run - 4"
    "lean lean-scene-run - 1")
[[ " ${targets[*]} " == *" peer-box2d "* ]] && all_engines+=("box2d peer-box2d 5,1 1")
if [[ " ${targets[*]} " == *" peer-chipmunk "* ]]; then
    all_engines+=("chipmunk-bbtree peer-chipmunk bbtree,5 1" "chipmunk-hash peer-chipmunk hash,5 1")
fi
engines=()
for entry in "${all_engines[@]}"; do
    name=${entry%% *}
    if [[ -z "${ENGINES:-}" || " ${ENGINES} " == *" $name "* ]]; then
        engines+=("$entry")
    fi
done

results=$(mktemp)
trap 'rm -f "$results"' EXIT
declare -A gaveup=()
machine="$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(uname -sr)"
echo "Machine: $machine; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

for ((repeat = 1; repeat <= repeats; repeat++)); do
    for n in $boxes; do
        for entry in "${engines[@]}"; do
            read -r name program variant threads <<<"$entry"
            if [[ -n "${gaveup[$name]:-}" && "${gaveup[$name]}" -le "$n" ]]; then
                continue
            fi
            args=(--boxes "$n" --steps "$steps" --budget "$budget")
            [[ "$variant" != "-" ]] && args+=(--variant "$variant")
            ((threads != 1)) && args+=(--threads "$threads")
            line=$("$build/bench/$program" "${args[@]}" | grep '^engine=' || true)
            if [[ -z "$line" ]]; then
                echo "repeat $repeat: $name at $n boxes failed" >&2
                gaveup[$name]=$n
                continue
            fi
            echo "repeat $repeat: $name $line" >&2
            echo "name=$name repeat=$repeat $line" >>"$results"
            reached=$(sed 's/.* reached=\([0-9]*\).*/\1/' <<<"$line")
            if ((reached < n)); then
                gaveup[$name]=$n
            fi
        done
    done
done

kelvara_build="plain Release"
[[ ${PGO:-0} == 1 ]] && kelvara_build="Release, engine compiled with profile feedback"
python3 - "$results" "$machine" "$(cut -d' ' -f1-3 /proc/loadavg)" "$budget" "$steps" "$repeats" "$kelvara_build" <<'EOF'
import statistics, sys
path, machine, load, budget, steps, repeats, kelvara_build = sys.argv[1:]
runs = []
for line in open(path):
    runs.append(dict(field.split("=", 1) for field in line.split()))
names = []
for r in runs:
    if r["name"] not in names:
        names.append(r["name"])
counts = sorted({int(r["boxes"]) for r in runs})

def cell(name, n, key):
    mine = [r for r in runs if r["name"] == name and int(r["boxes"]) == n]
    done = [r for r in mine if r["reached"] == r["boxes"]]
    if done:
        return statistics.median(float(r[key]) for r in done), None
    if mine:
        return None, max(int(r["reached"]) for r in mine)
    return None, -1

def table(key, title):
    print(title)
    print()
    print("| boxes | " + " | ".join(names) + " |")
    print("|---:|" + "---:|" * len(names))
    for n in counts:
        base, _ = cell(names[0], n, key)
        row = [f"{n:,}"]
        for name in names:
            ms, reached = cell(name, n, key)
            if ms is None:
                row.append("not run" if reached == -1 else f"reached {reached:,} in {budget} s")
            elif name == names[0] or base is None:
                row.append(f"{ms:.3f}")
            else:
                ratio = ms / base
                row.append(f"{ms:.3f} ({ratio:.2f}x)" if ratio < 1 else f"{ms:.3f} ({ratio:.1f}x)")
        print("| " + " | ".join(row) + " |")
    print()

print(f"{repeats} repeat(s) of {steps} timed steps per library and box count; spawning budget {budget} s per run.")
print(f"Machine: {machine}; load average at the end: {load}")
print(f"Kelvara's build: {kelvara_build}")
print()
table("median_ms", "Median wall-clock ms per step (median over the repeats):")
table("cpu_median_ms", "Median CPU ms per step of the stepping thread (less disturbed by a busy machine):")
settings = {r["name"]: r["settings"] for r in runs}
print("(Nx) = that library's time per step as a multiple of " + names[0] + "'s.")
print("Settings: " + "; ".join(f"{k}: {v}" for k, v in settings.items()))
peak = {}
for r in runs:
    if r["reached"] == r["boxes"]:
        key = (r["name"], int(r["boxes"]))
        peak[key] = max(peak.get(key, 0), int(r["peak_rss_kb"]))
print("Peak memory (MB): " + "; ".join(f"{k[0]} {k[1]:,}: {v / 1024:.1f}" for k, v in sorted(peak.items())))
EOF
