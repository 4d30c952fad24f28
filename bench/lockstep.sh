#!/usr/bin/env bash
# lockstep.sh: two builds of the scene run on the same scene, taking the timed steps in turn on
# one core, one step each, so that a shared machine's changes of speed reach both alike. Each
# builds the scene on its own first (the two may use both cores for that); each then prints its
# line. Runs taken minutes apart on a shared machine can differ by more than a change's effect;
# in turn, the same build against itself comes out within about 1%. Linux only (each program
# pins itself to the first core and opens the FIFOs read-write).
#
#   bench/lockstep.sh BOXES STEPS PROGRAM_A PROGRAM_B
#   bench/lockstep.sh 20000 500 old/build/bench/kelvara-scene-run build/bench/bench/kelvara-scene-run
set -euo pipefail
if [[ $# -ne 4 ]]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
boxes=$1 steps=$2 first=$3 second=$4
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/first" "$dir/second"
# no budget to speak of: a program that stopped short would leave the other waiting
"$first" --boxes "$boxes" --steps "$steps" --budget 1000000 --lockstep "$dir/first" "$dir/second" >"$dir/out-first" &
"$second" --boxes "$boxes" --steps "$steps" --budget 1000000 --lockstep "$dir/second" "$dir/first" >"$dir/out-second" &
# the first turn, left in the FIFO until the first program is ready for it (opened read-write
# here too, so that the script never waits for a program that failed to start)
exec 3<>"$dir/first"
printf t >&3
status=0
for _ in 1 2; do
    if ! wait -n; then
        status=1
        kill $(jobs -p) 2>/dev/null || true
    fi
done
echo "A $first: $(cat "$dir/out-first")"
echo "B $second: $(cat "$dir/out-second")"
exit $status
