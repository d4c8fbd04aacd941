/*
 * Finds the report template files for the current language and keeps only those that parse and
 * read the report kind's marker dataset. The chosen name is stored in the application settings
 * between sessions, and both list() and the window's callers read files through read().
 */
#include "views/ReportTemplates.h"

#include "common/AppSettings.h"
#include "views/ReportTemplate.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace ReportTemplates {

QString folder(bool english)
{
    return QDir::current().filePath(english ? QStringLiteral("Report_Eng") : QStringLiteral("Report_Rus"));
}

QStringList list(const QString &folder, ReportKind kind)
{
    const QString marker = ReportDatasets::markerDataset(kind);
    QStringList names;
    const QDir dir(folder);
    // Hidden and system files are listed too, so every *.html file in the folder is a candidate.
    for (const QString &name : dir.entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden | QDir::System)) {
        QString text;
        if (!read(dir.filePath(name), &text))
            continue;
        // Every file is parsed in full here, so a template with a syntax error never reaches the
        // list.
        const ReportTemplate parsed(text);
        if (parsed.isValid() && parsed.uses(marker))
            names << name;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Locale collation rather than code point order, so Cyrillic names sort alphabetically without
    // regard to case.
    std::sort(names.begin(), names.end(), collator);
    return names;
}

int chooseIndex(const QStringList &names, const QString &remembered)
{
    if (remembered.isEmpty() || names.isEmpty())
        return -1;
    const qsizetype last = names.lastIndexOf(remembered);
    return last >= 0 ? int(last) : 0;
}

bool read(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    // An open that succeeds followed by a read that fails still yields false.
    return file.error() == QFileDevice::NoError;
}

QString rememberedName()
{
    return openAppSettings()->value(QStringLiteral("report/reportname")).toString();
}

void rememberName(const QString &name)
{
    openAppSettings()->setValue(QStringLiteral("report/reportname"), name);
}

QString builtInProfileReport(bool english)
{
    QString text;
    read(english ? QStringLiteral(":/builtin/Report_Eng/Load profile (archive).html")
                 : QStringLiteral(":/builtin/Report_Rus/Профиль нагрузки (архив).html"),
         &text);
    return text;
}

}  // namespace ReportTemplates
