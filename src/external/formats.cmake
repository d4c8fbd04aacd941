# External tables: one reader/writer unit per format behind ExternalTable.h, and the
# export and import that move rows between them and the external-data grid.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RT519_FORMATS REQUIRED IMPORTED_TARGET GLOBAL pxlib shapelib libgsf-1)
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE
  ${here}/ExternalTable.h ${here}/ExternalTable.cpp ${here}/ExternalWriters.cpp ${here}/FormatUnits.h
  ${here}/BiffRecords.h ${here}/BiffRecords.cpp ${here}/BiffCells.h ${here}/BiffCells.cpp
  ${here}/DbfTable.cpp ${here}/ParadoxTable.cpp ${here}/SqliteTable.cpp
  ${here}/XlsTable.cpp ${here}/XlsExport.cpp ${here}/XlsAppend.cpp
  ${here}/MdbTable.h ${here}/MdbTable.cpp ${here}/MdbStream.h ${here}/MdbStream.cpp
  ${here}/ExternalTransfer.h ${here}/ExternalTransfer.cpp
)
target_link_libraries(rt519core PUBLIC PkgConfig::RT519_FORMATS)

# The table picker and the export/import flows with their dialogs.
target_sources(rt519ui PRIVATE
  ${here}/UOpenTable.h ${here}/UOpenTable.cpp
  ${here}/xtabExport.h ${here}/xtabExport.cpp
)
