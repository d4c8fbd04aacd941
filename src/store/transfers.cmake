# Transfers between the exchange buffer and the archive, and deleting rows by key.
target_sources(rt519core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RowDeletion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowDeletion.h
  ${CMAKE_CURRENT_LIST_DIR}/Transfers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transfers.h
)
# The copy's progress window.
target_sources(rt519ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UCopy.h
)
