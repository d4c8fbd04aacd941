// A new sheet added to an existing BIFF8 workbook, every other part kept: the table is
// written as a one-sheet book by XlsWriter, and its sheet is then carried into the
// workbook stream of the existing file. Records are inserted into the workbook
// globals (two cell formats, the sheet, its reference and its defined name), every
// stream position that moves with them is corrected (sheet offsets, the shared-string
// index, row indexes), the other streams of the file are copied as they are, and the
// result replaces the file in one step once it has been read back. The stream's bytes are
// worked out in XlsAppendRecords; here are the files.
#include "external/BiffCells.h"
#include "external/BiffRecords.h"
#include "external/ExternalTable.h"
#include "external/FileReplacement.h"
#include "external/OleHeaderCheck.h"
#include "external/XlsAppendRecords.h"
#include "external/XlsWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

namespace ext {
namespace {

bool copyStorage(GsfInfile *in, GsfOutfile *out, const QByteArray &workbook, bool root)
{
    const int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        const char *name = gsf_infile_name_by_index(in, i);
        GsfInput *child = gsf_infile_child_by_index(in, i);
        if (!child || !name)
            return false;
        const bool storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        GsfOutput *target = gsf_outfile_new_child(out, name, storage);
        bool ok = target != nullptr;
        if (ok && storage) {
            ok = copyStorage(GSF_INFILE(child), GSF_OUTFILE(target), workbook, false);
        } else if (ok && root && qstrcmp(name, "Workbook") == 0) {
            ok = gsf_output_write(target, size_t(workbook.size()),
                                  reinterpret_cast<const guint8 *>(workbook.constData()));
        } else if (ok) {
            ok = gsf_input_copy(child, target);
        }
        if (target) {
            ok = gsf_output_close(target) && ok;
            g_object_unref(target);
        }
        g_object_unref(child);
        if (!ok)
            return false;
    }
    return true;
}

bool writeBook(const QString &original, const QString &path, const QByteArray &workbook, QString *error)
{
    GError *err = nullptr;
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(original).constData(), &err);
    GsfInfile *in = input ? gsf_infile_msole_new(input, &err) : nullptr;
    if (input)
        g_object_unref(input);
    GsfOutput *output = in ? gsf_output_stdio_new(QFile::encodeName(path).constData(), &err) : nullptr;
    GsfOutfile *out = output ? gsf_outfile_msole_new(output) : nullptr;
    bool ok = in && out;
    if (ok) {
        guint8 clsid[16];
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid))
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid);
        ok = copyStorage(in, out, workbook, true);
    }
    if (out) {
        ok = gsf_output_close(GSF_OUTPUT(out)) && ok;
        g_object_unref(out);
    }
    if (output) {
        ok = (gsf_output_is_closed(output) || gsf_output_close(output)) && ok;
        g_object_unref(output);
    }
    if (in)
        g_object_unref(in);
    if (err) {
        *error = QString::fromUtf8(err->message);
        g_error_free(err);
    } else if (!ok) {
        *error = QStringLiteral("the workbook could not be written");
    }
    return ok;
}

// Rows of a sheet as its cells say (not its DIMENSIONS record).
int sheetRows(QByteArrayView stream, const biff::Globals &globals, int sheet)
{
    const biff::SheetCells cells = biff::readSheetCells(stream, globals, globals.sheets.value(sheet).position);
    return cells.ok ? cells.rows : -1;
}

class XlsAppendWriter final : public TableWriter {
public:
    XlsAppendWriter(QString path, QString table, const QList<ExtColumn> &columns)
        : path_(std::move(path)), table_(std::move(table)), columns_(int(columns.size()))
    {
        single_ = createXls(scratch_.filePath(QStringLiteral("sheet.xls")), table_, columns, &error_);
    }

    bool ready() const { return single_ != nullptr; }
    bool write(const ExtRow &row) override
    {
        ++rows_;
        return single_->write(row) || fail(single_->error());
    }

    bool finish() override
    {
        if (!single_->finish())
            return fail(single_->error());
        QByteArray book, fresh;
        QString why;
        // The existing file is checked as any workbook read is, before libgsf sees it.
        if (!oleHeaderSound(path_, &why) || !biff::readWorkbookStream(path_, &book, &why)
            || !biff::readWorkbookStream(scratch_.filePath(QStringLiteral("sheet.xls")), &fresh, &why))
            return fail(why);
        const biff::Globals g = biff::readGlobals(book), ng = biff::readGlobals(fresh);
        if (!g.ok || g.version != 8 || !ng.ok || ng.sheets.size() != 1)
            return fail(QStringLiteral("%1 is not a BIFF8 workbook").arg(path_));
        for (const biff::Sheet &s : g.sheets)
            if (s.name.compare(table_, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("a sheet %1 exists").arg(table_));
        for (const biff::Name &n : g.names)
            if (n.name.compare(table_, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("a name %1 exists").arg(table_));
        QStringList strings;
        if (!biff::readSharedStrings(fresh, ng, &strings))
            return fail(QStringLiteral("unexpected texts in the new sheet"));
        QByteArray merged;
        if (!xlsappend::appendSheet(book, g, {table_, fresh, ng, strings, int(rows_), columns_}, &merged, &why))
            return fail(why);
        FileReplacement replacement(path_);
        if (!replacement.isReady())
            return fail(replacement.errorString());
        if (!writeBook(path_, replacement.temporaryPath(), merged, &why))
            return fail(why);
        // Read back: every old sheet and name, the new ones, and all the rows.
        QByteArray check;
        biff::Globals after;
        if (!biff::readWorkbookStream(replacement.temporaryPath(), &check, &why)
            || !(after = biff::readGlobals(check)).ok || after.sheets.size() != g.sheets.size() + 1
            || after.names.size() != g.names.size() + 1 || sheetRows(check, after, int(g.sheets.size())) != rows_ + 1)
            return fail(QStringLiteral("the workbook did not read back as written"));
        return replacement.commit() || fail(replacement.errorString());
    }

private:
    QTemporaryDir scratch_;
    QString path_;
    QString table_;
    int columns_;
    qint64 rows_ = 0;
    std::unique_ptr<TableWriter> single_;
};

}  // namespace

std::unique_ptr<TableWriter> appendXls(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                       QString *error)
{
    auto writer = std::make_unique<XlsAppendWriter>(path, table, columns);
    if (!writer->ready()) {
        *error = writer->error();
        return nullptr;
    }
    return writer;
}

}  // namespace ext
