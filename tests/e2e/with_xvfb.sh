#!/usr/bin/env bash
# with_xvfb.sh: runs a command on a virtual X display of its own (Xvfb picks a free number,
# so it can run beside other tests), then stops the display.
# Usage: with_xvfb.sh COMMAND [ARGS...]   (exit 77: skipped because Xvfb is not installed)
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (apt-get install xvfb)"
    exit 77
fi

displayfile=$(mktemp)
logfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x900x24 -nolisten tcp 3>"$displayfile" 2>"$logfile" &
xvfb=$!
stop() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$displayfile" "$logfile"
}
trap stop EXIT

for _ in $(seq 100); do
    [[ -s "$displayfile" ]] && break
    sleep 0.1
done
if [[ ! -s "$displayfile" ]]; then
    echo "FAIL: Xvfb did not start"
    cat "$logfile"
    exit 1
fi
export DISPLAY=":$(head -n1 "$displayfile")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER || true
echo "Xvfb on $DISPLAY"

status=0
"$@" || status=$?
exit "$status"
