# The installers that packages get: fully static builds of `setup` for i386 and x86_64, each in a
# build tree of its own (build/static-ARCH) against the static libraries of that architecture.
# The compiler launcher and the inflater choice carry over from this build.
include(ExternalProject)

set(SETUP_STATIC_ARCHES i386 x86_64)
# The inflater of each static installer: the fast one builds only for x86_64
# (scripts/setup.d/static-libs.sh says why).
set(SETUP_STATIC_INFLATER_x86_64 isal CACHE STRING "Inflater of the x86_64 static installer")
set(SETUP_STATIC_INFLATER_i386 zlib CACHE STRING "Inflater of the i386 static installer")

set(launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
if(NOT launcher)
  set(launcher $ENV{CMAKE_CXX_COMPILER_LAUNCHER})
endif()

foreach(arch ${SETUP_STATIC_ARCHES})
  set(tree ${CMAKE_BINARY_DIR}/static-${arch})
  ExternalProject_Add(static_setup_${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS -DSETUP_STATIC_ARCH=${arch} -DCMAKE_BUILD_TYPE=Release
      -DSETUP_INFLATER=${SETUP_STATIC_INFLATER_${arch}}
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_COMPILER_LAUNCHER=${launcher}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${tree} --target setup
    BUILD_BYPRODUCTS ${tree}/setup
    INSTALL_COMMAND ""
    # The sources are this tree's own: the inner build decides what is out of date.
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD OFF)
  set(STATIC_SETUP_${arch} ${tree}/setup)
endforeach()
