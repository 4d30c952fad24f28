#!/usr/bin/env bash
# compare.sh: runs two or more kelvara-bench binaries in turn, several times, and prints each
# one's values of one counter, smallest first. On a shared, noisy machine the smallest values
# of builds run side by side compare far better than single runs taken minutes apart.
#
#   bench/compare.sh REPEATS FILTER COUNTER BINARY...
#   bench/compare.sh 3 'WorldStep/5000/' cpu_median_ms old/bench/kelvara-bench build/bench/bench/kelvara-bench
#   bench/compare.sh 2 'WorldStages/5000/' 2_UpdateConstraints old/bench/kelvara-bench build/bench/bench/kelvara-bench
set -euo pipefail
if [[ $# -lt 4 ]]; then
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
repeats=$1 filter=$2 counter=$3
shift 3
declare -A values=()
for ((repeat = 1; repeat <= repeats; repeat++)); do
    for binary in "$@"; do
        value=$("$binary" --benchmark_filter="$filter" 2>&1 | grep -oE "$counter=[0-9.]+[kMm]?" | tail -1 | cut -d= -f2)
        values[$binary]="${values[$binary]:-} ${value:-?}"
    done
done
for binary in "$@"; do
    echo "$binary:$(tr ' ' '\n' <<<"${values[$binary]}" | sort -g | tr '\n' ' ')"
done
