#!/usr/bin/env bash
# check-format.sh: checks that every tracked C++ file is laid out as .clang-format says.
# Usage: scripts/check-format.sh          lists the files clang-format would change; fails if any
#        scripts/check-format.sh --diff   the same, with the changes it would make
#        scripts/check-format.sh --fix    rewrites those files in place
# The layout is clang-format 14's (Debian 12): another version lays some lines out differently,
# so this script uses no other. CLANG_FORMAT names the binary when it is not on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
case "${1:-}" in
    "") ;;
    --diff) mode=diff ;;
    --fix) mode=fix ;;
    *)
        echo "usage: $0 [--diff | --fix]" >&2
        exit 2
        ;;
esac

tool="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$tool" >/dev/null; then
    echo "check-format: $tool not found (scripts/setup.sh --test installs clang-format)" >&2
    exit 2
fi
version=$("$tool" --version)
if [[ $version != *"version 14."* ]]; then
    echo "check-format: $tool is not clang-format 14: $version" >&2
    exit 2
fi

files=()
while IFS= read -r -d '' f; do
    [[ -f $f ]] && files+=("$f")  # a tracked file deleted in the work tree is not checked
done < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc' '*.cxx' '*.inl')
if ((${#files[@]} == 0)); then
    echo "check-format: no C++ files tracked here" >&2
    exit 2
fi

if [[ $mode == fix ]]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" --style=file -i
    echo "check-format: applied .clang-format to ${#files[@]} files"
    exit 0
fi

# One clang-format per file, $(nproc) at a time; each prints the file's name when its layout
# differs (a clang-format that fails counts as a difference too).
export tool
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" bash -c \
    'set -o pipefail; "$tool" --style=file "$1" | cmp -s - "$1" || echo "$1"' _ | sort)

if ((${#differ[@]} == 0)); then
    echo "check-format: ${#files[@]} files follow .clang-format"
    exit 0
fi
echo "check-format: ${#differ[@]} of ${#files[@]} files differ from clang-format's output:" >&2
for f in "${differ[@]}"; do
    echo "  $f" >&2
    if [[ $mode == diff ]]; then
        "$tool" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - >&2 || true
    fi
done
echo "check-format: scripts/check-format.sh --diff shows the changes; --fix applies them" >&2
exit 1
