# rt519mdb: libmdb and what reads Access files through it. Only rt519-mdbread and its fuzz
# target link it; the program itself never loads libmdb (see MdbStream.h).
pkg_check_modules(RT519_LIBMDB REQUIRED IMPORTED_TARGET GLOBAL libmdb)
add_library(rt519mdb STATIC ${CMAKE_CURRENT_LIST_DIR}/MdbLibrary.h ${CMAKE_CURRENT_LIST_DIR}/MdbLibrary.cpp)
target_link_libraries(rt519mdb PUBLIC rt519core PRIVATE PkgConfig::RT519_LIBMDB)
