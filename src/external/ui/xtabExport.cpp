/*
 * Runs the export of the current result set and the import of a table into it. Each flow asks for
 * a file, takes the format from the filter's index, and keeps that path and index in save_ or
 * open_ for the next dialog. It then checks the file and, for formats that hold several tables,
 * asks for one through the shared TFOpenTable. The rows move inside runWithProgress. The return
 * value is the state the window should set: 2 after an error, 0 after an import, and nothing when
 * the user cancels or the export finished.
 */
#include "external/ui/xtabExport.h"

#include "common/Prompts.h"
#include "external/ui/UOpenTable.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/TDM.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// Switchable messages of the export and import.

QString tableNotSaved()
{
    return ruEn(QStringLiteral("Таблица не может быть сохранена !!!"),
                QStringLiteral("The table can not be saved !!!"));
}

QString tableNotOpened()
{
    return ruEn(QStringLiteral("Таблица не может быть открыта !!!"), QStringLiteral("The table can not be opened !!!"));
}

// Texts added to this window since: English from its section of the language file when
// the file has them there, else the built-in English.
QString text(const char *key, const QString &russian, const QString &english)
{
    // The Russian text is returned as given. English is looked up in section FxtabExport of the
    // language file on each call, and a missing or empty value falls back to the built-in English.
    if (!Messages::isEnglish())
        return russian;
    const std::optional<QString> found =
        ProfileFile::load(languageFilePath()).read(u"FxtabExport", QString::fromLatin1(key));
    return found && !found->isEmpty() ? *found : english;
}

// Before an existing file is written to: what will happen to it, as a question.
QString existingFileQuestion(ExtFormat format, const QString &path)
{
    // Formats that do not add to a file get the replace question. Excel gets "add a sheet", and
    // any other format that adds gets "add a table". The two sentences are joined with a line
    // break.
    const QString exists = text("FileExists", QStringLiteral("Файл \"%1\" уже существует."),
                                QStringLiteral("The file \"%1\" already exists."))
                               .arg(QDir::toNativeSeparators(path));
    QString question;
    if (!ext::formatOf(format).addsToFile)
        question = text("ReplaceIt", QStringLiteral("Заменить его?"), QStringLiteral("Replace it?"));
    else if (format == ExtFormat::Excel)
        question =
            text("AddSheet", QStringLiteral("Добавить в него новый лист?"), QStringLiteral("Add a new sheet to it?"));
    else
        question = text("AddTable", QStringLiteral("Добавить в него новую таблицу?"),
                        QStringLiteral("Add a new table to it?"));
    return exists + QLatin1Char('\n') + question;
}

// One line for each column an import could not show.
QString notesText(const QList<ExtNote> &notes)
{
    // Missing and damaged files name both the column and the file; an unsupported column names
    // only the column.
    QStringList lines;
    for (const ExtNote &n : notes) {
        switch (n.why) {
            case ExtNote::Why::MissingFile:
                lines << text("MemoMissing", QStringLiteral("Столбец \"%1\" не прочитан: нет файла \"%2\"."),
                              QStringLiteral("Column \"%1\" was not read: the file \"%2\" is missing."))
                             .arg(n.column, n.file);
                break;
            case ExtNote::Why::DamagedFile:
                lines << text("MemoDamaged", QStringLiteral("Столбец \"%1\" не прочитан: файл \"%2\" повреждён."),
                              QStringLiteral("Column \"%1\" was not read: the file \"%2\" is damaged."))
                             .arg(n.column, n.file);
                break;
            case ExtNote::Why::Unsupported:
                lines << text("MemoUnsupported",
                              QStringLiteral("Столбец \"%1\" не прочитан: такие данные не поддерживаются."),
                              QStringLiteral("Column \"%1\" was not read: such data is not supported."))
                             .arg(n.column);
                break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The picker's list caption comes from the format's own Russian or English pattern, with %1 set to
// the file name without its folder: "C:/data/a.xls" gives "a.xls".
QString listLabel(ExtFormat format, const QString &path)
{
    const ExternalFormat &f = ext::formatOf(format);
    return ruEn(f.pickerRu, f.pickerEn).arg(QFileInfo(path).fileName());
}

QList<ExternalFormatEntry> entries(const QList<ExternalFormat> &formats)
{
    QList<ExternalFormatEntry> out;
    for (const ExternalFormat &f : formats)
        out.append({f.id, f.filter});
    return out;
}

// canonicalFilePath is empty for a file that does not exist, so a missing path matches nothing,
// not even itself.
bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// The object is a child of the window. The picker is made once, parented to the window, and reused
// by both flows.
TFxtabExport::TFxtabExport(TDM &dm, QWidget *window)
    : QObject(window), dm_(dm), window_(window), picker_(new TFOpenTable(window))
{
    setObjectName(QStringLiteral("TFxtabExport"));
}

QList<ExternalFormatEntry> TFxtabExport::exportFormats()
{
    return entries(ext::exportFormats());
}

QList<ExternalFormatEntry> TFxtabExport::importFormats()
{
    return entries(ext::formats());
}

// The range 0..0 shows a busy bar until the work reports a total. The dialog appears only if the
// work lasts over 300 ms. Auto reset and auto close are off, so reaching the maximum neither hides
// the dialog nor clears wasCanceled while work still runs.
TableTransferResult TFxtabExport::runWithProgress(const QString &title,
                                                  const std::function<TableTransferResult(const ExtProgress &)> &work)
{
    // Modal: nothing else may change the grid or the store while rows move.
    QProgressDialog progress(title, ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")), 0, 0, window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The callback scales progress to tenths of a percent: 3 of 7 rows gives 3000/7 = 428. It
    // pumps events so Cancel can be clicked, and returns false after Cancel so the work stops.
    return work([&](qint64 done, qint64 total) {
        if (total > 0) {
            progress.setMaximum(1000);
            progress.setValue(int(done * 1000 / total));
        } else {
            progress.setValue(0);
        }
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
}

QString TFxtabExport::chooseTable(ExtFormat format, const QString &path, bool save)
{
    QStringList tables;
    QString error;
    // When saving to a file that does not exist yet, nothing is listed and the picker starts with
    // an empty list. A failed listing shows an error and returns empty.
    if ((!save || QFileInfo::exists(path)) && !ext::listTables(format, path, &tables, &error)) {
        showMessage(save ? tableNotSaved() : tableNotOpened(), msg(Msg::ErrorCaption), PromptIcon::Error);
        return {};
    }
    if (save) {
        // The name check captures the format by value, so it stays valid after this call returns.
        picker_->setSaveMode(tables, listLabel(format, path), [format](const QString &name) {
            return ext::validTableName(format, name) ? QString()
                                                     : ruEn(QStringLiteral("Недопустимое имя таблицы \"%1\" !"),
                                                            QStringLiteral("Invalid table name \"%1\" !"))
                                                           .arg(name);
        });
    } else {
        // A file with no tables to open returns empty without a message.
        if (tables.isEmpty())
            return {};
        picker_->setOpenMode(tables, listLabel(format, path));
    }
    return picker_->exec() == QDialog::Accepted ? picker_->tableName() : QString();
}

std::optional<int> TFxtabExport::exportTable()
{
    // An inactive or empty result set has nothing to export, and the grid state becomes 2.
    DataView &rows = dm_.ADODataSetSQL;
    if (!rows.isActive() || rows.isEmpty()) {
        showMessage(msg(Msg::NoExportData), msg(Msg::ExportCaption), PromptIcon::Information);
        return 2;
    }
    const QList<ExternalFormatEntry> formats = exportFormats();
    QStringList filters;
    for (const ExternalFormatEntry &f : formats)
        filters.append(f.filter);
    // The dialog does not ask about an existing file: the file written may not be the one
    // chosen (dBASE and Paradox take the base name), and workbooks and SQLite files are
    // added to, not replaced.
    const auto answer = prompts().saveFile(
        {.directory = save_.path, .filters = filters, .filterIndex = save_.filter, .confirmOverwrite = false});
    if (!answer || answer->path.isEmpty())
        return std::nullopt;
    // The filter index is clamped into the list, so an index of -1 from the dialog selects the
    // first format.
    save_ = {answer->path, std::clamp(answer->filterIndex, 0, int(formats.size()) - 1)};
    const ExtFormat format = formats[save_.filter].format;
    // The path can be adjusted for the format. When existingEntry finds a file for it, that file
    // is the one written, and it decides both the question and the append flag below.
    QString path = ext::exportFilePath(format, answer->path);
    const QString existing = ext::existingEntry(path);
    if (!existing.isEmpty())
        path = existing;

    // For formats that do not name tables inside, the table is the file's base name: "a.b.dbf"
    // gives "a.b".
    QString table = QFileInfo(path).completeBaseName();
    // Formats that hold tables refuse to write into the open store's own file, or into an existing
    // file that lacks the format's signature.
    if (ext::namesTablesInside(format)
        && (samePath(path, dm_.connection().path()) || (QFileInfo::exists(path) && !ext::hasSignature(format, path)))) {
        showMessage(tableNotSaved(), msg(Msg::ErrorCaption), PromptIcon::Error);
        return std::nullopt;
    }
    if (!existing.isEmpty()
        && !askYesNo(existingFileQuestion(format, path), msg(Msg::ExportCaption), PromptIcon::Warning))
        return std::nullopt;
    // The picker is asked only after the user agreed to use an existing file.
    if (ext::namesTablesInside(format)) {
        table = chooseTable(format, path, true);
        if (table.isEmpty())
            return std::nullopt;
    }
    const TableTransferResult result = runWithProgress(
        ruEn(QStringLiteral("Сохранение таблицы ..."), QStringLiteral("Saving the table ...")),
        [&](const ExtProgress &progress) {
            // The last field tells the export whether the file already existed.
            return ext::exportView(dm_.connection(), rows, {format, path, table, !existing.isEmpty()}, progress);
        });
    // A finished or cancelled export both leave the window's state unchanged; only a failure sets
    // 2.
    if (result.outcome != TableTransferOutcome::Failed)
        return std::nullopt;
    showMessage(msg(Msg::CannotSaveDataSet), msg(Msg::ErrorCaption), PromptIcon::Information);
    return 2;
}

std::optional<int> TFxtabExport::importTable()
{
    const QList<ExternalFormatEntry> formats = importFormats();
    QStringList filters;
    for (const ExternalFormatEntry &f : formats)
        filters.append(f.filter);
    const auto answer = prompts().openFile({.directory = open_.path, .filters = filters, .filterIndex = open_.filter});
    if (!answer || answer->path.isEmpty())
        return std::nullopt;
    open_ = {answer->path, std::clamp(answer->filterIndex, 0, int(formats.size()) - 1)};
    const ExtFormat format = formats[open_.filter].format;
    const QString path = answer->path;

    // Closing ADODataSetSQL keeps a partly read set off the grid. The counts line is added only
    // when result.expected is not negative.
    auto refuse = [&](const TableTransferResult &result) -> std::optional<int> {
        dm_.ADODataSetSQL.close();
        QString text = msg(Msg::CannotOpenDataSet);
        if (result.expected >= 0)
            text += QLatin1Char('\n')
                    + ruEn(QStringLiteral("Прочитано записей: %1 из %2."), QStringLiteral("Records read: %1 of %2."))
                          .arg(result.rows)
                          .arg(result.expected);
        showMessage(text, msg(Msg::ErrorCaption), PromptIcon::Information);
        return 2;
    };
    // Exactly the file chosen, and only if it is what the filter says.
    if (!ext::hasSignature(format, path))
        return refuse({});
    QString table;
    if (ext::namesTablesInside(format)) {
        table = chooseTable(format, path, false);
        if (table.isEmpty())
            return std::nullopt;
    }
    const TableTransferResult result =
        runWithProgress(ruEn(QStringLiteral("Открытие таблицы ..."), QStringLiteral("Opening the table ...")),
                        [&](const ExtProgress &progress) {
                            return ext::importTable(dm_.connection(), dm_.ADODataSetSQL, format, path, table, progress);
                        });
    // A cancelled import returns without a message and without closing the data set.
    if (result.outcome == TableTransferOutcome::Cancelled)
        return std::nullopt;
    if (result.outcome == TableTransferOutcome::Failed)
        return refuse(result);
    // Columns that could not be read are reported, but the import still counts as opened and
    // returns 0.
    if (!result.notes.isEmpty())
        showMessage(notesText(result.notes),
                    ruEn(QStringLiteral("Открытие таблицы"), QStringLiteral("Opening a table")),
                    PromptIcon::Information);
    return 0;
}
