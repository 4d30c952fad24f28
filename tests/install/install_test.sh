#!/usr/bin/env bash
# install_test.sh STEP: the installed package, tried as its users would, one step per CTest test.
# The environment names the build (KELVARA_BUILD), the sources (KELVARA_SOURCE), a folder to
# work in (KELVARA_WORK), the library folder under the prefix (KELVARA_LIBDIR), the compiler
# (KELVARA_CXX) and flags for every consumer (KELVARA_CXXFLAGS: a sanitized build's flags,
# which the package does not carry). No step relies on LD_LIBRARY_PATH.
#
#   install       cmake --install into KELVARA_WORK/prefix (afresh), and check what it holds
#   readme        the README's Install commands as written, on a machine set up by
#                 scripts/setup.sh alone (GoogleTest, Google Benchmark and Doxygen out of reach),
#                 with KELVARA_BUILD and KELVARA_WORK/prefix for its folders and
#                 KELVARA_CONFIGURE_ARGS added to its configure; the tests must be off, and the
#                 prefix then holds what `install` checks
#   headers       every installed header compiles on its own against the prefix alone
#   find-package  the engine-only consumer, with find_package(kelvara 0.1 REQUIRED) and with
#                 SDL2 and libpng kept out of reach, built and run; asking for the headless
#                 component with libpng kept out of reach must fail instead
#   pkg-config    the same consumer, and the headless one, built with pkg-config's flags from a
#                 copy of the prefix in another folder (a moved prefix), and run
#   components    the headless consumer with find_package(... COMPONENTS headless), built and run
#   examples      examples/ built on its own against the prefix, its tests run
#   engine-only   the sources configured with KELVARA_BUILD_PLATFORM=OFF and every optional
#                 package out of reach (what a machine with only g++, CMake and make has), built
#                 with make and hello_world run, installed and the engine-only consumer built
#                 against it; asking for what needs the drawing layers must stop the configure
#
# A prefix with shared libraries is held to more: each finds its own package's libraries beside
# itself (RUNPATH $ORIGIN, tried from the moved prefix), libkelvara.so exports nothing of
# kelvara::detail, every other name of the public interface is exported, and the headless
# library exports of its internals only what the window library uses.
set -euo pipefail
unset LD_LIBRARY_PATH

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

# check_prefix: what the install put under the prefix
check_prefix() {
    cd "$prefix"
    for f in include/kelvara/kelvara.hpp include/kelvara/version.hpp include/kelvara/world.hpp \
        include/kelvara/export.hpp include/kelvara/platform/headless.hpp include/kelvara/platform/screen.hpp \
        include/kelvara/platform/headless_export.hpp include/kelvara/platform/sdl2_export.hpp \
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
    if [[ -f $libdir/libkelvara.so ]]; then
        check_shared
    fi
    echo "installed into $prefix: $(find "$prefix" -type f | wc -l) files"
}

# exported LIBRARY: the names a shared library under the prefix exports, one a line
exported() {
    nm -D --defined-only -C "$prefix/$libdir/lib$1.so" | cut -d' ' -f3-
}

# check_shared: the shared libraries find their own package beside themselves, wherever the
# prefix lies, and export the public interface and no internals
check_shared() {
    local lib runpath archive missing count
    for lib in kelvara kelvara_headless kelvara_sdl2; do
        runpath=$(readelf -d "$prefix/$libdir/lib$lib.so" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
        [[ $runpath == '$ORIGIN' ]] || fail "lib$lib.so has the RUNPATH '$runpath', not \$ORIGIN"
    done
    count=$(exported kelvara | grep -c 'kelvara::detail::' || true)
    ((count == 0)) || fail "libkelvara.so exports $count names of kelvara::detail: $(exported kelvara | grep 'kelvara::detail::')"
    # the headless library's internals that it exports are those the window library uses
    missing=$(comm -23 <(exported kelvara_headless | grep '::detail::' | sort) \
        <(nm -D --undefined-only -C "$prefix/$libdir/libkelvara_sdl2.so" | sed 's/^ *U //' | sort))
    [[ -z $missing ]] || fail "libkelvara_headless.so exports internals that nothing else uses: $missing"
    # Every name of the public interface is exported: the names that the same objects, built
    # as the tree's static libraries, define outside the internals (kelvara::detail,
    # kelvara::platform::detail and the window's own kelvara::platform::sdl2).
    for lib in kelvara:kelvara kelvara_headless:kelvara_platform_core kelvara_sdl2:kelvara_sdl2; do
        archive=$(find "$build" -name "lib${lib#*:}_internal.a" -print -quit)
        [[ -n $archive ]] || fail "no lib${lib#*:}_internal.a in $build"
        missing=$(comm -23 <(nm -C --defined-only --extern-only "$archive" 2>/dev/null |
            sed -n 's/^[0-9a-f]* [TDBR] \(kelvara::.*\)$/\1/p' |
            grep -Ev '^kelvara::(platform::)?detail::|^kelvara::platform::sdl2::' | sort -u) <(exported "${lib%%:*}" | sort -u))
        [[ -z $missing ]] || fail "lib${lib%%:*}.so does not export (its export macro is missing): $missing"
        echo "lib${lib%%:*}.so exports $(exported "${lib%%:*}" | wc -l) names," \
            "$(exported "${lib%%:*}" | grep -c '::detail::' || true) of them internals"
    done
}

# readme_install: the README's three Install commands, with this test's build folder and prefix
readme_install() {
    local commands command plain=() extra=()
    mapfile -t commands < <(sed -n '/^## Install$/,/^## [^I]/p' "$source/README.md" | sed -n 's/^    \(cmake .*\)$/\1/p')
    ((${#commands[@]} == 3)) || fail "the README's Install section holds ${#commands[@]} cmake commands, not 3"
    [[ ${commands[0]} == "cmake -S . -B build/release "* && ${commands[1]} == "cmake --build build/release"* &&
        ${commands[2]} == 'cmake --install build/release --prefix "$HOME/kv"' ]] ||
        fail "the README's Install commands are not configure, build and install of build/release: ${commands[*]}"
    # what scripts/setup.sh installs only with --test
    for package in GTest benchmark Doxygen; do
        plain+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
    done
    read -ra extra <<<"${KELVARA_CONFIGURE_ARGS:-}"
    rm -rf "$build" "$prefix"
    mkdir -p "$work"
    cd "$source"
    for command in "${commands[@]}"; do
        echo "README: $command"
        command=${command//build\/release/\"\$build\"}
        command=${command//\"\$HOME\/kv\"/\"\$prefix\"}
        if [[ $command == "cmake -S "* ]]; then
            command+=' -DCMAKE_CXX_COMPILER="$cxx" "${plain[@]}" "${extra[@]}"'
        fi
        eval "$command" >"$work/readme.log" 2>&1 || { cat "$work/readme.log"; fail "the README's command failed: $command"; }
        if [[ $command == "cmake -S "* ]]; then
            cat "$work/readme.log"
            grep -q 'GoogleTest not found, so the tests are not built' "$work/readme.log" ||
                fail "the configure did not say that the tests are not built without GoogleTest"
            grep -q '^KELVARA_BUILD_TESTS:BOOL=OFF$' "$build/CMakeCache.txt" || fail "the tests are on without GoogleTest"
        fi
    done
}

# engine_only: the engine alone, on a machine with only g++, CMake and make
engine_only() {
    local dir=$work/engine-only none=() package
    for package in GTest benchmark PNG ZLIB SDL2 SDL2_ttf PkgConfig Doxygen; do
        none+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
    done
    rm -rf "$dir"
    mkdir -p "$dir"
    cmake -S "$source" -B "$dir/build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
        -DKELVARA_BUILD_PLATFORM=OFF "${none[@]}" --no-warn-unused-cli >"$dir/configure.log"
    expect "$(grep Kelvara "$dir/configure.log")" 'builds the engine, the examples \(static libraries\)$'
    expect "$(grep Kelvara "$dir/configure.log")" \
        'not built without the drawing layers \(KELVARA_BUILD_PLATFORM=OFF\): the demonstration, the tests, the benchmarks, the sandbox$'
    cmake --build "$dir/build" -j2
    expect "$("$dir/build/examples/hello_world")" \
        'rope 100\.0 long \(rest length 100\.0\).*bounced off the floor \(y = 800\) at step [1-9]'
    # installed, it is the engine alone, and a program that asks for a drawing layer is told so
    prefix=$dir/prefix
    cmake --install "$dir/build" --prefix "$prefix" >/dev/null
    [[ -f $prefix/$libdir/cmake/kelvara/kelvaraTargets.cmake && ! -e $prefix/$libdir/cmake/kelvara/kelvaraHeadlessTargets.cmake ]] ||
        fail "the engine-only install is not the engine alone"
    configure engine_consumer "$dir/engine_consumer" "${none[@]}" --no-warn-unused-cli >/dev/null
    found_in_prefix "$dir/engine_consumer"
    cmake --build "$dir/engine_consumer"
    expect "$("$dir/engine_consumer/engine_consumer")" '^kelvara 0\.1\.0: 5 particles, ball at y = 29[0-9]\.[0-9] '
    if configure headless_consumer "$dir/headless_consumer" >"$dir/headless_consumer.log" 2>&1; then
        fail "the headless component configured against an install without the drawing layers"
    fi
    grep -q 'installed without its drawing layers' "$dir/headless_consumer.log" ||
        fail "asking an engine-only install for the headless component failed, but not saying why"
    # what needs the drawing layers, asked for without them, stops the configure and says why
    if cmake -S "$source" -B "$dir/asked" -DKELVARA_BUILD_PLATFORM=OFF -DKELVARA_BUILD_TESTS=ON "${none[@]}" \
        --no-warn-unused-cli >"$dir/asked.log" 2>&1; then
        fail "the tests were asked for without the drawing layers, and the configure went on"
    fi
    tr -s ' \n' ' ' <"$dir/asked.log" | grep -q 'KELVARA_BUILD_TESTS is ON, but the tests cannot be built without the drawing layers' ||
        { cat "$dir/asked.log"; fail "asking for the tests without the drawing layers failed, but not saying why"; }
    echo "asked for the tests without the drawing layers, the configure stops and says why"
}

case $step in
install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix"
    check_prefix
    ;;
readme)
    readme_install
    check_prefix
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
    # the prefix moved elsewhere: its pkg-config files find it from where they lie
    moved=$work/moved/prefix
    rm -rf "$work/moved"
    mkdir -p "$work/moved"
    cp -a "$prefix" "$moved"
    export PKG_CONFIG_PATH=$moved/$libdir/pkgconfig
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
    if [[ -f $moved/$libdir/libkelvara_sdl2.so ]]; then
        # the window library finds the headless one and the engine beside itself, in the moved prefix
        needs=$(ldd "$moved/$libdir/libkelvara_sdl2.so" | grep kelvara)
        printf '%s\n' "$needs"
        for lib in libkelvara_headless.so.0 libkelvara.so.0; do
            grep -q "^[[:space:]]*$lib => $moved/$libdir/$lib " <<<"$needs" ||
                fail "libkelvara_sdl2.so does not find $lib in the moved prefix"
        done
    fi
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
engine-only)
    engine_only
    ;;
*)
    fail "unknown step '$step'"
    ;;
esac
