#!/usr/bin/env bash
# pgo-build.sh BUILD_DIR [CMAKE_ARGUMENT...]: a Release build whose engine is compiled with
# profile feedback, 6 to 11% faster per step (docs/performance.md). The engine is first built
# to count what it runs; the demonstration then runs headless with space held (8,000 boxes by
# default, through the sparse and the crowded scene; TRAIN_BOXES sets it), and everything is
# built again from those counts. The counts only steer the compiler: every result stays the same.
#
#   scripts/pgo-build.sh build/pgo
#   scripts/pgo-build.sh build/pgo -DKELVARA_BUILD_TESTS=OFF
set -euo pipefail
if [[ $# -lt 1 ]]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
cd "$(dirname "$0")/.."
build=$1
shift
boxes=${TRAIN_BOXES:-8000}
mkdir -p "$build"
profile=$(cd "$build" && pwd)/pgo-profile
jobs=$(nproc)

rm -rf "$profile"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_DEMO=ON -DKELVARA_PGO=GENERATE \
    -DKELVARA_PGO_DIR="$profile" "$@" >/dev/null
cmake --build "$build" -j"$jobs" --target kelvara-demo
echo "Training: the demonstration with space held for $boxes frames, headless."
"$build/main/kelvara-demo" --headless --seed 1 --hold-space "$boxes" --frames "$((boxes + 600))" >/dev/null
if [[ -z $(ls -A "$profile" 2>/dev/null) ]]; then
    echo "pgo-build.sh: the training run wrote no counts to $profile" >&2
    exit 1
fi
cmake -S . -B "$build" -DKELVARA_PGO=USE >/dev/null
cmake --build "$build" -j"$jobs"
