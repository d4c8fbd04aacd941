// Adding a sheet to a workbook stream, on hand-made streams: every stream position the
// book holds still points at its record afterwards, the new sheet and its name read back,
// and a book laid out otherwise than the appender needs is refused, not written over.
#include "LittleEndianBytes.h"
#include "external/BiffCells.h"
#include "external/XlsAppendRecords.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testbytes::Bytes;

using namespace ext::xlsappend;

QByteArray bof(int kind)
{
    return record(biff::kBof, Bytes().u16(0x0600).u16(kind).u32(0).u32(0).u32(0).d);
}
QByteArray eof()
{
    return record(biff::kEof, {});
}
QByteArray xf(int format)
{
    return record(biff::kXf, Bytes().u16(0).u16(format).raw(QByteArray(16, '\0')).d);
}
QByteArray boundSheet(quint32 at, const char *name)
{
    return record(biff::kBoundSheet, Bytes().u32(at).u8(0).u8(0).u8(int(strlen(name))).u8(0).raw(name).d);
}
QByteArray ownSheets(int count)
{
    return record(biff::kSupBook, Bytes().u16(count).u16(0x0401).d);
}
QByteArray references(int count, QByteArrayView refs)
{
    return record(biff::kExternSheet, Bytes().u16(count).raw(refs).d);
}
QByteArray number(int row, int col, int xfIndex, double v)
{
    return record(0x0203, Bytes().u16(row).u16(col).u16(xfIndex).f64(v).d);
}

// Globals whose sheet positions follow from their own size, then the sheets.
struct Book {
    std::function<QByteArray(quint32 sheetAt)> globals;
    QByteArray sheet;
    QByteArray stream() const { return globals(quint32(globals(0).size())) + sheet; }
};

// An existing book: one sheet "Old" with a row index, shared texts with their index, and
// (unless `linked` is false) the reference to its sheet that a name over it needs.
Book existingBook(bool linked = true, const QByteArray &extraGlobals = {})
{
    return {[=](quint32 sheetAt) {
                QByteArray g = bof(0x0005) + xf(0) + xf(14) + boundSheet(sheetAt, "Old");
                if (linked)
                    g += ownSheets(1) + references(1, Bytes().u16(0).u16(0).u16(0).d);
                g += extraGlobals;
                const quint32 sstAt = quint32(g.size());
                g += record(biff::kSst, Bytes().u32(0).u32(0).d);
                g += record(biff::kExtSst, Bytes().u16(8).u32(sstAt).u16(12).u16(0).d);
                return g + eof();
            },
            // INDEX: reserved, first row, last row + 1, reserved, one DBCELL position (a made-up 777).
            bof(0x0010) + record(0x020B, Bytes().u32(0).u32(0).u32(1).u32(0).u32(777).d) + number(0, 0, 1, 5) + eof()};
}

// What XlsWriter makes of a table: 17 cell formats (15 general, 16 date-time), one sheet.
Book writerBook()
{
    return {[](quint32 sheetAt) {
                QByteArray g = bof(0x0005);
                for (int i = 0; i < 17; ++i)
                    g += xf(i == 16 ? 22 : 0);
                return g + boundSheet(sheetAt, "New") + eof();
            },
            bof(0x0010) + record(0x00FD, Bytes().u16(0).u16(0).u16(15).u32(0).d) + number(1, 0, 16, 45352.5) + eof()};
}

struct Appended {
    bool ok = false;
    QString error;
    QByteArray stream;
    biff::Globals globals;
};

Appended append(const QByteArray &book, int rows = 2, int columns = 1)
{
    const QByteArray fresh = writerBook().stream();
    const biff::Globals g = biff::readGlobals(book), ng = biff::readGlobals(fresh);
    EXPECT_TRUE(g.ok && ng.ok);
    const QStringList strings{QStringLiteral("Zähler")};
    Appended a;
    a.ok = appendSheet(book, g, {QStringLiteral("New"), fresh, ng, strings, rows, columns}, &a.stream, &a.error);
    a.globals = biff::readGlobals(a.stream);
    return a;
}

}  // namespace

TEST(XlsAppend, EveryPositionStillPointsAtItsRecordAndTheNewSheetReadsBack)
{
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "book with sheet references" : "book without sheet references");
        const QByteArray book = existingBook(linked).stream();
        const biff::Globals before = biff::readGlobals(book);
        const Appended a = append(book, 2, 1);
        ASSERT_TRUE(a.ok) << a.error.toStdString();
        ASSERT_TRUE(a.globals.ok) << a.globals.error.toStdString();
        const qsizetype delta = a.globals.end - before.end;

        ASSERT_EQ(a.globals.sheets.size(), 2);
        EXPECT_EQ(a.globals.sheets[0].name, QStringLiteral("Old"));
        EXPECT_EQ(a.globals.sheets[1].name, QStringLiteral("New"));
        for (const biff::Sheet &s : a.globals.sheets)
            EXPECT_EQ(a.stream.mid(s.position, 6), bof(0x0010).first(6)) << s.name.toStdString();
        // The old sheet's bytes are where its BOUNDSHEET says, its row index moved with it.
        const qsizetype index = a.globals.sheets[0].position + bof(0x0010).size();
        EXPECT_EQ(qFromLittleEndian<quint32>(a.stream.constData() + index + 4 + 16), quint32(777 + delta));
        // The shared-string index points at the shared-string table.
        biff::Walk walk(QByteArrayView(a.stream).first(a.globals.end), a.globals.sst);
        biff::Record r;
        while (walk.next(r) && r.type != biff::kExtSst) {}
        ASSERT_EQ(r.type, biff::kExtSst);
        const qsizetype extSst = r.offset;
        EXPECT_EQ(qFromLittleEndian<quint32>(a.stream.constData() + extSst + 4 + 2), quint32(a.globals.sst));

        // The new sheet: texts inline, its cells in copies of the writer's formats.
        const biff::SheetCells cells = biff::readSheetCells(a.stream, a.globals, a.globals.sheets[1].position);
        ASSERT_TRUE(cells.ok) << cells.error.toStdString();
        ASSERT_EQ(cells.cells.size(), 2u);
        EXPECT_EQ(cells.textOf(cells.cells[0]), QStringLiteral("Zähler"));
        EXPECT_EQ(cells.cells[1].type, biff::CellType::DateTime);
        EXPECT_EQ(a.globals.xfFormats, (QList<quint16>{0, 14, 0, 22}));
        ASSERT_EQ(a.globals.names.size(), 1);
        const biff::Name &n = a.globals.names[0];
        EXPECT_EQ(n.name, QStringLiteral("New"));
        EXPECT_EQ(n.sheet, 1);
        EXPECT_EQ(QList<int>({n.firstRow, n.lastRow, n.firstCol, n.lastCol}), QList<int>({0, 2, 0, 0}));
        // The old sheet reads as it did.
        const biff::SheetCells old = biff::readSheetCells(a.stream, a.globals, a.globals.sheets[0].position);
        ASSERT_TRUE(old.ok);
        EXPECT_EQ(old.cells.size(), 1u);
    }
}

TEST(XlsAppend, GlobalsLaidOutOtherwiseAreRefused)
{
    const QByteArray ref = Bytes().u16(0).u16(0).u16(0).d;
    struct Case {
        const char *what;
        QByteArray book;
        const char *error;
    };
    const Book noXf{[](quint32 at) { return bof(0x0005) + boundSheet(at, "Old") + eof(); }, bof(0x0010) + eof()};
    const Book noSheet{[](quint32) { return bof(0x0005) + xf(0) + eof(); }, {}};
    const Book referencesWithoutOwnSheets{
        [&](quint32 at) { return bof(0x0005) + xf(0) + boundSheet(at, "Old") + references(1, ref) + eof(); },
        bof(0x0010) + eof()};
    QByteArray cutSheets = existingBook().stream();  // the last EOF claims 8 bytes
    qToLittleEndian<quint16>(8, cutSheets.data() + cutSheets.size() - 2);
    const Case cases[] = {
        {"no cell format", noXf.stream(), "the workbook globals are not as expected"},
        {"no sheet", noSheet.stream(), "the workbook globals are not as expected"},
        {"sheet references without the book's own", referencesWithoutOwnSheets.stream(),
         "the workbook globals are not as expected"},
        {"sheet references continued", existingBook(true, record(biff::kContinue, ref)).stream(),
         "the sheet references continue over records"},
        // The new reference would be written past the data, or numbered past those held.
        {"sheet references empty", existingBook(false, ownSheets(1) + record(biff::kExternSheet, {})).stream(),
         "the workbook globals are not as expected"},
        {"sheet references fewer than counted", existingBook(false, ownSheets(1) + references(3, ref)).stream(),
         "the workbook globals are not as expected"},
        {"sheets end inside a record", cutSheets, "the sheets end early"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Appended a = append(c.book);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, QString::fromLatin1(c.error));
    }
    // A reference list that would overflow its record, and the one that just fits.
    for (const auto &[count, fits] : {std::pair{1369, true}, std::pair{1370, false}}) {
        QByteArray refs;
        for (int i = 0; i < count; ++i)
            refs += ref;
        const QByteArray data = Bytes().u16(count).raw(refs).d;
        EXPECT_EQ(externSheetWithSheet(data, 0, 1).isEmpty(), !fits) << count;
    }
}

TEST(XlsAppend, PositionsMoveByWhatWasInsertedBeforeThem)
{
    // Records at 0 (size 6), 6 (size 4), 10 (size 8) and the EOF at 18; the globals end at 22.
    const QByteArray globals =
        record(0x0001, QByteArray(2, 'a')) + record(0x0002, {}) + record(0x0003, QByteArray(4, 'c')) + eof();
    const QByteArray inserted = record(0x0009, QByteArray(6, 'x'));  // 10 bytes
    const QList<Insertion> inserts{{6, inserted}};
    const QMap<qsizetype, QByteArray> replaced{{10, record(0x0003, QByteArray(7, 'C'))}};  // 3 bytes longer
    Relocation relocation;
    const QByteArray spliced = spliceGlobals(globals, inserts, replaced, &relocation);
    EXPECT_EQ(spliced, globals.first(6) + inserted + globals.sliced(6, 4) + replaced[10] + eof());
    EXPECT_EQ(relocation.delta(), 13);
    const std::pair<qsizetype, qsizetype> moves[] = {
        {0, 0},   {5, 5},        // before the insertion
        {6, 16},  {9, 19},       // the record the insertion went in front of, and inside it
        {10, 20}, {17, 27},      // the replaced record
        {18, 31}, {21, 34},      // after the longer record
        {22, 35}, {1000, 1013},  // past the globals: by all they grew
    };
    for (const auto &[old, now] : moves)
        EXPECT_EQ(relocation.moved(old), now) << old;
}
