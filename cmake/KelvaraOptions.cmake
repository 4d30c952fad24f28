# kelvara_platform_option(<option> <what> <default> [<note>]): the option that builds <what>
# (the note ends its description), which needs the drawing layers: while KELVARA_BUILD_PLATFORM
# is off the option is off by itself (cmake_dependent_option). Asking for it then (-D<option>=ON,
# or a project that adds Kelvara setting it) stops the configure with a message that says why,
# never a compile error later. An option left ON in the cache by an earlier configure with the
# drawing layers is only listed as not built.
include(CMakeDependentOption)

macro(kelvara_platform_option option what default)
    if(NOT KELVARA_BUILD_PLATFORM)
        if(DEFINED ${option} AND ${option} AND NOT "${${option}}" STREQUAL "$CACHE{KELVARA_SEEN_${option}}")
            message(FATAL_ERROR "${option} is ON, but ${what} cannot be built without the drawing layers, "
                                "and KELVARA_BUILD_PLATFORM is OFF. Configure with -D${option}=OFF, or with "
                                "-DKELVARA_BUILD_PLATFORM=ON (which needs libpng, SDL2 and SDL2_ttf).")
        endif()
        if((DEFINED ${option} AND ${option}) OR (NOT DEFINED ${option} AND ${default}))
            list(APPEND KELVARA_NOT_BUILT "${what}")
        endif()
    endif()
    cmake_dependent_option(${option} "Build ${what} ${ARGN}" "${default}" KELVARA_BUILD_PLATFORM OFF)
    # what this configure saw, so the next one tells a new request from an old setting
    set(KELVARA_SEEN_${option} "$CACHE{${option}}" CACHE INTERNAL "")
endmacro()

# kelvara_report_options(): one line on what is built, one on what is not and why
function(kelvara_report_options)
    set(built "the engine")
    foreach(part PLATFORM:the\ drawing\ layers DEMO:the\ demonstration EXAMPLES:the\ examples TESTS:the\ tests
                 BENCH:the\ benchmarks SANDBOX:the\ sandbox)
        string(REPLACE ":" ";" part "${part}")
        list(GET part 0 option)
        list(GET part 1 what)
        if(KELVARA_BUILD_${option})
            list(APPEND built "${what}")
        endif()
    endforeach()
    if(BUILD_SHARED_LIBS)
        set(kind "shared libraries")
    else()
        set(kind "static libraries")
    endif()
    list(JOIN built ", " built)
    message(STATUS "Kelvara ${PROJECT_VERSION} builds ${built} (${kind})")
    if(KELVARA_NOT_BUILT)
        list(JOIN KELVARA_NOT_BUILT ", " not_built)
        message(STATUS "Kelvara: not built without the drawing layers (KELVARA_BUILD_PLATFORM=OFF): ${not_built}")
    endif()
endfunction()
