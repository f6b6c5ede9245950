# Sanitized builds: SETUP_SANITIZE compiles everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report ending the program; SETUP_FUZZ (clang) adds the coverage
# instrumentation of the fuzz targets, and the same build runs the unit tests sanitized.
option(SETUP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SETUP_FUZZ "Build the fuzz targets (clang); implies SETUP_SANITIZE" OFF)
if(SETUP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SETUP_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(SETUP_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(SETUP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
