# The meter-type and meter dialogs and what their fields share.
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519ui PRIVATE
  ${here}/DialogFields.h ${here}/DialogFields.cpp
  ${here}/UNewTip.h ${here}/UNewTip.cpp
  ${here}/UNewIdent.h ${here}/UNewIdent.cpp
)
