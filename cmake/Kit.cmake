# The redistributor's kit: mkpayload, and the installer with its catalogs as mkpayload --package
# copies them into a package. build/kit/setup-ARCH are the stripped static builds of each
# architecture. The package's installer, build/kit/setup, is by default the launcher
# (cmake/launcher.sh.in) with both appended, since no single program starts on i386 kernels and
# on x86_64 kernels without 32-bit support; KIT_SETUP_ARCH=x86_64 or i386 ships that program
# alone. The build's own setup and the unit tests stay dynamic and keep their debug
# information.
# Installed, mkpayload goes on PATH with its manual page; the installer, which only works from a
# package directory, goes under libexec, its catalogs under share, neither on PATH.
include(GNUInstallDirs)

set(KIT_NAME telvar-setup)
set(KIT_SETUP_DIR ${CMAKE_BINARY_DIR}/kit)
set(KIT_INSTALL_SETUP_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${KIT_NAME})
set(KIT_INSTALL_CATALOG_DIR ${CMAKE_INSTALL_DATADIR}/${KIT_NAME})

file(RELATIVE_PATH KIT_SETUP_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBEXECDIR}/${KIT_NAME}/setup)
file(RELATIVE_PATH KIT_CATALOGS_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/${KIT_NAME})
configure_file(src/tools/kit_paths.h.in ${CMAKE_BINARY_DIR}/generated/kit_paths.h @ONLY)

file(GLOB KIT_SOURCES CONFIGURE_DEPENDS src/tools/*.cpp)
list(FILTER KIT_SOURCES EXCLUDE REGEX "(_test|/mkpayload)\\.cpp$")
add_library(mkpayloadcore STATIC ${KIT_SOURCES})
target_link_libraries(mkpayloadcore PUBLIC setup_payload)
# Like the installer's folders: every object of the kit linked with only what lies below it.
add_executable(mkpayloadcore_link_check cmake/link_check_main.cpp)
target_link_libraries(mkpayloadcore_link_check PRIVATE
  -Wl,--whole-archive mkpayloadcore -Wl,--no-whole-archive setup_payload)

add_executable(mkpayload src/tools/mkpayload.cpp)
target_link_libraries(mkpayload PRIVATE mkpayloadcore)

install(TARGETS mkpayload DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/mkpayload.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The tool is installed stripped like the installer; the build tree's copy keeps its symbols.
# The prefix is the one of the install step, which --prefix may change.
if(CMAKE_STRIP)
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --strip-all
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mkpayload\"
    COMMAND_ERROR_IS_FATAL ANY)")
endif()

# Without SETUP_BUILD_KIT the build makes mkpayload alone: no static installers, no strip, and
# mkpayload --package needs an installer from a build that has the kit.
if(NOT SETUP_BUILD_KIT)
  return()
endif()

# The kit is the optimised build stripped; a build without optimisation would ship slow code.
if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  message(WARNING "CMAKE_BUILD_TYPE ${CMAKE_BUILD_TYPE} is not optimised: packages made with "
    "this build's mkpayload --package carry an unoptimised installer.")
endif()
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip program: install binutils (scripts/setup-machine does).")
endif()
include(cmake/StaticInstaller.cmake)
set(KIT_SETUP_ARCH both CACHE STRING
  "The installer that packages get: both (the launcher), x86_64 or i386 (that static program)")
set_property(CACHE KIT_SETUP_ARCH PROPERTY STRINGS both x86_64 i386)
# The sample serves both architectures, so its check fails with one program: say so now rather
# than at the end of the build (and tell a build tree that still has the old cached x86_64).
if(NOT KIT_SETUP_ARCH STREQUAL "both" AND SETUP_BUILD_SAMPLE)
  message(FATAL_ERROR "KIT_SETUP_ARCH=${KIT_SETUP_ARCH} ships one program, and the sample package "
    "serves i386 and x86_64 machines: use -DKIT_SETUP_ARCH=both, or -DSETUP_BUILD_SAMPLE=OFF.")
endif()
set(kit_outputs)
foreach(arch ${SETUP_STATIC_ARCHES})
  add_custom_command(OUTPUT ${KIT_SETUP_DIR}/setup-${arch}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KIT_SETUP_DIR}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${KIT_SETUP_DIR}/setup-${arch} ${STATIC_SETUP_${arch}}
    DEPENDS static_setup_${arch} ${STATIC_SETUP_${arch}}
    COMMENT "Stripping the static ${arch} installer"
    VERBATIM)
  list(APPEND kit_outputs ${KIT_SETUP_DIR}/setup-${arch})
endforeach()
if(KIT_SETUP_ARCH STREQUAL "both")
  add_custom_command(OUTPUT ${KIT_SETUP_DIR}/setup
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/assemble-launcher.sh
      ${CMAKE_SOURCE_DIR}/cmake/launcher.sh.in ${KIT_SETUP_DIR}/setup
      i386=${KIT_SETUP_DIR}/setup-i386 x86_64=${KIT_SETUP_DIR}/setup-x86_64
    DEPENDS ${KIT_SETUP_DIR}/setup-x86_64 ${KIT_SETUP_DIR}/setup-i386
      ${CMAKE_SOURCE_DIR}/cmake/assemble-launcher.sh ${CMAKE_SOURCE_DIR}/cmake/launcher.sh.in
    COMMENT "The installer for packages: the launcher with the static x86_64 and i386 builds"
    VERBATIM)
elseif(KIT_SETUP_ARCH IN_LIST SETUP_STATIC_ARCHES)
  add_custom_command(OUTPUT ${KIT_SETUP_DIR}/setup
    COMMAND ${CMAKE_COMMAND} -E copy ${KIT_SETUP_DIR}/setup-${KIT_SETUP_ARCH} ${KIT_SETUP_DIR}/setup
    DEPENDS ${KIT_SETUP_DIR}/setup-${KIT_SETUP_ARCH}
    COMMENT "The installer for packages: the static ${KIT_SETUP_ARCH} build"
    VERBATIM)
else()
  message(FATAL_ERROR "KIT_SETUP_ARCH is ${KIT_SETUP_ARCH}: both, x86_64 or i386")
endif()
add_custom_target(kit ALL DEPENDS ${KIT_SETUP_DIR}/setup ${kit_outputs})

install(PROGRAMS ${KIT_SETUP_DIR}/setup DESTINATION ${KIT_INSTALL_SETUP_DIR})
foreach(lang de en)
  install(FILES ${CMAKE_BINARY_DIR}/${lang}/setup.mo DESTINATION ${KIT_INSTALL_CATALOG_DIR}/${lang})
endforeach()
install(FILES doc/setup.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
