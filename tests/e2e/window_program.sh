#!/usr/bin/env bash
# window_program.sh: runs a program of ours that opens a window (on the X display it is given).
# In a sanitizer build, CTest sets KELVARA_WINDOW_PRELOAD (cmake/KelvaraSanitize.cmake): the
# program then runs with Mesa's software GL driver loaded from the start, so the driver, which
# SDL2's renderer loads under Xvfb, is not unloaded before LeakSanitizer looks at the heap at
# exit. Unloaded, it would leave its own allocations behind with no module to name them by.
# Usage: window_program.sh PROGRAM [ARGS...]
set -euo pipefail
if [[ -n "${KELVARA_WINDOW_PRELOAD:-}" ]]; then
    export LD_PRELOAD="$KELVARA_WINDOW_PRELOAD${LD_PRELOAD:+ $LD_PRELOAD}"
fi
exec "$@"
