# KELVARA_PGO: the engine built with profile feedback (scripts/pgo-build.sh runs the cycle).
#   GENERATE  the engine counts which branches and calls it takes, into KELVARA_PGO_DIR
#   USE       the engine is compiled again with those counts
# Both stages must use the same build directory: the counts are named after the objects' paths.
# The counts only steer the compiler's choices (the order of blocks, inlining, unrolling,
# vectorising). They change no result: floating-point contraction stays off and nothing here
# lets the compiler reorder floating-point arithmetic.
set(KELVARA_PGO OFF CACHE STRING "Profile feedback for the engine: OFF, GENERATE or USE")
set_property(CACHE KELVARA_PGO PROPERTY STRINGS OFF GENERATE USE)
set(KELVARA_PGO_DIR "${CMAKE_BINARY_DIR}/pgo-profile" CACHE PATH "Where the engine's run counts are written and read")

# kelvara_pgo(<target>): apply KELVARA_PGO to the target's own sources.
function(kelvara_pgo target)
    if(KELVARA_PGO STREQUAL "GENERATE")
        target_compile_options(${target} PRIVATE -fprofile-generate -fprofile-update=single
                                                 "-fprofile-dir=${KELVARA_PGO_DIR}")
        # every program that links the counting engine links the counting runtime too
        target_link_options(${target} INTERFACE -fprofile-generate)
    elseif(KELVARA_PGO STREQUAL "USE")
        # Code the training run never reached is compiled as without counts, not for size; a
        # source edited since the training run is compiled without its counts, with a warning.
        target_compile_options(${target} PRIVATE -fprofile-use -fprofile-partial-training
                                                 "-fprofile-dir=${KELVARA_PGO_DIR}" -Wno-missing-profile
                                                 -Wno-error=coverage-mismatch)
    elseif(NOT KELVARA_PGO STREQUAL "OFF")
        message(FATAL_ERROR "KELVARA_PGO is '${KELVARA_PGO}': use OFF, GENERATE or USE")
    endif()
endfunction()
