#!/usr/bin/env bash
# check_layers_test.sh: the layer check passes on this tree and fails on a copy of the engine
# with one include planted against the direction (a core header reaching into step/, a step
# header reaching the snapshots above it, and a public header reaching an internal one).
# Usage: tests/check_layers_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
check="$source_dir/scripts/check-layers.sh"
"$check" "$source_dir"

plant() {  # plant FILE INCLUDE: a copy of the engine with INCLUDE added to FILE must fail
    local file=$1 include=$2
    rm -rf "$work" && mkdir -p "$work"
    cp -r "$source_dir/engine" "$work/engine"
    printf '#include %s\n' "$include" >>"$work/$file"
    if "$check" "$work" >"$work/out.txt" 2>&1; then
        echo "FAIL: the check passed with $include in $file"
        exit 1
    fi
    grep -q "$file" "$work/out.txt" || {
        echo "FAIL: the check did not name $file:"
        cat "$work/out.txt"
        exit 1
    }
}
plant engine/src/core/assert.hpp '"step/context.hpp"'
plant engine/src/rules/bounds.hpp '"grid/copy.hpp"'
plant engine/src/step/context.hpp '"state/take.hpp"'
plant engine/include/kelvara/world.hpp '"core/lanes.hpp"'
echo "check-layers: fails on each planted include"
