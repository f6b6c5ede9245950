# The sample package: build/package/ holds what a redistributor ships beside each other (setup,
# data.zip, oeminfo.dat, de/setup.mo, en/setup.mo, SHA256SUMS), made by mkpayload --package from
# sample/.
# The build stages sample/ in build/sample-payload/ together with the objects and libraries it
# compiles there, and hands that directory to mkpayload as the manifest's --root.
enable_language(C)

set(SAMPLE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/sample)
set(SAMPLE_STAGE_DIR ${CMAKE_BINARY_DIR}/sample-payload)
set(SAMPLE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)

# 32-bit parts (the i386 core object, the 32-bit CAPI libraries) need the compiler's multilib
# support, Debian's gcc-multilib.
include(CheckCSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -m32)
check_c_source_compiles("#include <string.h>\nint main(void) { return (int)strlen(\"\"); }"
  SAMPLE_HAVE_M32)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT SAMPLE_HAVE_M32)
  message(FATAL_ERROR "The sample package builds 32-bit libraries: install gcc-multilib "
    "(scripts/setup-machine does), then configure again.")
endif()

set(sample_staged)

# Sources that go into the payload as they are; cp -p keeps their mode and time, which mkpayload
# carries into the archive.
foreach(file driver/linux.c driver/linux.h capi/capi20.h tools/telctl tools/telconf
    tools/telwatch tools/telpanel doc/readme.txt doc/liesmich.txt)
  get_filename_component(dir ${SAMPLE_STAGE_DIR}/${file} DIRECTORY)
  add_custom_command(OUTPUT ${SAMPLE_STAGE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND cp -p ${SAMPLE_SOURCE_DIR}/${file} ${SAMPLE_STAGE_DIR}/${file}
    DEPENDS ${SAMPLE_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND sample_staged ${SAMPLE_STAGE_DIR}/${file})
endforeach()

# The driver's prebuilt core, once per processor, compiled the way kernel code is: no shared
# code model, no red zone, no stack protector, no floating-point or vector registers.
set(kernel_object_flags -c -O2 -fno-pic -ffreestanding -fno-stack-protector -mgeneral-regs-only
  -D_DRV_LINUX_ -I${SAMPLE_SOURCE_DIR}/driver)
set(kernel_object_64 -m64 -mcmodel=kernel -mno-red-zone)
set(kernel_object_32 -m32 -march=i686 -mregparm=3)
foreach(variant 64 32)
  if(variant STREQUAL 64)
    set(object ${SAMPLE_STAGE_DIR}/driver/telmodbase.o)
  else()
    set(object ${SAMPLE_STAGE_DIR}/driver/telmodbase32.o)
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_STAGE_DIR}/driver
    COMMAND ${CMAKE_C_COMPILER} ${kernel_object_flags} ${kernel_object_${variant}}
      -o ${object} ${SAMPLE_SOURCE_DIR}/driver/telmodbase.c
    DEPENDS ${SAMPLE_SOURCE_DIR}/driver/telmodbase.c ${SAMPLE_SOURCE_DIR}/driver/linux.h
    COMMENT "Compiling the sample driver core (${variant}-bit)"
    VERBATIM)
  list(APPEND sample_staged ${object})
endforeach()

# The CAPI libraries: libcapi20.so.N for 32-bit programs and libcapi20_64.so.N for 64-bit ones,
# both with the soname libcapi20.so.N that programs linked with -lcapi20 ask for.
foreach(interface 2 3)
  foreach(variant 32 64)
    if(variant STREQUAL 64)
      set(library ${SAMPLE_STAGE_DIR}/capi/libcapi20_64.so.${interface})
    else()
      set(library ${SAMPLE_STAGE_DIR}/capi/libcapi20.so.${interface})
    endif()
    add_custom_command(OUTPUT ${library}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_STAGE_DIR}/capi
      COMMAND ${CMAKE_C_COMPILER} -m${variant} -shared -fPIC -O2 -Wall -Wextra
        -DCAPI20_INTERFACE=${interface} -I${SAMPLE_SOURCE_DIR}/capi
        -Wl,-soname,libcapi20.so.${interface} -o ${library} ${SAMPLE_SOURCE_DIR}/capi/capi20.c
      DEPENDS ${SAMPLE_SOURCE_DIR}/capi/capi20.c ${SAMPLE_SOURCE_DIR}/capi/capi20.h
      COMMENT "Building the sample CAPI library ${variant}-bit, interface ${interface}"
      VERBATIM)
    list(APPEND sample_staged ${library})
  endforeach()
endforeach()

# mkpayload --package writes the whole directory from the build's installer kit and checks it;
# a sample that lacks anything for some machine fails the build.
set(SAMPLE_TITLE "Telvar ISDN Sample")
set(sample_package_files)
foreach(file data.zip setup de/setup.mo en/setup.mo oeminfo.dat SHA256SUMS)
  list(APPEND sample_package_files ${SAMPLE_PACKAGE_DIR}/${file})
endforeach()
add_custom_command(OUTPUT ${sample_package_files}
  COMMAND mkpayload --package ${SAMPLE_PACKAGE_DIR} --manifest ${SAMPLE_SOURCE_DIR}/payload.manifest
    --title ${SAMPLE_TITLE} --root ${SAMPLE_STAGE_DIR}
  DEPENDS mkpayload ${KIT_SETUP_DIR}/setup ${SETUP_CATALOGS} ${SAMPLE_SOURCE_DIR}/payload.manifest
    ${sample_staged}
  COMMENT "Building and checking the sample package"
  VERBATIM)

add_custom_target(sample_package ALL DEPENDS ${sample_package_files})
# The catalogs and the stripped installer are other targets' outputs; build them there, not a
# second time here.
add_dependencies(sample_package catalogs kit)
