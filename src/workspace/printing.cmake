# Grid printing, the print preview and save-as: the file writers are core, the rest ui.
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE
  ${here}/SavePath.h ${here}/SavePath.cpp
  ${here}/TableFiles.h ${here}/TableFiles.cpp
)
target_sources(rt519ui PRIVATE
  ${here}/PrintPreview.h ${here}/PrintPreview.cpp
  ${here}/GridPrinter.h ${here}/GridPrinter.cpp
  ${here}/GridRowSource.h ${here}/GridRowSource.cpp
)
