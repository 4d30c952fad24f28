#!/usr/bin/env bash
# demo_xvfb.sh: the demonstration in a real window on a virtual X display. Once it has started
# (--debug prints its start-up messages), holds space for about a second with real key events,
# ends the program with escape, then checks its exit status, its counts and the screenshot of
# its last frame.
# Usage: with_xvfb.sh demo_xvfb.sh DEMO CHECK_SCREENSHOT ARTIFACT_DIR   (exit 77: skipped)
set -euo pipefail
source "$(dirname "$0")/find_window.sh"

demo=$1
checker=$2
artifacts=$3

if ! command -v xdotool >/dev/null; then
    echo "SKIP: xdotool is not installed (apt-get install xdotool)"
    exit 77
fi

mkdir -p "$artifacts"
shot=$artifacts/demo_xvfb.png
screen=$artifacts/demo_xvfb.screen.png
out=$artifacts/demo_xvfb.stdout
err=$artifacts/demo_xvfb.stderr
rm -f "$shot" "$screen" "$out" "$err"

fail() {
    echo "FAIL: $*"
    echo "--- demo stdout:"; cat "$out" 2>/dev/null || true
    echo "--- demo stderr:"; cat "$err" 2>/dev/null || true
    exit 1
}

if [[ -z "${DISPLAY:-}" ]]; then
    fail "no DISPLAY: run this through with_xvfb.sh"
fi
demo_pid=
cleanup() {
    if [[ -n "$demo_pid" ]] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

bash "$(dirname "$0")/window_program.sh" "$demo" --seed 11 --debug --report --screenshot "$shot" >"$out" 2>"$err" &
demo_pid=$!

# The window is looked for once the program has told its start-up messages, which come after
# the window and its renderer are made: SDL2 may open the window anew when it makes the
# renderer, and the first one, of the same title, is then gone. The limit only ends a test
# whose program never starts.
started='^\(Kelvara\) All includes loaded succesfully\.$'
for _ in $(seq 600); do
    grep -Eq "$started" "$out" 2>/dev/null && break
    kill -0 "$demo_pid" 2>/dev/null || fail "the demonstration ended before it had started"
    sleep 0.1
done
grep -Eq "$started" "$out" || fail "no start-up messages"
window=$(find_window '^Kelvara$') || fail "no window titled Kelvara appeared"
# no window manager: give the window the keyboard and put the pointer on it
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool mousemove --window "$window" 400 400
sleep 0.5

xdotool keydown space
sleep 1
if command -v import >/dev/null; then
    import -window root "$screen" 2>/dev/null || true  # the X screen itself, as an artefact
fi
xdotool keyup space
sleep 0.5

xdotool keydown Escape
for _ in $(seq 150); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
done
xdotool keyup Escape 2>/dev/null || true
if kill -0 "$demo_pid" 2>/dev/null; then
    fail "escape did not end the program"
fi
status=0
wait "$demo_pid" || status=$?
demo_pid=
[[ $status -eq 0 ]] || fail "exit status $status, expected 0"

report=$(grep '^frames: ' "$out") || fail "no report line"
read -r _ frames _ boxes _ particles <<<"$report"
echo "$report"
# one box per frame while space was down: about a second's worth of frames, never more
# than the frames run, four particles each
(( boxes >= 5 )) || fail "only $boxes boxes after holding space for a second"
(( boxes < frames )) || fail "$boxes boxes in $frames frames: space was not only held for part of the run"
(( particles == 4 * boxes )) || fail "$particles particles for $boxes boxes"

"$checker" "$shot" "$particles" "$boxes" || fail "the screenshot does not show the expected frame"
echo "PASS: $boxes boxes in $frames frames, screenshot $shot"
