# Formats (core), the main window, its grids and icons (ui).
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE ${here}/DisplayFormat.h ${here}/DisplayFormat.cpp)
target_sources(rt519ui PRIVATE
  ${here}/DBGrid.h ${here}/DBGrid.cpp
  ${here}/GridDelegate.h ${here}/GridDelegate.cpp
  ${here}/GridModels.h ${here}/GridModels.cpp
  ${here}/Icons.h ${here}/Icons.cpp
  ${here}/UMain.h ${here}/UMain.cpp ${here}/UMainExchange.cpp
  ${here}/UMainTransfers.cpp ${here}/UMainQuery.cpp ${here}/UMainViews.cpp
  ${here}/UMainPrinting.cpp ${here}/UMainExternal.cpp ${here}/UMainReports.cpp
  ${here}/UMainLanguage.cpp
  ${here}/Program.h ${here}/Program.cpp
)
