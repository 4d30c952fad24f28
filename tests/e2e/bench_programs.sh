#!/usr/bin/env bash
# bench_programs.sh SCENE_RUN SCALING MANY_WORLDS: the measuring programs on small scenes.
# kelvara-scene-run builds and times the disc scene by frames; kelvara-scaling gives a line per
# setting, steps one world through every setting (the thread counts in turn leave it where one
# thread alone would) and reports reporting off and on; kelvara-many-worlds steps its worlds at
# once and alone to the same positions. Bad options end with a message and status 2.
set -euo pipefail
scene_run=$1 scaling=$2 many_worlds=$3
field() { grep -o " $1=[^ ]*" <<<" $2" | head -1 | cut -d= -f2; }
fail() { echo "FAIL: $*"; exit 1; }

out=$("$scene_run" --scene discs --discs 130 --steps 4)
echo "$out"
[[ $(field discs "$out") == 130 && $(field reached "$out") == 130 && $(field per "$out") == frame &&
    $(field steps "$out") == 4 ]] || fail "the disc scene: 130 discs (the last frame emits 10), 4 timed frames"

# the same world, the same number of steps: 1 thread throughout, or 1, 2, 4 and 8 in turn
for scene in boxes discs; do
    alone=$("$scaling" --scene "$scene" --count 60 --threads 1,1,1,1 --rounds 2 --block 3 --warmup 1)
    mixed=$("$scaling" --scene "$scene" --count 60 --threads 1,2,4,8 --rounds 2 --block 3 --warmup 1)
    echo "$mixed"
    [[ $(grep -c '^setting=' <<<"$mixed") == 4 ]] || fail "$scene: one line per thread count"
    for n in 1 2 4 8; do
        line=$(grep "^setting=${n}t " <<<"$mixed") || fail "$scene: no line for $n threads"
        awk -v ms="$(field median_ms "$line")" -v s="$(field step_ms "$line")" -v p="$(field particles_ms "$line")" \
            'BEGIN { exit !(ms > 0 && s > 0 && p > 0 && p <= s) }' ||
            fail "$scene at $n threads: a time per unit and the profile's stages within the step"
    done
    [[ $(grep '^positions_hash=' <<<"$alone") == $(grep '^positions_hash=' <<<"$mixed") ]] ||
        fail "$scene: the thread counts in turn changed where the particles end"
done
out=$("$scaling" --scene boxes --count 40 --events --rounds 2 --block 3)
echo "$out"
[[ $(grep -c '^setting=events_off .*events=0 ' <<<"$out") == 1 && $(grep -c '^setting=events_on .*events=1 ' <<<"$out") == 1 ]] ||
    fail "--events: a line with reporting off, then one with it on"

out=$("$many_worlds" --worlds 3 --boxes 40 --steps 10 --rounds 2)
echo "$out"
[[ $(field worlds "$out") == 3 && $(field same_positions "$out") == 1 ]] || fail "three worlds at once end where one alone does"
awk -v r="$(field ratio "$out")" 'BEGIN { exit !(r > 0) }' || fail "a ratio of steps per second"

for bad in "$scene_run --scene nothing" "$scaling --threads 0" "$scaling --threads 1,x" "$scaling --scene nothing" \
    "$many_worlds --worlds 0" "$many_worlds --steps"; do
    status=0
    message=$($bad 2>&1 >/dev/null) || status=$?
    [[ $status == 2 && -n $message ]] || fail "'$bad' must end with a message and status 2 (got $status)"
done
echo "ok"
