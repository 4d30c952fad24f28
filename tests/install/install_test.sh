#!/usr/bin/env bash
# install_test.sh STEP: the installed package, tried as its users would, one step per CTest test.
# The environment names the build (KELVARA_BUILD), the sources (KELVARA_SOURCE), a folder to
# work in (KELVARA_WORK), the library folder under the prefix (KELVARA_LIBDIR), the compiler
# (KELVARA_CXX) and flags for every consumer (KELVARA_CXXFLAGS: a sanitized build's flags,
# which the package does not carry).
#
#   install       cmake --install into KELVARA_WORK/prefix (afresh), and check what it holds
#   headers       every installed header compiles on its own against the prefix alone
#   find-package  the engine-only consumer, with find_package(kelvara 0.1 REQUIRED) and with
#                 SDL2 and libpng kept out of reach, built and run; asking for the headless
#                 component with libpng kept out of reach must fail instead
#   pkg-config    the same consumer, and the headless one, built with pkg-config's flags and run
#   components    the headless consumer with find_package(... COMPONENTS headless), built and run
#   examples      examples/ built on its own against the prefix, its tests run
set -euo pipefail

step=$1
build=$KELVARA_BUILD source=$KELVARA_SOURCE work=$KELVARA_WORK libdir=$KELVARA_LIBDIR
cxx=$KELVARA_CXX cxxflags=${KELVARA_CXXFLAGS:-}
prefix=$work/prefix
consumers=$source/tests/install

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# expect OUTPUT REGEX: the output (printed) must match the extended regular expression
expect() {
    printf '%s\n' "$1"
    grep -Eq -- "$2" <<<"$1" || fail "the output does not match: $2"
}

# configure NAME BUILD_SUBDIR [CMAKE_ARGUMENT...]: configures one consumer project against the prefix
configure() {
    local name=$1 dir=$2
    shift 2
    rm -rf "$dir"
    cmake -S "$consumers/$name" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$cxxflags" "$@"
}

# the package CMake found must be the installed one, not a build tree
found_in_prefix() {
    local dir
    dir=$(sed -n 's/^kelvara_DIR:PATH=//p' "$1/CMakeCache.txt")
    [[ $dir == "$prefix"/* ]] || fail "kelvara was found in '$dir', not under $prefix"
}

case $step in
install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix"
    cd "$prefix"
    for f in include/kelvara/kelvara.hpp include/kelvara/version.hpp include/kelvara/world.hpp \
        include/kelvara/platform/headless.hpp include/kelvara/platform/screen.hpp \
        "$libdir"/libkelvara.* "$libdir"/libkelvara_headless.* "$libdir"/libkelvara_sdl2.* \
        "$libdir"/cmake/kelvara/kelvaraConfig.cmake "$libdir"/cmake/kelvara/kelvaraConfigVersion.cmake \
        "$libdir"/cmake/kelvara/kelvaraTargets.cmake "$libdir"/pkgconfig/kelvara.pc \
        share/doc/kelvara/LICENSE share/doc/kelvara/CHANGELOG.md; do
        [[ -f $f ]] || fail "$f is not installed"
    done
    # the engine's internals stay in the tree
    if find "$prefix" -path '*/detail*' | grep -q .; then
        fail "internal headers were installed: $(find "$prefix" -path '*/detail*')"
    fi
    # the engine's targets name no package of the drawing layers
    if grep -Eq 'PNG|SDL2' "$prefix/$libdir"/cmake/kelvara/kelvaraTargets*.cmake; then
        fail "the engine's installed targets refer to PNG or SDL2"
    fi
    echo "installed into $prefix: $(find "$prefix" -type f | wc -l) files"
    ;;
headers)
    # two at a time: one compiler run per header
    (cd "$prefix/include" && find kelvara -name '*.hpp' | sort) >"$work/headers.txt"
    count=$(wc -l <"$work/headers.txt")
    ((count >= 20)) || fail "only $count headers installed"
    export cxx prefix
    xargs -P2 -I{} bash -c 'echo "#include <{}>" | "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
        { echo "FAILED: {} does not compile on its own against the installed headers" >&2; exit 255; }' \
        <"$work/headers.txt"
    echo "$count installed headers compile on their own"
    ;;
find-package)
    dir=$work/engine_consumer
    configure engine_consumer "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON
    found_in_prefix "$dir"
    cmake --build "$dir"
    expect "$("$dir/engine_consumer")" \
        '^kelvara 0\.1\.0: 5 particles, ball at y = 29[0-9]\.[0-9] on the segment at y = 300, rope 50\.0 long \(rest 50\.0\)$'
    # the check above means something only if keeping libpng out of reach can fail a configure
    if configure headless_consumer "$work/headless_without_png" -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
        >"$work/headless_without_png.log" 2>&1; then
        fail "the headless component configured with libpng out of reach"
    fi
    grep -q 'PNG' "$work/headless_without_png.log" || fail "the headless component failed, but not for want of PNG"
    echo "without libpng, asking for the headless component fails as it should"
    ;;
pkg-config)
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    expect "$(pkg-config --modversion kelvara)" '^0\.1\.0$'
    read -ra flags <<<"$(pkg-config --cflags --libs kelvara)"
    read -ra extra <<<"$cxxflags"
    mkdir -p "$work/pkg-config"
    "$cxx" -std=c++20 "${extra[@]}" "$consumers/engine_consumer/main.cpp" -o "$work/pkg-config/engine_consumer" "${flags[@]}"
    expect "$("$work/pkg-config/engine_consumer")" '^kelvara 0\.1\.0: 5 particles, ball at y = 29[0-9]\.[0-9] '
    read -ra flags <<<"$(pkg-config --cflags --libs kelvara-headless)"
    "$cxx" -std=c++20 "${extra[@]}" "$consumers/headless_consumer/main.cpp" -o "$work/pkg-config/headless_consumer" \
        "${flags[@]}"
    expect "$("$work/pkg-config/headless_consumer" "$work/pkg-config/frame.png")" \
        '^under the ball: 255 0 0, corner: 0 0 0, saved as PNG and read back: 200 x 200$'
    ;;
components)
    dir=$work/headless_consumer
    configure headless_consumer "$dir"
    found_in_prefix "$dir"
    cmake --build "$dir"
    expect "$("$dir/headless_consumer" "$dir/frame.png")" \
        '^under the ball: 255 0 0, corner: 0 0 0, saved as PNG and read back: 200 x 200$'
    ;;
examples)
    dir=$work/examples
    rm -rf "$dir"
    cmake -S "$source/examples" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$cxxflags"
    found_in_prefix "$dir"
    cmake --build "$dir" -j2
    ctest --test-dir "$dir" --output-on-failure
    ;;
*)
    fail "unknown step '$step'"
    ;;
esac
