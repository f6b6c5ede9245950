# The fuzz targets (SETUP_FUZZ): one libFuzzer program per reader of untrusted input, its seeds
# in fuzz/seeds/NAME; scripts/fuzz runs them.
if(NOT SETUP_FUZZ)
  return()
endif()
set(SETUP_FUZZ_TARGETS archive_directory entry_data entry_name manifest oem_title inittab
  message_catalog)
foreach(name ${SETUP_FUZZ_TARGETS})
  add_executable(fuzz_${name} fuzz/${name}.cpp)
  target_include_directories(fuzz_${name} PRIVATE fuzz src)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE setup_payload setup_branding setup_core ZLIB::ZLIB)
  list(APPEND fuzz_programs fuzz_${name})
endforeach()
add_custom_target(fuzz_targets DEPENDS ${fuzz_programs})
