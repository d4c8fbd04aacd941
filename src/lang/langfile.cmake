# The language file: profile-file reader and writer, sections, report aliases (core);
# the language dialog, the about window and the help window (ui).
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(rt519core PRIVATE
  ${here}/ProfileFile.h ${here}/ProfileFile.cpp
  ${here}/LangFile.h ${here}/LangFile.cpp
  ${here}/ReportAliases.h ${here}/ReportAliases.cpp
  ${here}/QtTexts.h ${here}/QtTexts.cpp
)
target_sources(rt519ui PRIVATE
  ${here}/PlainText.h ${here}/PlainText.cpp
  ${here}/USelLang.h ${here}/USelLang.cpp
  ${here}/UAbaut.h ${here}/UAbaut.cpp
  ${here}/HelpWindow.h ${here}/HelpWindow.cpp
)
