#!/usr/bin/env bash
# sandbox_xvfb.sh: the sandbox in a real window on a virtual X display, driven by real mouse
# and key events: a particle of the cloth dragged down, a wheel turn that zooms about the
# pointer, a number key that switches scene, and escape. Each step waits for the line the
# sandbox prints when it has acted (--report), and the frame it shows next (--shots) must
# have its pixels where that action put them.
# Usage: with_xvfb.sh sandbox_xvfb.sh SANDBOX SANDBOX_PIXELS ARTIFACT_DIR   (exit 77: skipped)
set -euo pipefail
source "$(dirname "$0")/find_window.sh"

sandbox=$1
pixels=$2
artifacts=$3/sandbox_xvfb

if ! command -v xdotool >/dev/null; then
    echo "SKIP: xdotool is not installed (apt-get install xdotool)"
    exit 77
fi
[[ -n "${DISPLAY:-}" ]] || { echo "FAIL: no DISPLAY: run this through with_xvfb.sh"; exit 1; }

rm -rf "$artifacts"
mkdir -p "$artifacts"
out=$artifacts/stdout
err=$artifacts/stderr

fail() {
    echo "FAIL: $*"
    echo "--- sandbox stdout:"; cat "$out" 2>/dev/null || true
    echo "--- sandbox stderr:"; cat "$err" 2>/dev/null || true
    exit 1
}

pid=
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

bash "$(dirname "$0")/window_program.sh" "$sandbox" --scene ropes --seed 5 --report --shots "$artifacts" >"$out" 2>"$err" &
pid=$!

# await REGEX: waits for the next line of the sandbox's output after the last one awaited that
# matches, and prints it. The limit only ends a test whose program never answers.
seen=0
await() {
    local n line
    for _ in $(seq 600); do
        n=$(tail -n +"$((seen + 1))" "$out" | grep -n -m1 -E "$1" | cut -d: -f1 || true)
        if [[ -n "$n" ]]; then
            seen=$((seen + n))
            line=$(sed -n "${seen}p" "$out")
            echo "$line"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || fail "the sandbox ended while waiting for '$1'"
        sleep 0.1
    done
    fail "no line matching '$1'"
}
# lit SHOT X Y R: how many pixels near (X, Y) are lit in the shot
lit() { "$pixels" lit "$1" "$2" "$3" "$4"; }
shot_of() { awk '{print $2}' <<<"$1"; }

await '^scene 3 ropes$' >/dev/null
start=$(shot_of "$(await '^shot ')")
# The window is looked for once the first frame is shown: SDL2 may open it anew when it makes
# the renderer, and the first one, of the same title, is then gone.
window=$(find_window '^Kelvara sandbox$') || fail "no window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# 1. Drag a particle of the cloth's lower edge down to (534, 600), where nothing was.
xdotool mousemove --window "$window" 534 245
xdotool mousedown 1
await '^grab particle [0-9]+ at ' || fail "the press grabbed no particle"
xdotool mousemove --window "$window" 534 400
xdotool mousemove --window "$window" 534 600
await '^drag particle [0-9]+ to \(534\.0, 600\.0\)$'
dragged=$(shot_of "$(await '^shot ')")
xdotool mouseup 1
await '^release particle [0-9]+ at \(534\.0, 600\.0\)$'
(( $(lit "$start" 534 600 3) == 0 )) || fail "something was at (534, 600) before the drag"
(( $(lit "$dragged" 534 600 3) >= 9 )) || fail "the dragged particle is not drawn at the pointer ($dragged)"

# 2. One wheel notch at (200, 100): zoom 1.25 about the pointer. The pinned ends of the second
#    and third chain, at world (140, 60) and (220, 60), move from there to
#    (200 + (x - 200) * 1.25, 100 + (60 - 100) * 1.25): (125, 50) and (225, 50).
xdotool mousemove --window "$window" 200 100
xdotool click 4
await '^zoom 1\.25 about \(200, 100\)$'
zoomed=$(shot_of "$(await '^shot ')")
for point in "140 60" "220 60"; do
    # shellcheck disable=SC2086
    (( $(lit "$dragged" $point 1) >= 4 )) || fail "no chain's pinned end at ($point) before the zoom ($dragged)"
done
for point in "125 50" "225 50"; do
    # shellcheck disable=SC2086
    (( $(lit "$zoomed" $point 1) >= 4 )) || fail "no chain's pinned end at ($point), where the zoom puts it ($zoomed)"
done

# 3. Key 2: the funnel, at zoom 1 again, its segments through the points checked.
xdotool key 2
await '^scene 2 funnel$'
funnel=$(shot_of "$(await '^shot ')")
for point in "220 215" "580 215" "105 405"; do
    # shellcheck disable=SC2086
    (( $(lit "$funnel" $point 1) >= 1 )) || fail "no segment drawn at ($point) in the funnel ($funnel)"
done

# 4. Escape ends the program, with status 0.
xdotool key Escape
await '^quit$' >/dev/null
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "exit status $status, expected 0"
echo "PASS: drag, wheel zoom, scene switch and escape acted as they should (shots in $artifacts)"
