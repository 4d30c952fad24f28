#!/usr/bin/env bash
# test.sh: sets up, builds everything (warnings as errors) and runs the whole test suite; then
# builds the profile-fed Release build that the benchmarks measure (scripts/pgo-build.sh) and
# runs the suite on it too, so the figures we report come from a build that steps alike.
# The layout check (scripts/check-format.sh) comes first; clang-tidy (scripts/lint.sh) runs
# once the first build is done.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
scripts/check-format.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_WERROR=ON -DKELVARA_VALIDATE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
scripts/lint.sh build/test
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 600

scripts/pgo-build.sh build/pgo -DKELVARA_BUILD_TESTS=ON -DKELVARA_WERROR=ON
ctest --test-dir build/pgo --output-on-failure -j"$(nproc)" --timeout 600
