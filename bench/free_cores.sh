# free_cores.sh: sourced by bench/scaling.sh and bench/figures.sh. Finds the machine's free-core
# tool (CORES, else ../shared/tools/cores.sh beside the checkout, else
# /work/shared/tools/cores.sh; CORES=none skips it) and gives free_cores, which prints its
# last line.
cores=${CORES:-}
if [[ -z "$cores" ]]; then
    for candidate in ../shared/tools/cores.sh /work/shared/tools/cores.sh; do
        if [[ -x "$candidate" ]]; then
            cores=$candidate
            break
        fi
    done
fi
free_cores() {
    if [[ -z "$cores" || "$cores" == none ]]; then
        echo "cores.sh not run (set CORES=path/to/cores.sh)"
    else
        "$cores" | tail -1
    fi
}
