# KELVARA_SANITIZE: the sanitizer every target is built with.
#   address (ON means the same): address and undefined-behaviour checks. The engine's records
#       come from the ordinary heap instead of its slot pools (KELVARA_HEAP_RECORDS), so a use
#       of a freed particle or constraint is reported instead of landing in a slot the pool
#       still owns. CTest runs the tests with the leak suppressions of tests/lsan.supp (what
#       D-Bus, opened by SDL2, keeps for itself until the process ends).
#   thread: data-race checks alone (the thread sanitizer cannot share a build with the address
#       one). CTest stops a test at its first race report, less those of tests/tsan.supp.
#   OFF: none.
# KELVARA_SANITIZE_FLAGS holds the chosen flags, for programs built apart that link the engine.
string(TOLOWER "${KELVARA_SANITIZE}" kelvara_sanitize)
if(kelvara_sanitize MATCHES "^(on|yes|true|y|1|address)$")
    set(KELVARA_SANITIZER address)
elseif(kelvara_sanitize STREQUAL "thread")
    set(KELVARA_SANITIZER thread)
elseif(kelvara_sanitize MATCHES "^(off|no|false|n|0|)$")
    set(KELVARA_SANITIZER "")
else()
    message(FATAL_ERROR "KELVARA_SANITIZE is address (or ON), thread or OFF, not '${KELVARA_SANITIZE}'")
endif()
set(KELVARA_SANITIZE_FLAGS "")

option(KELVARA_HEAP_RECORDS "Take the engine's records from the heap, not from its slot pools (on with KELVARA_SANITIZE=address)" OFF)
if(KELVARA_SANITIZER STREQUAL "address" OR KELVARA_HEAP_RECORDS)
    add_compile_definitions(KELVARA_HEAP_RECORDS)
endif()

if(KELVARA_SANITIZER STREQUAL "thread")
    set(KELVARA_SANITIZE_FLAGS -fsanitize=thread)
    add_compile_options(${KELVARA_SANITIZE_FLAGS} -fno-omit-frame-pointer)
    add_link_options(${KELVARA_SANITIZE_FLAGS})
    # CTest reads this before it runs a test of this build; a host's own settings win. The
    # suppressions (tests/tsan.supp) name the reports that change no result.
    get_filename_component(KELVARA_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/tsan.supp" ABSOLUTE)
    file(WRITE "${CMAKE_BINARY_DIR}/kelvara_sanitizer_env.cmake"
         "if(NOT DEFINED ENV{TSAN_OPTIONS})\n"
         "    set(ENV{TSAN_OPTIONS} \"halt_on_error=1:suppressions=${KELVARA_TSAN_SUPPRESSIONS}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/kelvara_sanitizer_env.cmake")
endif()

if(KELVARA_SANITIZER STREQUAL "address")
    # GCC's `undefined` leaves out float-cast-overflow; name it so float-to-int overflow is caught
    set(KELVARA_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow)
    add_compile_options(${KELVARA_SANITIZE_FLAGS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(${KELVARA_SANITIZE_FLAGS})

    # CTest reads this before it runs a test of this build; a host's own settings win.
    get_filename_component(KELVARA_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp" ABSOLUTE)
    file(WRITE "${CMAKE_BINARY_DIR}/kelvara_sanitizer_env.cmake"
         "if(NOT DEFINED ENV{LSAN_OPTIONS})\n"
         "    set(ENV{LSAN_OPTIONS} \"suppressions=${KELVARA_LSAN_SUPPRESSIONS}:print_suppressions=0\")\n"
         "endif()\n"
         "if(NOT DEFINED ENV{UBSAN_OPTIONS})\n"
         "    set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n"
         "endif()\n")
    # Programs that open a window under Xvfb get SDL2's renderer, which loads Mesa's software GL
    # driver and unloads it at exit, before the leak check; the driver's own allocations are then
    # left with no module to name them by. tests/e2e/window_program.sh keeps it loaded instead
    # (the sanitizer's runtime first, as it must be).
    find_file(KELVARA_GL_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri
              NO_DEFAULT_PATH)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE KELVARA_ASAN_RUNTIME
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(KELVARA_GL_DRIVER AND IS_ABSOLUTE "${KELVARA_ASAN_RUNTIME}" AND EXISTS "${KELVARA_ASAN_RUNTIME}")
        file(APPEND "${CMAKE_BINARY_DIR}/kelvara_sanitizer_env.cmake"
             "set(ENV{KELVARA_WINDOW_PRELOAD} \"${KELVARA_ASAN_RUNTIME} ${KELVARA_GL_DRIVER}\")\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/kelvara_sanitizer_env.cmake")
endif()
