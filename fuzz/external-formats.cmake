# The external-table readers' targets share their harness (fuzz/ExternalFuzz.h) and,
# like every target, take the readers from the program's own rt519core.
function(rt519_external_fuzzer name)
  rt519_fuzz_target(SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
endfunction()
