# Shared by the fuzz targets of the external-table readers: the format units built from
# their sources with the fuzzer's instrumentation, and the libraries they read through
# (PkgConfig::RT519_FORMATS comes from src/external/formats.cmake).
function(rt519_external_fuzzer name)
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(ext ${src}/external)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp
    ${ext}/ExternalTable.cpp ${ext}/BiffRecords.cpp ${ext}/DbfTable.cpp ${ext}/ParadoxTable.cpp
    ${ext}/SqliteTable.cpp ${ext}/XlsTable.cpp ${ext}/MdbTable.cpp)
  target_include_directories(${name} PRIVATE ${ext} ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE Qt6::Core PkgConfig::RT519_FORMATS sqlite3)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
