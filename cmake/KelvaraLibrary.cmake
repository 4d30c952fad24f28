# kelvara_library(<name> EXPORT_MACRO <macro> EXPORT_HEADER <file> [KELVARA_LIBS <library>...]
#                 [LIBS <library>...]): one of Kelvara's libraries, from the OBJECT library
# <name>_objects that the caller made with its sources. The objects are compiled once, and
# linked into:
#   <name>            the library that is installed: static, or shared with BUILD_SHARED_LIBS.
#                     A shared one exports only what its headers mark with <macro>, defined in
#                     the generated <file> (installed with the headers), and finds the
#                     libraries of its own package beside itself (RUNPATH $ORIGIN), wherever
#                     the prefix is moved.
#   <name>_internal   for the programs and tests built in this tree, some of which reach the
#                     internals (kelvara::detail) that a shared library hides: in a shared build
#                     the same objects as a static library, in a static build <name> itself.
#                     A program links either every library's _internal form or none, so it
#                     never holds two copies of a library.
# KELVARA_LIBS are Kelvara's libraries this one needs (linked in the matching form), LIBS the
# other libraries its sources use.
include(GenerateExportHeader)

function(kelvara_library name)
    cmake_parse_arguments(arg "" "EXPORT_MACRO;EXPORT_HEADER" "KELVARA_LIBS;LIBS" ${ARGN})
    set(objects ${name}_objects)
    # On ELF the export macro is the same for a static and a shared library, so a static build
    # needs no <BASE_NAME>_STATIC_DEFINE.
    set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(BUILD_SHARED_LIBS)
        set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_definitions(${objects} PRIVATE ${name}_EXPORTS)  # the export header's "building it"
    endif()
    target_link_libraries(${objects} PRIVATE ${arg_LIBS})

    add_library(${name})
    generate_export_header(${name} EXPORT_MACRO_NAME ${arg_EXPORT_MACRO} EXPORT_FILE_NAME ${arg_EXPORT_HEADER})
    # In the tree the objects' own requirements (include folders, defines) reach every consumer;
    # installed, the package's include folder does.
    target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:${objects}> PRIVATE ${arg_LIBS})
    target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${name} PUBLIC cxx_std_20)
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        INSTALL_RPATH "$ORIGIN")

    if(BUILD_SHARED_LIBS)
        # built only for what links it, so a project that adds Kelvara builds the shared one alone
        add_library(${name}_internal STATIC EXCLUDE_FROM_ALL)
        target_link_libraries(${name}_internal PUBLIC ${objects} PRIVATE ${arg_LIBS})
    else()
        add_library(${name}_internal ALIAS ${name})
    endif()
    foreach(library IN LISTS arg_KELVARA_LIBS)
        target_link_libraries(${objects} PUBLIC ${library}_objects)  # its headers, for compiling
        target_link_libraries(${name} PUBLIC ${library})
        if(BUILD_SHARED_LIBS)
            target_link_libraries(${name}_internal PUBLIC ${library}_internal)
        endif()
    endforeach()
endfunction()
