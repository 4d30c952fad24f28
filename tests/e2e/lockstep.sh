#!/usr/bin/env bash
# lockstep.sh SCENE_RUN: bench/lockstep.sh with two copies of the scene run on a small scene.
# Both must finish every timed step (a lost turn would leave them waiting until the test's
# timeout) and end with the same positions, and a program that cannot start must end the run
# with a failure, not a wait.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
run=$1
out=$("$here/bench/lockstep.sh" 40 25 "$run" "$run")
echo "$out"
[[ $(grep -c 'reached=40 .*steps=25 ' <<<"$out") == 2 ]] || { echo "FAIL: both runs take 25 steps of 40 boxes"; exit 1; }
# the same build on the same scene ends with the same positions, whatever the turns
hashes=$(grep -o 'positions_hash=[0-9a-f]\{16\}' <<<"$out" | sort -u || true)
[[ $(wc -l <<<"$hashes") == 1 && -n $hashes ]] || { echo "FAIL: both runs end with one positions hash"; exit 1; }
if "$here/bench/lockstep.sh" 40 25 /nonexistent/scene-run "$run" >/dev/null 2>&1; then
    echo "FAIL: a program that cannot start must fail the run"
    exit 1
fi
echo "ok"
