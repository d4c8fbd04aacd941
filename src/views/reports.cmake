# Reports: datasets, template scanning and rendering (core); the report window, its
# preview and printing, and the template editor (ui).
set(here ${CMAKE_CURRENT_LIST_DIR})
find_path(KAINJOW_MUSTACHE_INCLUDE kainjow/mustache.hpp REQUIRED)
target_include_directories(rt519core PRIVATE ${KAINJOW_MUSTACHE_INCLUDE})
target_sources(rt519core PRIVATE
  ${here}/ReportDatasets.h ${here}/ReportDatasets.cpp
  ${here}/ReportData.h ${here}/ReportData.cpp
  ${here}/ReportTemplate.h ${here}/ReportTemplate.cpp
  ${here}/ReportTemplates.h ${here}/ReportTemplates.cpp
  ${here}/ReportSections.h ${here}/ReportSections.cpp
  ${here}/ReportTree.h ${here}/ReportTree.cpp
)
target_sources(rt519ui PRIVATE
  ${here}/ReportDocument.h ${here}/ReportDocument.cpp
  ${here}/ReportPreview.h ${here}/ReportPreview.cpp
  ${here}/UInitReport.h ${here}/UInitReport.cpp
  ${here}/ReportEditor.h ${here}/ReportEditor.cpp
)
# The archive profile reports double as the built-in report shown when no template is chosen.
qt_add_resources(rt519core "builtin_reports" PREFIX "/builtin" BASE "${PROJECT_SOURCE_DIR}/data" FILES
  "${PROJECT_SOURCE_DIR}/data/Report_Rus/Профиль нагрузки (архив).html"
  "${PROJECT_SOURCE_DIR}/data/Report_Eng/Load profile (archive).html")
