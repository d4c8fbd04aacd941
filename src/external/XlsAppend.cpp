// A new sheet added to an existing BIFF8 workbook, every other part kept: the table is
// written as a one-sheet book by XlsWriter, and its sheet is then carried into the
// workbook stream of the existing file. Records are inserted into the workbook
// globals (two cell formats, the sheet, its reference and its defined name), every
// stream position that moves with them is corrected (sheet offsets, the shared-string
// index, row indexes), the other streams of the file are copied as they are, and the
// result replaces the file in one step once it has been read back.
#include "external/BiffCells.h"
#include "external/BiffRecords.h"
#include "external/ExternalTable.h"
#include "external/FileReplacement.h"
#include "external/XlsWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <map>

namespace ext {
namespace {

enum : quint16 {
    kXf = 0x00E0,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kWindow2 = 0x023E,
    kIndex = 0x020B
};

quint16 u16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}

QByteArray record(quint16 type, QByteArrayView data)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    r.append(data.data(), data.size());
    return r;
}

// The new sheet's records, its texts inline and its cell formats those given.
bool carrySheet(QByteArrayView stream, const biff::Sheet &sheet, const QStringList &strings, quint16 generalXf,
                quint16 dateXf, QByteArray *out)
{
    biff::Walk walk(stream, sheet.position);
    biff::Record r;
    auto mapXf = [&](QByteArray &data) {
        const quint16 xf = u16(data, 4);
        qToLittleEndian<quint16>(xf == 16 ? dateXf : generalXf, data.data() + 4);
    };
    while (walk.next(r)) {
        QByteArray data(r.data.data(), r.data.size());
        quint16 type = r.type;
        if ((type == kNumber || type == kLabel) && data.size() >= 6) {
            mapXf(data);
        } else if (type == kLabelSst && data.size() >= 10) {
            const quint32 index = qFromLittleEndian<quint32>(data.constData() + 6);
            if (index >= quint32(strings.size()))
                return false;
            const QString &text = strings[int(index)];
            QByteArray label = data.left(6);
            label.append(char(text.size() & 0xFF)).append(char(text.size() >> 8)).append(char(1));
            for (QChar c : text)
                label.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            data = label;
            type = kLabel;
            mapXf(data);
        } else if (type == kWindow2 && data.size() >= 2) {
            qToLittleEndian<quint16>(u16(data, 0) & ~0x0600, data.data());  // not selected: the book keeps its own
        }
        out->append(record(type, data));
        if (type == biff::kEof)
            return true;
    }
    return false;
}

struct Insertion {
    qsizetype before;  // offset of the record it goes in front of
    QByteArray bytes;
};

class Appender {
public:
    Appender(QByteArrayView book, const biff::Globals &g) : book_(book), g_(g) {}

    // The workbook stream with `sheet` added as the last sheet and `name` over its cells.
    bool build(const QString &name, QByteArrayView newBook, const biff::Globals &ng, const QStringList &strings,
               int rows, int columns, QByteArray *out, QString *error)
    {
        // Where the new records go, from one walk over the globals.
        qsizetype lastXfEnd = -1, lastSheetEnd = -1, externSheet = -1, lastNameEnd = -1, firstAfterSheets = -1;
        int xfCount = 0, supBooks = 0, internalSupBook = -1;
        qsizetype internalSupBookAt = -1;
        quint16 previousType = 0;
        biff::Walk walk(book_.first(g_.end));
        biff::Record r;
        while (walk.next(r)) {
            const qsizetype end = r.offset + 4 + r.data.size();
            if (r.type == kXf) {
                ++xfCount;
                lastXfEnd = end;
            } else if (r.type == biff::kBoundSheet) {
                lastSheetEnd = end;
            } else if (r.type == biff::kSupBook) {
                if (r.data.size() == 4 && u16(r.data, 2) == 0x0401) {
                    internalSupBook = supBooks;
                    internalSupBookAt = r.offset;
                }
                ++supBooks;
            } else if (r.type == biff::kExternSheet) {
                externSheet = r.offset;
            } else if (r.type == biff::kName) {
                lastNameEnd = end;
            } else if (r.type == biff::kContinue && previousType == biff::kExternSheet) {
                return fail(error, QStringLiteral("the sheet references continue over records"));
            }
            if (lastSheetEnd >= 0 && firstAfterSheets < 0 && r.offset >= lastSheetEnd
                && (r.type == biff::kName || r.type == biff::kSst || r.type == biff::kEof || r.type == 0x00EB
                    || r.type == biff::kExtSst))
                firstAfterSheets = r.offset;
            previousType = r.type;
        }
        if (lastXfEnd < 0 || lastSheetEnd < 0 || firstAfterSheets < 0 || (externSheet >= 0) != (internalSupBook >= 0))
            return fail(error, QStringLiteral("the workbook globals are not as expected"));

        // Cell formats: copies of the new book's general and date-time formats.
        QByteArray formats;
        {
            biff::Walk nw(newBook.first(ng.end));
            int index = 0;
            while (nw.next(r)) {
                if (r.type != kXf)
                    continue;
                if (index == 15 || index == 16)  // XlsWriter's general and date-time cell formats
                    formats += record(kXf, r.data);
                ++index;
            }
        }
        if (formats.size() != 2 * (4 + 20))
            return fail(error, QStringLiteral("unexpected formats in the new sheet"));
        const quint16 generalXf = quint16(xfCount), dateXf = quint16(xfCount + 1);

        QByteArray sheetBytes;
        if (!carrySheet(newBook, ng.sheets.first(), strings, generalXf, dateXf, &sheetBytes))
            return fail(error, QStringLiteral("the new sheet could not be carried over"));

        const int sheetIndex = int(g_.sheets.size());
        QList<Insertion> inserts;
        inserts.append({lastXfEnd, formats});
        QByteArray boundSheet;
        {
            QByteArray d(6, '\0');  // position filled in below; a visible worksheet
            d.append(char(name.size())).append(char(1));
            for (QChar c : name)
                d.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            boundSheet = record(biff::kBoundSheet, d);
        }
        inserts.append({lastSheetEnd, boundSheet});
        int xti = 0;
        QMap<qsizetype, QByteArray> replaced;  // records rewritten in place, by offset
        if (externSheet >= 0) {
            biff::Walk w(book_, externSheet);
            w.next(r);
            QByteArray d(r.data.data(), r.data.size());
            xti = u16(d, 0);
            qToLittleEndian<quint16>(quint16(xti + 1), d.data());
            d.append(char(internalSupBook & 0xFF)).append(char(internalSupBook >> 8));
            d.append(char(sheetIndex & 0xFF))
                .append(char(sheetIndex >> 8))
                .append(char(sheetIndex & 0xFF))
                .append(char(sheetIndex >> 8));
            if (d.size() > 8224)
                return fail(error, QStringLiteral("too many sheet references"));
            replaced.insert(externSheet, record(biff::kExternSheet, d));
            biff::Walk s(book_, internalSupBookAt);
            s.next(r);
            QByteArray sd(r.data.data(), r.data.size());
            qToLittleEndian<quint16>(quint16(sheetIndex + 1), sd.data());
            replaced.insert(internalSupBookAt, record(biff::kSupBook, sd));
        } else {
            QByteArray link = record(biff::kSupBook, QByteArray::fromHex("0000").append(QByteArray::fromHex("0104")));
            qToLittleEndian<quint16>(quint16(sheetIndex + 1), link.data() + 4);
            QByteArray x(2, '\0');
            qToLittleEndian<quint16>(1, x.data());
            x.append(QByteArray(2, '\0'))
                .append(char(sheetIndex & 0xFF))
                .append(char(sheetIndex >> 8))
                .append(char(sheetIndex & 0xFF))
                .append(char(sheetIndex >> 8));
            link += record(biff::kExternSheet, x);
            inserts.append({firstAfterSheets, link});
        }
        QByteArray nameRecord;
        {
            QByteArray d(14, '\0');
            d[3] = char(name.size());
            QByteArray formula(11, '\0');
            formula[0] = char(0x3B);
            qToLittleEndian<quint16>(quint16(xti), formula.data() + 1);
            qToLittleEndian<quint16>(0, formula.data() + 3);
            qToLittleEndian<quint16>(quint16(rows), formula.data() + 5);
            qToLittleEndian<quint16>(0, formula.data() + 7);
            qToLittleEndian<quint16>(quint16(columns - 1), formula.data() + 9);
            qToLittleEndian<quint16>(quint16(formula.size()), d.data() + 4);
            d.append(char(1));
            for (QChar c : name)
                d.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            d.append(formula);
            nameRecord = record(biff::kName, d);
        }
        inserts.append({lastNameEnd >= 0 ? lastNameEnd : firstAfterSheets, nameRecord});
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const Insertion &a, const Insertion &b) { return a.before < b.before; });

        // The new globals, and how far each old position moved.
        QByteArray globals;
        std::map<qsizetype, qsizetype> shift;  // old record offset -> bytes added before it
        qsizetype added = 0;
        int next = 0;
        biff::Walk again(book_.first(g_.end));
        while (again.next(r)) {
            while (next < inserts.size() && inserts[next].before <= r.offset) {
                globals += inserts[next].bytes;
                added += inserts[next].bytes.size();
                ++next;
            }
            const QByteArray original = record(r.type, r.data);
            const QByteArray bytes = replaced.value(r.offset, original);
            shift[r.offset] = added;
            globals += bytes;
            added += bytes.size() - original.size();
        }
        const qsizetype delta = globals.size() - g_.end;
        auto moved = [&](qsizetype old) {
            if (old >= g_.end)
                return old + delta;
            auto it = shift.upper_bound(old);
            return it == shift.begin() ? old : old + std::prev(it)->second;
        };
        // Positions inside the globals: the sheets' offsets and the shared-string index.
        biff::Walk fix{QByteArrayView(globals)};
        while (fix.next(r)) {
            char *d = globals.data() + r.offset + 4;
            if (r.type == biff::kBoundSheet && r.data.size() >= 4) {
                const quint32 old = qFromLittleEndian<quint32>(d);
                qToLittleEndian<quint32>(
                    r.offset == boundSheetOffset(globals) ? quint32(book_.size() + delta) : quint32(old + delta), d);
            } else if (r.type == biff::kExtSst) {
                for (qsizetype at = 2; at + 8 <= r.data.size(); at += 8)
                    qToLittleEndian<quint32>(quint32(moved(qFromLittleEndian<quint32>(d + at))), d + at);
            }
        }
        // Row indexes of the existing sheets hold stream positions too.
        QByteArray rest(book_.data() + g_.end, book_.size() - g_.end);
        biff::Walk tail{QByteArrayView(rest)};
        while (tail.next(r))
            if (r.type == kIndex)
                for (qsizetype at = 12; at + 4 <= r.data.size(); at += 4) {
                    char *p = rest.data() + r.offset + 4 + at;
                    qToLittleEndian<quint32>(quint32(qFromLittleEndian<quint32>(p) + delta), p);
                }
        if (tail.truncated())
            return fail(error, QStringLiteral("the sheets end early"));
        *out = globals + rest + sheetBytes;
        newSheetName_ = name;
        return true;
    }

private:
    // The BOUNDSHEET record added (the one naming the new sheet, last of them).
    qsizetype boundSheetOffset(const QByteArray &globals) const
    {
        biff::Walk w{QByteArrayView(globals)};
        biff::Record r;
        qsizetype last = -1;
        while (w.next(r))
            if (r.type == biff::kBoundSheet)
                last = r.offset;
        return last;
    }

    static bool fail(QString *error, const QString &why)
    {
        *error = why;
        return false;
    }

    QByteArrayView book_;
    const biff::Globals &g_;
    QString newSheetName_;
};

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
        if (!biff::readWorkbookStream(path_, &book, &why)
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
        Appender appender(book, g);
        if (!appender.build(table_, fresh, ng, strings, int(rows_), columns_, &merged, &why))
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
