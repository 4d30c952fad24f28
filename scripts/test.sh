#!/usr/bin/env bash
# test.sh: sets up, builds everything (warnings as errors) and runs the whole test suite; then
# builds the profile-fed Release build that the benchmarks measure (scripts/pgo-build.sh) and
# runs the suite on it too, so the figures we report come from a build that steps alike.
# Last comes the hunt for faults: the suite once more under the address and undefined-behaviour
# sanitizers (build/sanitize, no recovery), and the fuzz target for a fixed number of runs from
# its checked-in corpus (tests/fuzz/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_WERROR=ON -DKELVARA_VALIDATE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 600

scripts/pgo-build.sh build/pgo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON
ctest --test-dir build/pgo --output-on-failure -j"$(nproc)" --timeout 600

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_WERROR=ON -DKELVARA_VALIDATE=ON \
    -DKELVARA_SANITIZE=ON -DKELVARA_BUILD_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$(nproc)"
ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" --timeout 900
tests/fuzz/run.sh
