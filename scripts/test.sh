#!/usr/bin/env bash
# test.sh: sets up, builds everything (warnings as errors) and runs the whole test suite; then
# builds the profile-fed Release build that the benchmarks measure (scripts/pgo-build.sh) and
# runs the suite on it too, so the figures we report come from a build that steps alike.
# Last comes the hunt for faults: the suite once more under the address and undefined-behaviour
# sanitizers (build/sanitize, no recovery); the tests that step worlds on several threads under
# the thread sanitizer (build/tsan, the first race fails); and the fuzz target for a fixed
# number of runs from its checked-in corpus, and the world loader's fuzz target likewise
# (tests/fuzz/run.sh, tests/fuzz/run.sh --target load).
# The layout check (scripts/check-format.sh: a source laid out otherwise than .clang-format
# says fails it) and the engine's layer check (scripts/check-layers.sh: an include against the
# dependency direction fails it) run first; clang-tidy (scripts/lint.sh) once the first build
# is done. After the first build's tests come the web build's (scripts/web.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
scripts/check-format.sh
scripts/check-layers.sh
# each build asks for the tests, so one without GoogleTest stops instead of testing nothing
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON \
    -DKELVARA_VALIDATE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
scripts/lint.sh build/test
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 600

# The engine in a web page: the WebAssembly build, and its tests in Node.js and in Chromium
# (scripts/web.sh), where Emscripten, Node.js, npm and Chromium are installed
if scripts/web.sh --check; then
    scripts/web.sh --test
else
    echo "test.sh: the web tests are skipped"
fi

scripts/pgo-build.sh build/pgo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON
ctest --test-dir build/pgo --output-on-failure -j"$(nproc)" --timeout 600

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON \
    -DKELVARA_VALIDATE=ON -DKELVARA_SANITIZE=address -DKELVARA_BUILD_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$(nproc)"
ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" --timeout 900

# Under the thread sanitizer: worlds stepped on threads at once, the determinism scenes at 2 and
# 4 threads (the grid scene in its smaller form, as the full one takes minutes under this
# sanitizer) and on a host's task systems, the events at every thread count, the workers'
# hand-out of tasks on every task system, and the grid's walk in bands at 2 to 8 threads. The
# first race stops the program, less the reports of tests/tsan.supp, which change no result. Each program must pass exactly the tests named, so a
# renamed test cannot drop out.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON \
    -DKELVARA_VALIDATE=ON -DKELVARA_SANITIZE=thread -DKELVARA_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$(nproc)" --target worlds_test determinism_test events_test threads_test grid_bands_test \
    constraints_test
under_tsan() {  # under_tsan COUNT PROGRAM [ARGS...]
    local count=$1
    shift
    TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/tsan.supp" "$@" | tee build/tsan/run.log
    grep -Eq "^\[  PASSED  \] $count tests?\.$" build/tsan/run.log || {
        echo "FAIL: $1 should have passed $count tests"
        exit 1
    }
}
under_tsan 3 build/tsan/tests/worlds_test
under_tsan 5 build/tsan/tests/determinism_test --gtest_filter="\
Threads/DeterminismAtThreads.AllPairsSceneMatchesRecordedHash/2Threads:\
Threads/DeterminismAtThreads.AllPairsSceneMatchesRecordedHash/4Threads:\
Determinism.SmallGridSceneAtEveryThreadCount:\
Determinism.MixedWorldAtEveryThreadCount:\
Determinism.HostTaskSystemsStepAsTheWorldsOwnThreads"
under_tsan 12 build/tsan/tests/events_test
under_tsan 7 build/tsan/tests/threads_test
under_tsan 5 build/tsan/tests/grid_bands_test
under_tsan 52 build/tsan/tests/constraints_test

tests/fuzz/run.sh
tests/fuzz/run.sh --target load
