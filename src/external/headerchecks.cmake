# Checks of outside files' headers against the files themselves, run before a library reads them.
target_sources(rt519core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ParadoxHeaderCheck.h ${CMAKE_CURRENT_LIST_DIR}/ParadoxHeaderCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OleHeaderCheck.h ${CMAKE_CURRENT_LIST_DIR}/OleHeaderCheck.cpp
)
