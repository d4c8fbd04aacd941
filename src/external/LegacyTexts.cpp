/*
 * Builds the user-facing messages about converting and merging archives of the previous version.
 * Each message holds a built-in Russian text. When English is chosen, it is instead looked up by
 * key in the FLegacy section, with the English text passed along. Most builders then fill %1-style
 * placeholders with QString::arg, turning paths into native separators first. The summary and
 * failure builders read a LegacyConversion result (tables, rejects, extra tables and columns, kept
 * path, outcome), and the merge summary reads LegacyMergeCounts. Optional lines are added only
 * when the matching list is non-empty or the count is above zero.
 */
#include "external/LegacyTexts.h"

#include "external/LegacyArchive.h"
#include "external/LegacyMerge.h"
#include "lang/LangFile.h"

#include <QDir>

namespace {

// Shows a path with the platform's separators, so on Windows C:/data/a.mdb reads as C:\data\a.mdb;
// every path put into these messages goes through here.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

// Russian is the default: the language section is consulted only when English is chosen. `key`
// names the entry inside FLegacy, and the English text is handed to the lookup together with it.
QString legacyText(const char *key, const QString &russian, const QString &english)
{
    if (!englishChosen())
        return russian;
    LangSection section(QStringLiteral("FLegacy"));
    // The file keeps a text on one line; "\n" in it stands for a line break.
    return section.text(QLatin1String(key), english).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// A fixed caption, returned the same in either language and never passed through legacyText.
QString legacyCaption()
{
    return QStringLiteral("Kelvatron RT519");
}

// Both placeholders are filled in one arg call, so a %2-like sequence inside the first path is not
// taken for the second placeholder, as it could be with two chained arg calls.
QString legacyConvertQuestion(const QString &path, const QString &kept)
{
    return legacyText("Question",
                      QStringLiteral("Найден архив прежней версии программы в формате Microsoft Access:\n%1\n\n"
                                     "Преобразовать его в архив этой версии?\n"
                                     "Исходный файл будет сохранен без изменений как\n%2"),
                      QStringLiteral("An archive of the previous version of the program in the Microsoft Access "
                                     "format was found:\n%1\n\nConvert it into an archive of this version?\n"
                                     "The original file will be kept unchanged as\n%2"))
        .arg(native(path), native(kept));
}

// Meant for a file in the newer .accdb format, which the message calls not an archive of the
// previous version.
QString legacyAceRefusal(const QString &path)
{
    return legacyText("NotLegacy",
                      QStringLiteral("Файл %1 имеет формат Microsoft Access 2007 или более поздней версии (.accdb).\n"
                                     "Это не архив прежней версии программы; программа не может с ним работать."),
                      QStringLiteral("The file %1 is in the format of Microsoft Access 2007 or later (.accdb).\n"
                                     "It is not an archive of the previous version of the program; the program "
                                     "cannot work with it."))
        .arg(native(path));
}

QString legacyUnknownFileText(const QString &path)
{
    return legacyText("Unknown",
                      QStringLiteral("Файл %1 не является архивом этой программы или ее прежней версии.\n"
                                     "Программа не может с ним работать; файл не изменен."),
                      QStringLiteral("The file %1 is not an archive of this program or of its previous version.\n"
                                     "The program cannot work with it; the file was not changed."))
        .arg(native(path));
}

// Also returned by legacyFailureText for the Cancelled outcome, so both places show the same
// words.
QString legacyCancelledText(const QString &path)
{
    return legacyText("Cancelled", QStringLiteral("Преобразование архива прервано. Файл %1 не изменен."),
                      QStringLiteral("The conversion of the archive was stopped. The file %1 was not changed."))
        .arg(native(path));
}

// Ends with CR LF rather than the bare newlines used inside the messages, since it is the first
// line of the list of rows left out.
QString legacyRejectsHeader()
{
    return legacyText("RejectsHeader", QStringLiteral("Записи архива прежней версии, не перенесенные в новый архив:"),
                      QStringLiteral("Rows of the archive of the previous version not taken into the new archive:"))
           + QStringLiteral("\r\n");
}

// Gives a short reason for one row left out. Only NoParent and TextTooLong put `detail` into the
// text (after PSecIndex= or after the column wording); DuplicateKey and NoKey ignore it.
QString legacyRejectReason(const LegacyReject &reject)
{
    switch (reject.why) {
        case LegacyReject::Why::NoParent:
            return legacyText("NoParent", QStringLiteral("нет родительской записи (PSecIndex=%1)"),
                              QStringLiteral("no parent row (PSecIndex=%1)"))
                .arg(reject.detail);
        case LegacyReject::Why::TextTooLong:
            return legacyText("TooLong", QStringLiteral("текст длиннее поля %1"),
                              QStringLiteral("a text longer than its column %1"))
                .arg(reject.detail);
        case LegacyReject::Why::DuplicateKey:
            return legacyText("Duplicate", QStringLiteral("повторяющийся ключ"), QStringLiteral("a repeated key"));
        case LegacyReject::Why::NoKey:
            return legacyText("NoKey", QStringLiteral("нет ключа"), QStringLiteral("no key"));
    }
    // Reached only for a `why` value outside the four cases above, and then gives an empty reason.
    return {};
}

// The first line gives the table count and rowsStored(), then one indented line per table with its
// row count. For example, two tables with 10 and 5 rows add the lines "    name: 10" and "
// name: 5". After these come optional lines for rejects, extra tables, extra columns and the kept
// original.
QString legacyConversionSummary(const LegacyConversion &run)
{
    QString text = legacyText("Done", QStringLiteral("Архив преобразован: таблиц %1, записей %2."),
                              QStringLiteral("The archive was converted: %1 tables, %2 rows."))
                       .arg(run.tables.size())
                       .arg(run.rowsStored());
    for (const LegacyTableCount &t : run.tables)
        text += QStringLiteral("\n    %1: %2").arg(t.table).arg(t.rows);
    if (!run.rejects.isEmpty()) {
        // Sorts rejects into three counts: NoParent, TextTooLong, and all others (DuplicateKey,
        // NoKey). The conditional picks which counter to increment, so rejects NoParent, NoKey,
        // NoParent give 2, 0, 1, and the three always add up to run.rejects.size().
        int noParent = 0, tooLong = 0, other = 0;
        for (const LegacyReject &r : run.rejects)
            (r.why == LegacyReject::Why::NoParent      ? noParent
             : r.why == LegacyReject::Why::TextTooLong ? tooLong
                                                       : other)++;
        // Five placeholders are filled by chained arg calls. Each call replaces the
        // lowest-numbered placeholder still present, so the order of the calls must match %1 to
        // %5.
        text += QLatin1Char('\n')
                + legacyText("Rejected",
                             QStringLiteral("Не перенесено записей: %1 (без родительской записи: %2, с текстом длиннее "
                                            "поля: %3, других: %4). Их список: %5"),
                             QStringLiteral("Rows not taken: %1 (without a parent row: %2, with a text longer than its "
                                            "column: %3, other: %4). Their list: %5"))
                      .arg(run.rejects.size())
                      .arg(noParent)
                      .arg(tooLong)
                      .arg(other)
                      .arg(native(run.rejectsPath));
    }
    if (!run.extraTables.isEmpty())
        text += QLatin1Char('\n')
                + legacyText("ExtraTables", QStringLiteral("Не перенесены таблицы, добавленные в файл: %1"),
                             QStringLiteral("Tables added to the file, not taken: %1"))
                      .arg(run.extraTables.join(QStringLiteral(", ")));
    if (!run.extraColumns.isEmpty())
        text += QLatin1Char('\n')
                + legacyText("ExtraColumns", QStringLiteral("Не перенесены поля, добавленные в таблицы: %1"),
                             QStringLiteral("Columns added to the tables, not taken: %1"))
                      .arg(run.extraColumns.join(QStringLiteral(", ")));
    if (!run.keptPath.isEmpty())
        text += QLatin1Char('\n')
                + legacyText("Kept", QStringLiteral("Исходный файл сохранен как %1"),
                             QStringLiteral("The original file is kept as %1"))
                      .arg(native(run.keptPath));
    return text;
}

// Done gives an empty text. Cancelled reuses legacyCancelledText, Missing lists run.missing after
// the path, and Damaged and Failed put run.error after the path.
QString legacyFailureText(const LegacyConversion &run, const QString &path)
{
    switch (run.outcome) {
        case LegacyConversion::Done: return {};
        case LegacyConversion::Cancelled: return legacyCancelledText(path);
        case LegacyConversion::Missing:
            return legacyText("Missing",
                              QStringLiteral("В файле %1 нет таблиц или полей архива прежней версии:\n%2\n"
                                             "Файл не изменен."),
                              QStringLiteral("The file %1 lacks tables or columns of an archive of the previous "
                                             "version:\n%2\nThe file was not changed."))
                .arg(native(path), run.missing.join(QStringLiteral(", ")));
        case LegacyConversion::Damaged:
            return legacyText("Damaged", QStringLiteral("Файл %1 не может быть прочитан: %2\nФайл не изменен."),
                              QStringLiteral("The file %1 cannot be read: %2\nThe file was not changed."))
                .arg(native(path), run.error);
        // Failed breaks out to the shared text below, which also serves any outcome value not
        // named in the switch.
        case LegacyConversion::Failed: break;
    }
    return legacyText("Failed", QStringLiteral("Архив %1 не преобразован: %2\nФайл не изменен."),
                      QStringLiteral("The archive %1 was not converted: %2\nThe file was not changed."))
        .arg(native(path), run.error);
}

// The heading differs between a stopped merge (counts so far) and a completed one. It is followed
// by a line of new items and a line of items already present, then lines for meters without a type
// and for rejected rows, each only when its count is above zero.
QString legacyMergeSummary(const QString &path, const LegacyMergeCounts &c, bool cancelled)
{
    QString text =
        cancelled ? legacyText("MergeStopped", QStringLiteral("Добавление архива %1 прервано. До этого добавлено:"),
                               QStringLiteral("Adding the archive %1 was stopped. Added before that:"))
                  : legacyText("Merged", QStringLiteral("Из архива %1 добавлено:"),
                               QStringLiteral("Added from the archive %1:"));
    // Filled separately because both headings use %1 for the path alone.
    text = text.arg(native(path));
    text += QLatin1Char('\n')
            + legacyText("MergeNew",
                         QStringLiteral("типов счетчиков: %1, счетчиков: %2, результатов: %3, дней профиля: %4, "
                                        "срезов профиля: %5."),
                         QStringLiteral("meter types: %1, meters: %2, results: %3, profile days: %4, profile "
                                        "slices: %5."))
                  .arg(c.newTypes)
                  .arg(c.newMeters)
                  .arg(c.newResults)
                  .arg(c.newDays)
                  .arg(c.newSlices);
    text += QLatin1Char('\n')
            + legacyText("MergeKnown",
                         QStringLiteral("Уже были в архиве: счетчиков: %1, результатов: %2, дней профиля: %3, "
                                        "срезов профиля: %4."),
                         QStringLiteral("Already in the archive: meters: %1, results: %2, profile days: %3, profile "
                                        "slices: %4."))
                  .arg(c.knownMeters)
                  .arg(c.knownResults)
                  .arg(c.knownDays)
                  .arg(c.knownSlices);
    if (c.skippedMeters > 0)
        text += QLatin1Char('\n')
                + legacyText("MergeNoType", QStringLiteral("Не добавлено счетчиков без типа: %1."),
                             QStringLiteral("Meters without a type, not added: %1."))
                      .arg(c.skippedMeters);
    if (c.rejected > 0)
        text += QLatin1Char('\n')
                + legacyText("MergeRejected",
                             QStringLiteral("Не добавлено записей, которые архив не может принять (без родительской "
                                            "записи, с текстом длиннее поля): %1."),
                             QStringLiteral("Rows the archive cannot hold, not added (without a parent row, with a "
                                            "text longer than its column): %1."))
                      .arg(c.rejected);
    return text;
}
