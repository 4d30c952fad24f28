#!/usr/bin/env bash
# check_reference.sh DOXYGEN DOXYFILE WORK_DIR: builds the reference into WORK_DIR and fails on
# any warning (an undocumented public name, a broken reference, a bad command), listing them.
set -euo pipefail
doxygen=$1 doxyfile=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
{
    cat "$doxyfile"
    echo "OUTPUT_DIRECTORY = $work"
    echo "WARN_LOGFILE = $work/warnings.log"
} | "$doxygen" -
if [[ -s $work/warnings.log ]]; then
    echo "Doxygen warnings ($(wc -l <"$work/warnings.log") lines):"
    cat "$work/warnings.log"
    exit 1
fi
[[ -f $work/html/index.html ]] || { echo "no reference was written"; exit 1; }
echo "reference built without warnings: $(find "$work/html" -name '*.html' | wc -l) pages"
