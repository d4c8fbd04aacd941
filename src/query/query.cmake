# The archive query builder: statements, the meter tree and the buffer selection
# (core), and its window (ui).
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE
  ${here}/QueryBuilder.h ${here}/QueryBuilder.cpp
  ${here}/MeterTree.h ${here}/MeterTree.cpp
  ${here}/BufferSelection.h ${here}/BufferSelection.cpp
  ${here}/QueryColumns.h ${here}/QueryColumns.cpp
)
target_sources(rt519ui PRIVATE ${here}/USQLshape.h ${here}/USQLshape.cpp)
