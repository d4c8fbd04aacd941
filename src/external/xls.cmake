# The .xls writer (BIFF8 records in libgsf's OLE2 container) and the safe replacement of
# a file by its new version, which every file writer uses.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RT519_GSF REQUIRED IMPORTED_TARGET GLOBAL libgsf-1)
target_sources(rt519core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XlsWriter.h ${CMAKE_CURRENT_LIST_DIR}/XlsWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileReplacement.h ${CMAKE_CURRENT_LIST_DIR}/FileReplacement.cpp
)
target_link_libraries(rt519core PRIVATE PkgConfig::RT519_GSF)
