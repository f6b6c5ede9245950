# Sanitized builds: SETUP_SANITIZE compiles everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report ending the program; SETUP_FUZZ (clang) adds the coverage
# instrumentation of the fuzz targets, and the same build runs the unit tests sanitized.
# SETUP_THREAD_SANITIZE builds with ThreadSanitizer instead, for the code that runs on two threads
# (the copy's helper); it cannot be combined with the others.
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
option(SETUP_THREAD_SANITIZE "Build with ThreadSanitizer" OFF)
if(SETUP_THREAD_SANITIZE)
  if(SETUP_SANITIZE)
    message(FATAL_ERROR "SETUP_THREAD_SANITIZE cannot be combined with SETUP_SANITIZE or SETUP_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
