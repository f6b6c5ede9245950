# The toolkit, zlib and the fast inflater as static libraries for the installer that packages
# get: one architecture per build tree (SETUP_STATIC_ARCH), taken from the cache that
# scripts/setup.d/static-libs.sh fills, since Debian ships neither library statically.
set(SETUP_STATIC_CACHE /var/cache/telvar-setup/static CACHE PATH
  "Where scripts/setup.d/static-libs.sh put the static libraries")

# A cross build of the toolkit names its libraries with the host triplet.
if(SETUP_STATIC_ARCH STREQUAL "i386")
  set(static_bits -m32)
  set(static_zlib_dirs /usr/lib32)
  set(static_wx_suffix -i686-pc-linux-gnu)
elseif(SETUP_STATIC_ARCH STREQUAL "x86_64")
  set(static_bits -m64)
  set(static_zlib_dirs /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/lib)
  set(static_wx_suffix "")
else()
  message(FATAL_ERROR "SETUP_STATIC_ARCH must be i386 or x86_64, not ${SETUP_STATIC_ARCH}")
endif()

# Where a source package's build for this architecture is: the script that builds it names the
# prefix (version and configuration are part of the name), so the two cannot disagree, and a
# changed configuration is never linked from an older build.
set(static_libs_script ${CMAKE_SOURCE_DIR}/scripts/setup.d/static-libs.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${static_libs_script})
function(static_prefix result source)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TELVAR_STATIC_CACHE=${SETUP_STATIC_CACHE}
      bash ${static_libs_script} --prefix ${source} ${SETUP_STATIC_ARCH}
    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${prefix}/.complete)
    message(FATAL_ERROR "No static ${source} for ${SETUP_STATIC_ARCH} at ${prefix}: "
      "run scripts/setup-machine (scripts/setup.d/static-libs.sh builds it).")
  endif()
  set(${result} ${prefix} PARENT_SCOPE)
endfunction()
static_prefix(static_wx wxwidgets3.2)
set(static_isal_include)
if(SETUP_INFLATER STREQUAL "isal")
  static_prefix(static_isal libisal)
  set(static_isal_include ${static_isal}/include)
  add_library(static_isal STATIC IMPORTED)
  set_target_properties(static_isal PROPERTIES IMPORTED_LOCATION ${static_isal}/lib/libisal.a)
endif()

file(GLOB static_wx_setup_dir LIST_DIRECTORIES true ${static_wx}/lib/wx/include/*)
find_library(STATIC_ZLIB NAMES libz.a PATHS ${static_zlib_dirs} NO_DEFAULT_PATH REQUIRED)
message(STATUS "Static installer for ${SETUP_STATIC_ARCH}: ${static_wx}, ${STATIC_ZLIB}, "
  "inflater ${SETUP_INFLATER} ${static_isal}")

add_compile_options(${static_bits} -ffunction-sections -fdata-sections)
add_compile_definitions(_FILE_OFFSET_BITS=64 wxUSE_GUI=0)
include_directories(SYSTEM ${static_wx_setup_dir} ${static_wx}/include/wx-3.2
  ${static_isal_include})
# No program interpreter, nothing the linker cannot see used.
add_link_options(${static_bits} -static -Wl,--gc-sections)

set(wxWidgets_LIBRARIES ${static_wx}/lib/libwx_baseu-3.2${static_wx_suffix}.a
  ${static_wx}/lib/libwxregexu-3.2${static_wx_suffix}.a ${STATIC_ZLIB} -pthread)
add_library(static_zlib STATIC IMPORTED)
set_target_properties(static_zlib PROPERTIES IMPORTED_LOCATION ${STATIC_ZLIB})
