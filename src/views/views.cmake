# Load-profile chart and vector diagram: the geometry and series arithmetic (core),
# the windows and the picture they draw (ui).
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE
  ${here}/PhasorDiagram.h ${here}/PhasorDiagram.cpp
)
target_sources(rt519ui PRIVATE
  ${here}/DiagramPicture.h ${here}/DiagramPicture.cpp
)
