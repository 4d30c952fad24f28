# find_window.sh: sourced by the scripts that drive a program's window under Xvfb.
#
# find_window TITLE_REGEX: prints the id of the first window whose title matches, waiting up to
# 20 s for it to appear. xdotool looks at every window of the display, and fails with an X error
# (BadWindow) when one of them closes while it looks, as a window the program opens and closes
# on its way up may; it then looks again. The limit only ends a test whose window never comes.
find_window() {
    local found
    for _ in $(seq 200); do
        found=$(xdotool search --name "$1" 2>/dev/null | head -n1) || true
        if [[ -n $found ]]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
