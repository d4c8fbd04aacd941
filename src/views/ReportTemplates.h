#pragma once
// The report template files: one folder per interface language under the working
// directory, "*.html" files whose sections name the report datasets.
#include "views/ReportDatasets.h"

#include <QString>
#include <QStringList>

namespace ReportTemplates {

// "<working directory>/Report_Rus" or ".../Report_Eng".
QString folder(bool english);

// Names of the folder's templates that read the kind's dataset (see markerDataset),
// sorted by name; files that cannot be read or parsed are left out.
QStringList list(const QString &folder, ReportKind kind);

// The item to select: -1 when nothing was remembered or the list is empty, the last
// item equal to `remembered`, else 0.
int chooseIndex(const QStringList &names, const QString &remembered);

// The file's text (UTF-8); false when it cannot be read.
bool read(const QString &path, QString *text);

// The built-in archive profile report, shown by the editor when no template is chosen.
QString builtInProfileReport(bool english);

// Remembered template name (settings "report/reportname").
QString rememberedName();
void rememberName(const QString &name);

}  // namespace ReportTemplates
