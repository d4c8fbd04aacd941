// The workbook cell reader: hand-made BIFF8 and BIFF5 streams with every cell record it
// knows, damaged ones, and a workbook the program writes read by freexl as well.
#include "ExternalFixture.h"
#include "LittleEndianBytes.h"
#include "XlsReadBack.h"
#include "external/BiffCells.h"

#include <QStringEncoder>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace testbytes;

// Takes the version and kind from the caller and pads with twelve zero bytes; the tests use kind
// 0x0005 for the globals, 0x0010 for a sheet and 0x0020 for the chart inside it.
QByteArray bof(int version, int kind)
{
    return record(0x0809, Bytes().u16(version).u16(kind).u32(0).u32(0).u32(0).d);
}
QByteArray eof()
{
    return record(0x000A, {});
}
QByteArray xf(int format)
{
    return record(0x00E0, Bytes().u16(0).u16(format).raw(QByteArray(16, '\0')).d);
}
// Every cell record starts with row, column and XF index; `rest` carries the record's own value
// bytes.
QByteArray cell(int type, int row, int col, int xfIndex, const QByteArray &rest)
{
    return record(type, Bytes().u16(row).u16(col).u16(xfIndex).raw(rest).d);
}
// Builds an RK value: the integer goes in the upper 30 bits, bit 1 marks it as an integer and bit
// 0 asks for a division by 100. For example, rkInteger(12345, true) is 49383, which is read back
// as 123.45.
quint32 rkInteger(int v, bool hundredths = false)
{
    return quint32(v) << 2 | 2 | (hundredths ? 1 : 0);
}

// Globals and one sheet; the sheet's position is known once the globals are laid out.
QByteArray workbook(const std::function<QByteArray(quint32 sheetAt)> &globals, const QByteArray &sheet)
{
    // The globals are built twice: first with offset 0 only to learn their length, then with that
    // length as the sheet's offset. The BOUNDSHEET offset is a fixed four-byte field, so the
    // second build is just as long and the sheet's BOF starts exactly where the offset points.
    const QByteArray first = globals(0);
    return globals(quint32(first.size())) + sheet;
}

QByteArray mulRk()
{
    // MULRK on row 5, starting at column 0, holds pairs of XF index and RK value (7 with XF 0,
    // 2.50 with XF 4) and ends with its last column, 1. The expected cells are "5,0=7" and
    // "5,1=2.5".
    return record(0x00BD, Bytes().u16(5).u16(0).u16(0).u32(rkInteger(7)).u16(4).u32(rkInteger(250, true)).u16(1).d);
}

// BIFF8: texts shared (one of them continued in the next record as 16-bit), an own
// date-time format, numbers as RK, MULRK, NUMBER, a boolean, formula results and a
// chart inside the sheet whose records are not cells.
QByteArray biff8Book()
{
    const auto globals = [](quint32 sheetAt) {
        QByteArray g = bof(0x0600, 0x0005) + record(0x0042, Bytes().u16(1200).d) + record(0x0022, Bytes().u16(0).d);
        g += record(0x041E, Bytes().u16(164).u16(16).u8(0).raw("dd.mm.yyyy hh:mm").d);
        // The XF indexes 0 to 4 map to formats 0, 14, 164, 20 and 2. Cells pick their display
        // through these indexes: XF 1 gives a date, XF 2 the own date-time, XF 3 a time and XF 4 a
        // plain number.
        g += xf(0) + xf(14) + xf(164) + xf(20) + xf(2);
        g += record(0x0085, Bytes().u32(sheetAt).u8(0).u8(0).u8(5).u8(0).raw("Sheet").d);
        // "Ёлка" wide; "Meter-" then "Ж№7" wide in a CONTINUE; "plain" 8-bit.
        g += record(0x00FC,
                    Bytes().u32(3).u32(3).u16(4).u8(1).wide(QStringLiteral("Ёлка")).u16(9).u8(0).raw("Meter-").d);
        // The CONTINUE record starts with its own flag byte, so the last three characters of the
        // nine-character second text switch to 16-bit here (6 + 3 = 9).
        g += record(0x003C, Bytes().u8(1).wide(QStringLiteral("Ж№7")).u16(5).u8(0).raw("plain").d);
        return g + eof();
    };
    QByteArray s = bof(0x0600, 0x0010);
    // These three LABELSST cells point at shared texts 0, 1 and 2 in order.
    s += cell(0x00FD, 0, 0, 0, Bytes().u32(0).d) + cell(0x00FD, 0, 1, 0, Bytes().u32(1).d)
         + cell(0x00FD, 0, 2, 0, Bytes().u32(2).d);
    s += cell(0x027E, 1, 0, 0, Bytes().u32(rkInteger(42)).d)
         + cell(0x027E, 1, 1, 4, Bytes().u32(rkInteger(12345, true)).d);
    s += cell(0x0203, 1, 2, 1, Bytes().f64(45352).d);
    s += mulRk();
    s += cell(0x0203, 2, 0, 2, Bytes().f64(45352 + 0.5729166666666666).d) + cell(0x0203, 2, 1, 3, Bytes().f64(0.5).d);
    // BOOLERR with flag 0 is the boolean true. The one with flag 1 is an error and is expected to
    // produce no cell.
    s += cell(0x0205, 2, 2, 0, Bytes().u8(1).u8(0).d) + cell(0x0205, 2, 3, 0, Bytes().u8(7).u8(1).d);  // true; an error
    // A formula whose result bytes start with 0 and carry 0xFFFF at bytes 6 to 7 has a text
    // result. That text comes from the STRING record right after it, giving the expected
    // "3,0=итог".
    s += cell(0x0006, 3, 0, 0,
              Bytes().u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u16(0).u32(0).raw(QByteArray(6, '\0')).d);
    s += record(0x0207, Bytes().u16(4).u8(1).wide(QStringLiteral("итог")).d);
    s += cell(0x0006, 3, 1, 0, Bytes().f64(2.5).u16(0).u32(0).raw(QByteArray(6, '\0')).d);
    s += cell(0x0204, 3, 2, 0, Bytes().u16(5).u8(1).wide(QStringLiteral("Лейбл")).d);
    // The embedded BOF to EOF substream must be skipped whole; its cell at 9,9 shows up neither in
    // the texts nor in rows or columns.
    s += bof(0x0600, 0x0020) + cell(0x0203, 9, 9, 0, Bytes().f64(1).d) + eof();  // a chart's own records
    s += cell(0x0201, 4, 0, 0, {});                                              // BLANK: no value
    s += eof();
    return workbook(globals, s);
}

// Texts are resolved through the shared table, numbers and booleans are printed with 15
// significant digits, and every other type goes through serialText with the chosen date base.
QStringList cellTexts(const biff::SheetCells &cells, bool date1904 = false)
{
    QStringList out;
    for (const biff::Cell &c : cells.cells) {
        QString value;
        switch (c.type) {
            case biff::CellType::Text: value = cells.textOf(c); break;
            case biff::CellType::Number:
            case biff::CellType::Boolean: value = QString::number(c.number, 'g', 15); break;
            default: value = biff::serialText(c.type, c.number, date1904);
        }
        out.append(QStringLiteral("%1,%2=%3").arg(c.row).arg(c.col).arg(value));
    }
    return out;
}

biff::SheetCells readBook(const QByteArray &stream)
{
    const biff::Globals g = biff::readGlobals(stream);
    EXPECT_TRUE(g.ok) << g.error.toStdString();
    // On a bad globals stream, or one with no sheets, the result is a default SheetCells; the
    // EXPECT above has already reported the error.
    if (!g.ok || g.sheets.isEmpty())
        return {};
    return biff::readSheetCells(stream, g, g.sheets[0].position);
}

}  // namespace

TEST(BiffCells, EveryCellRecordOfABiff8SheetIsRead)
{
    const biff::SheetCells cells = readBook(biff8Book());
    ASSERT_TRUE(cells.ok) << cells.error.toStdString();
    EXPECT_EQ(cellTexts(cells), (QStringList{"0,0=Ёлка", "0,1=Meter-Ж№7", "0,2=plain", "1,0=42", "1,1=123.45",
                                             "1,2=2024-03-01", "2,0=2024-03-01 13:45:00", "2,1=12:00:00", "2,2=1",
                                             "3,0=итог", "3,1=2.5", "3,2=Лейбл", "5,0=7", "5,1=2.5"}));
    // The rows count is the last row plus one (5 + 1). Row 4, which holds only the BLANK, yields
    // no cell, as the find below checks.
    EXPECT_EQ(cells.rows, 6);
    EXPECT_EQ(cells.cols, 3);
    ASSERT_NE(cells.find(1, 1), nullptr);
    EXPECT_EQ(cells.find(1, 1)->number, 123.45);
    EXPECT_EQ(cells.find(4, 0), nullptr);
}

TEST(BiffCells, Biff5TextsComeInTheWorkbookCodePage)
{
    const auto globals = [](quint32 sheetAt) {
        // CODEPAGE 1251 makes the BIFF5 8-bit texts decode as Cyrillic, and DATEMODE 1 switches to
        // 1904 dates. The sheet name below has a one-byte length and no flag byte.
        QByteArray g = bof(0x0500, 0x0005) + record(0x0042, Bytes().u16(1251).d) + record(0x0022, Bytes().u16(1).d);
        g += xf(0) + xf(22);
        g += record(0x0085, Bytes()
                                .u32(sheetAt)
                                .u8(0)
                                .u8(0)
                                .u8(4)
                                .raw(QByteArray(QStringEncoder("windows-1251").encode(QStringLiteral("Лист"))))
                                .d);
        return g + eof();
    };
    const QByteArray text = QStringEncoder("windows-1251").encode(QStringLiteral("Счётчик №1"));
    QByteArray s = bof(0x0500, 0x0010) + cell(0x0204, 0, 0, 0, Bytes().u16(int(text.size())).raw(text).d);
    s += cell(0x0203, 1, 0, 1, Bytes().f64(0.25).d);  // 1904 dates: day 0 is 1904-01-01
    s += eof();
    const QByteArray book = workbook(globals, s);
    const biff::Globals g = biff::readGlobals(book);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.sheets.value(0).name, QStringLiteral("Лист"));
    EXPECT_TRUE(g.date1904);
    const biff::SheetCells cells = biff::readSheetCells(book, g, g.sheets[0].position);
    ASSERT_TRUE(cells.ok) << cells.error.toStdString();
    EXPECT_EQ(cellTexts(cells, true), (QStringList{"0,0=Счётчик №1", "1,0=1904-01-01 06:00:00"}));
}

TEST(BiffCells, DamagedSheetsAreRefusedNotReadPast)
{
    const QByteArray good = biff8Book();
    const qsizetype sheetAt = biff::readGlobals(good).sheets[0].position;
    struct Damage {
        const char *what;
        QByteArray stream;
    };
    QByteArray noEof = good;
    noEof.chop(4);
    QByteArray badIndex = good;  // the first LABELSST points past the three shared texts
    // The offset steps past the sheet BOF, the first LABELSST's four-byte record header and its
    // row, column and XF fields, landing on the SST index. The value 3 is one past the last shared
    // text.
    qToLittleEndian<quint32>(3, badIndex.data() + sheetAt + bof(0x0600, 0x0010).size() + 4 + 6);
    QByteArray shortCell = good;  // a NUMBER record cut to 8 bytes, its neighbours kept
    const qsizetype number = good.indexOf(cell(0x0203, 1, 2, 1, Bytes().f64(45352).d));
    ASSERT_GT(number, 0);
    // The NUMBER's length becomes 8 and six bytes are removed after those 8, so the record is too
    // short for its header and double. Its neighbours still start where their headers say.
    qToLittleEndian<quint16>(8, shortCell.data() + number + 2);
    shortCell.remove(number + 4 + 8, 6);
    QByteArray longText = good;  // the first shared text claims more characters than there are
    // The offset skips the SST record header and its two four-byte counts, landing on the first
    // text's character count.
    qToLittleEndian<quint16>(40000, longText.data() + biff::readGlobals(good).sst + 4 + 8);
    QByteArray wideRow = good;  // a MULRK running on past column 255
    const qsizetype at = good.indexOf(mulRk());
    ASSERT_GT(at, 0);
    // This overwrites MULRK's first-column field, so its two values would land at columns 255 and
    // 256.
    qToLittleEndian<quint16>(255, wideRow.data() + at + 4 + 2);
    const Damage damages[] = {{"no end of sheet", noEof},
                              {"shared text index", badIndex},
                              {"short record", shortCell},
                              {"text past the table", longText},
                              {"past the last column", wideRow}};
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        const biff::Globals g = biff::readGlobals(d.stream);
        ASSERT_TRUE(g.ok);
        const biff::SheetCells cells = biff::readSheetCells(d.stream, g, g.sheets[0].position);
        EXPECT_FALSE(cells.ok);
        EXPECT_FALSE(cells.error.isEmpty());
        EXPECT_TRUE(cells.cells.empty());  // nothing half-read is offered
    }
    const biff::Globals g = biff::readGlobals(good);
    // A sheet position beyond the end of the stream must be refused rather than read.
    EXPECT_FALSE(biff::readSheetCells(good, g, quint32(good.size() + 100)).ok);
}

TEST_F(ExternalTest, WorkbookTheProgramWritesReadsTheSameThroughFreexl)
{
    const QString path = file(QStringLiteral("meters.xls"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("Meters")}).ok());
    QByteArray stream;
    QString error;
    ASSERT_TRUE(biff::readWorkbookStream(path, &stream, &error)) << error.toStdString();
    const biff::Globals g = biff::readGlobals(stream);
    ASSERT_TRUE(g.ok);
    const biff::SheetCells ours = biff::readSheetCells(stream, g, g.sheets[0].position);
    ASSERT_TRUE(ours.ok) << ours.error.toStdString();

    const XlsReadBack freexl(path);
    ASSERT_TRUE(freexl.isOpen());
    const XlsSheet sheet = freexl.sheets().value(0);
    QStringList theirs;
    for (unsigned r = 0; r < sheet.rows; ++r)
        for (unsigned c = 0; c < sheet.columns; ++c) {
            const QVariant v = freexl.cell(0, r, c);
            // Cells that freexl returns as invalid are left out, so both lists name only the cells
            // that hold values.
            if (v.isValid())
                theirs.append(
                    QStringLiteral("%1,%2=%3")
                        .arg(r)
                        .arg(c)
                        .arg(v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString()));
        }
    EXPECT_EQ(cellTexts(ours), theirs);
    EXPECT_EQ(theirs.size(), 6 + 4 * 6 - 4);  // titles and values, four of them null
}
