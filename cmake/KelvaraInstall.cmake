# KelvaraInstall: what `cmake --install` puts under the prefix.
#
#   lib/libkelvara.a                        the engine (kelvara::kelvara)
#   lib/libkelvara_headless.a               the headless drawing layer, PNG pictures, the embedded
#                                           font (kelvara::headless; needs libpng)
#   lib/libkelvara_sdl2.a                   the SDL2 window and the screen (kelvara::sdl2; needs SDL2)
#                                           (with BUILD_SHARED_LIBS: libkelvara.so.0 and so on, which
#                                           find each other beside themselves)
#   include/kelvara/*.hpp                   the engine's public headers, version.hpp and export.hpp
#   include/kelvara/platform/*.hpp          the drawing layers' public headers and export macros
#   lib/cmake/kelvara/                      kelvaraConfig.cmake, kelvaraConfigVersion.cmake, targets
#   lib/pkgconfig/kelvara.pc                and kelvara-headless.pc, kelvara-sdl2.pc
#   share/doc/kelvara/                      LICENSE, CHANGELOG.md, README.md
#
# The engine's targets file names nothing but the engine; each drawing layer's file, and the
# packages it needs, are read only when a program asks for that component.
include(CMakePackageConfigHelpers)

set(KELVARA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvara)
set(KELVARA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# kelvara_install_component(<target> <export> <headers folder> <headers>...)
function(kelvara_install_component target export folder)
    install(TARGETS ${target} EXPORT ${export}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${ARGN} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
    install(EXPORT ${export} NAMESPACE kelvara:: DESTINATION ${KELVARA_CMAKE_DIR})
endfunction()

kelvara_install_component(kelvara kelvaraTargets kelvara ${KELVARA_PUBLIC_HEADERS} ${KELVARA_EXPORT_HEADERS})
if(TARGET kelvara_platform_core)
    kelvara_install_component(kelvara_platform_core kelvaraHeadlessTargets kelvara/platform ${KELVARA_HEADLESS_HEADERS}
                              ${KELVARA_HEADLESS_EXPORT_HEADERS})
    kelvara_install_component(kelvara_sdl2 kelvaraSdl2Targets kelvara/platform ${KELVARA_SDL2_HEADERS}
                              ${KELVARA_SDL2_EXPORT_HEADERS})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kelvaraConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kelvaraConfig.cmake
    INSTALL_DESTINATION ${KELVARA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kelvaraConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kelvaraConfig.cmake ${PROJECT_BINARY_DIR}/kelvaraConfigVersion.cmake
        DESTINATION ${KELVARA_CMAKE_DIR})

# pkg-config files find the prefix from where they lie (${pcfiledir}), so a tree installed
# with `cmake --install --prefix` anywhere, or moved, still works.
file(RELATIVE_PATH KELVARA_PC_PREFIX /prefix/${KELVARA_PKGCONFIG_DIR} /prefix)
set(KELVARA_PC_PREFIX "\${pcfiledir}/${KELVARA_PC_PREFIX}")
# a static library brings the libraries it needs along; a shared one only for linking statically
set(KELVARA_PC_HEADLESS_REQUIRES "Requires: kelvara = ${PROJECT_VERSION}")
set(KELVARA_PC_SDL2_REQUIRES "Requires: kelvara-headless = ${PROJECT_VERSION}")
set(KELVARA_PC_RPATH "")
if(BUILD_SHARED_LIBS)
    string(APPEND KELVARA_PC_HEADLESS_REQUIRES "\nRequires.private: libpng")
    string(APPEND KELVARA_PC_SDL2_REQUIRES "\nRequires.private: sdl2")
    set(KELVARA_PC_DL "")
    # a program linked with these flags finds the shared libraries where they lie, in any prefix
    set(KELVARA_PC_RPATH " -Wl,-rpath,\${libdir}")
else()
    string(APPEND KELVARA_PC_HEADLESS_REQUIRES ", libpng")
    string(APPEND KELVARA_PC_SDL2_REQUIRES ", sdl2")
    set(KELVARA_PC_DL "")
    foreach(lib IN LISTS CMAKE_DL_LIBS)
        string(APPEND KELVARA_PC_DL " -l${lib}")
    endforeach()
endif()
set(KELVARA_PC_FILES kelvara)
if(TARGET kelvara_platform_core)
    list(APPEND KELVARA_PC_FILES kelvara-headless kelvara-sdl2)
endif()
foreach(pc IN LISTS KELVARA_PC_FILES)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${KELVARA_PKGCONFIG_DIR})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
