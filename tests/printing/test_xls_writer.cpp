// The .xls writer, read back by freexl cell by cell; defined names read from the
// workbook stream through libgsf's OLE2 reader.
#include "XlsReadBack.h"
#include "external/XlsWriter.h"

#include <QTemporaryDir>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

namespace {

// `path()` defaults to "book.xls" in a folder removed after each test.
class XlsWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("book.xls")) const { return dir.filePath(name); }
};

// Joins the sheet names with "|", so one comparison checks both the names and their order.
QString names(const QList<XlsSheet> &sheets)
{
    QStringList out;
    for (const XlsSheet &s : sheets)
        out << s.name;
    return out.join(QLatin1Char('|'));
}

// The Workbook stream of an OLE2 file.
QByteArray workbookStream(const QString &path)
{
    // Opens the file through libgsf, reads the whole OLE2 child named "Workbook", and releases the
    // objects in reverse order. It gives an empty array if the file cannot be opened.
    gsf_init();
    QByteArray bytes;
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!input)
        return bytes;
    GsfInfile *ole = gsf_infile_msole_new(input, nullptr);
    if (ole) {
        if (GsfInput *stream = gsf_infile_child_by_name(ole, "Workbook")) {
            bytes.resize(gsf_input_size(stream));
            gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8 *>(bytes.data()));
            g_object_unref(stream);
        }
        g_object_unref(ole);
    }
    g_object_unref(input);
    return bytes;
}

// Holds the name text and the five 16-bit values that follow the 0x3B byte after it.
struct NameRecord {
    QString name;
    int externIndex, firstRow, lastRow, firstColumn, lastColumn;
};

// Walks the stream as records: a 16-bit type and a 16-bit size, both little-endian, then the
// payload. Records of type 0x0018 are read as names. The name length is at payload byte 3, bit 0
// of byte 14 selects 16-bit characters, and the name starts at byte 15.
QList<NameRecord> nameRecords(const QByteArray &stream)
{
    // Little-endian: the bytes 0x18 0x00 give 0x0018.
    auto u16 = [&](qsizetype at) { return int(quint8(stream[at])) | int(quint8(stream[at + 1])) << 8; };
    QList<NameRecord> out;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16(at), size = u16(at + 2);
        const qsizetype data = at + 4;
        if (type == 0x0018) {
            const int length = quint8(stream[data + 3]);
            const bool wide = stream[data + 14] & 1;
            QString name;
            for (int i = 0; i < length; ++i)
                name += wide ? QChar(u16(data + 15 + 2 * i)) : QChar(quint8(stream[data + 15 + i]));
            const qsizetype f = data + 15 + length * (wide ? 2 : 1);
            // The byte after the name must be 0x3B before the ten following bytes are read as five
            // values.
            EXPECT_EQ(quint8(stream[f]), 0x3B);
            out << NameRecord{name, u16(f + 1), u16(f + 3), u16(f + 5), u16(f + 7), u16(f + 9)};
        }
        at = data + size;
    }
    return out;
}

}  // namespace

TEST_F(XlsWriterTest, CellsComeBackAsWrittenOnEverySheet)
{
    XlsWriter book;
    book.beginTable(QStringLiteral("Счетчики"),
                    {QStringLiteral("Тип"), QStringLiteral("Номер"), QStringLiteral("Погр, %")});
    book.appendRow({QStringLiteral("СЕ301"), QStringLiteral("0123"), -0.25});
    book.appendRow({QVariant(), QStringLiteral("Меркурий \"230\", ART"), 12});
    book.appendRow({QStringLiteral("СЕ301"), QVariant(), QVariant()});  // a shared text again, two empty cells
    book.beginTable(QStringLiteral("Types"));
    book.appendRow({1.5e10, true, QStringLiteral("Ünïcode ★")});
    ASSERT_TRUE(book.save(path())) << book.errorString().toStdString();

    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen()) << read.openError();
    const QList<XlsSheet> sheets = read.sheets();
    ASSERT_EQ(names(sheets), QStringLiteral("Счетчики|Types"));
    // Four rows: the title row and three data rows.
    EXPECT_EQ(sheets[0].rows, 4u);
    EXPECT_EQ(sheets[0].columns, 3u);

    const QVariant expected[4][3] = {
        {QStringLiteral("Тип"), QStringLiteral("Номер"), QStringLiteral("Погр, %")},
        {QStringLiteral("СЕ301"), QStringLiteral("0123"), -0.25},
        {QVariant(), QStringLiteral("Меркурий \"230\", ART"), 12.0},
        {QStringLiteral("СЕ301"), QVariant(), QVariant()},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(read.cell(0, r, c), expected[r][c]) << r << "," << c;
    // Numbers are numbers, not texts that look like them.
    EXPECT_EQ(read.cell(0, 1, 2).typeId(), QMetaType::Double);
    // "0123" stays text, with its leading zero.
    EXPECT_EQ(read.cell(0, 1, 1).typeId(), QMetaType::QString);

    EXPECT_EQ(read.cell(1, 0, 0), 1.5e10);
    // `true` reads back as the number 1.0.
    EXPECT_EQ(read.cell(1, 0, 1), 1.0);
    EXPECT_EQ(read.cell(1, 0, 2), QStringLiteral("Ünïcode ★"));
}

TEST_F(XlsWriterTest, ManyAndLongTextsSurviveTheSharedTableContinuations)
{
    // Enough distinct texts to run the shared-string table over many records, with long
    // ones (Cyrillic and Latin) at the record boundaries and past the length limit.
    QStringList texts;
    for (int i = 0; i < 5000; ++i)
        texts << (i % 3 == 0 ? QStringLiteral("Счетчик № %1").arg(i) : QStringLiteral("meter %1").arg(i));
    texts << QString(3999, QChar(0x0416)) + QStringLiteral("end")
          << QString(8000, QLatin1Char('x')) + QStringLiteral("Ж") << QString(4000, QLatin1Char('y'));
    XlsWriter book;
    book.beginTable(QStringLiteral("Texts"));
    for (const QString &t : texts)
        book.appendRow({t, t.size()});
    ASSERT_TRUE(book.save(path()));

    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen()) << read.openError();
    for (int r = 0; r < texts.size(); ++r) {
        // Texts longer than `kMaxTextLength` come back cut to that length. The second column still
        // holds the full length as a number.
        const QString expected = texts[r].left(XlsWriter::kMaxTextLength);
        ASSERT_EQ(read.cell(0, r, 0).toString(), expected) << r;
        ASSERT_EQ(read.cell(0, r, 1), double(texts[r].size())) << r;
    }
}

TEST_F(XlsWriterTest, RowsAndColumnsPastTheSheetLimitsGoOnFurtherSheets)
{
    // This gives `kMaxRows` + 11 rows in all. The first sheet holds `kMaxRows` rows, title
    // included.
    const int rows = XlsWriter::kMaxRows + 10;  // with the title row: 11 rows past the first sheet
    XlsWriter book;
    book.beginTable(QStringLiteral("Long"), {QStringLiteral("N"), QStringLiteral("Текст")});
    for (int r = 0; r < rows; ++r)
        book.appendRow({r, QStringLiteral("r%1").arg(r % 7)});
    QStringList wideTitles;
    QVariantList wideRow;
    for (int c = 0; c < 300; ++c) {
        wideTitles << QStringLiteral("c%1").arg(c);
        wideRow << c;
    }
    book.beginTable(QStringLiteral("Wide"), wideTitles);
    book.appendRow(wideRow);
    book.appendRow({});
    ASSERT_TRUE(book.save(path()));

    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen()) << read.openError();
    const QList<XlsSheet> sheets = read.sheets();
    ASSERT_EQ(names(sheets), QStringLiteral("Long|Long (2)|Wide|Wide (2)"));
    EXPECT_EQ(sheets[0].rows, unsigned(XlsWriter::kMaxRows));
    // The second sheet repeats the title row before the remaining rows.
    EXPECT_EQ(sheets[1].rows, 12u);  // the title row and the 11 rows left
    EXPECT_EQ(read.cell(0, 0, 1), QStringLiteral("Текст"));
    // The first sheet's last row holds r = `kMaxRows` - 2, because row 0 is the title.
    EXPECT_EQ(read.cell(0, XlsWriter::kMaxRows - 1, 0), double(XlsWriter::kMaxRows - 2));
    EXPECT_EQ(read.cell(1, 0, 1), QStringLiteral("Текст"));
    EXPECT_EQ(read.cell(1, 1, 0), double(XlsWriter::kMaxRows - 1));
    EXPECT_EQ(read.cell(1, 11, 0), double(rows - 1));

    // The 300 columns split into 256 and 44. The titles split the same way, so "c256" heads the
    // second wide sheet.
    EXPECT_EQ(sheets[2].columns, 256u);
    EXPECT_EQ(sheets[3].columns, 44u);
    // An empty `appendRow` still counts as a row.
    EXPECT_EQ(sheets[2].rows, 3u);  // title, the row, the empty row
    EXPECT_EQ(read.cell(2, 1, 255), 255.0);
    EXPECT_EQ(read.cell(3, 0, 0), QStringLiteral("c256"));
    EXPECT_EQ(read.cell(3, 1, 43), 299.0);
}

TEST_F(XlsWriterTest, SheetNamesAreMadeValidAndUnique)
{
    XlsWriter book;
    for (const QString &name : {QStringLiteral("a/b:c"), QStringLiteral("A/B:C"), QStringLiteral(""),
                                QStringLiteral("Очень длинное имя таблицы для листа Excel")})
        book.beginTable(name);
    ASSERT_TRUE(book.save(path()));
    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen());
    // "/" and ":" become "_". "A/B:C" matches "a_b_c" without regard to case, so it gets " (2)".
    // An empty name becomes "Sheet", and the long name is cut to 31 characters.
    EXPECT_EQ(names(read.sheets()), QStringLiteral("a_b_c|A_B_C (2)|Sheet|Очень длинное имя таблицы для л"));
}

TEST_F(XlsWriterTest, DefinedNamesPointAtTheirSheetAndRange)
{
    XlsWriter book;
    book.beginTable(QStringLiteral("Первая"), {QStringLiteral("A")});
    book.appendRow({1});
    book.beginTable(QStringLiteral("Вторая"), {QStringLiteral("A"), QStringLiteral("B")});
    book.appendRow({1, 2});
    book.appendRow({3, 4});
    // Right after `beginTable`, `tableSheets().first()` is the sheet of the table just begun.
    const int second = book.tableSheets().first();
    // Three rows: the title row and two data rows.
    EXPECT_EQ(book.sheetRows(second), 3);
    EXPECT_EQ(book.sheetColumns(second), 2);
    // The last four arguments, 0, 0, 2, 1, come back in the record as rows 0 to 2 and columns 0 to
    // 1.
    EXPECT_EQ(book.addDefinedName(QStringLiteral("Вторая"), second, 0, 0, 2, 1), QStringLiteral("Вторая"));
    // A space becomes "_", and "A1" gets a "_" prefix.
    EXPECT_EQ(book.addDefinedName(QStringLiteral("my table"), 0, 0, 0, 1, 0), QStringLiteral("my_table"));
    EXPECT_EQ(book.addDefinedName(QStringLiteral("A1"), 0, 0, 0, 1, 0), QStringLiteral("_A1"));
    // A name already used, matched without regard to case, or a sheet that does not exist, gives
    // an empty string and adds no record.
    EXPECT_EQ(book.addDefinedName(QStringLiteral("вторая"), 0, 0, 0, 0, 0), QString()) << "taken";
    EXPECT_EQ(book.addDefinedName(QStringLiteral("x"), 5, 0, 0, 0, 0), QString()) << "no such sheet";
    ASSERT_TRUE(book.save(path()));

    const QList<NameRecord> records = nameRecords(workbookStream(path()));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].name, QStringLiteral("Вторая"));
    EXPECT_EQ(records[0].externIndex, 0);
    EXPECT_EQ(std::tuple(records[0].firstRow, records[0].lastRow, records[0].firstColumn, records[0].lastColumn),
              std::tuple(0, 2, 0, 1));
    EXPECT_EQ(records[1].name, QStringLiteral("my_table"));
    // The index follows the order in which the names were added, not the sheet numbers: 0 for the
    // first name and 1 for the second.
    EXPECT_EQ(records[1].externIndex, 1);
    // The names leave the cells readable.
    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen());
    EXPECT_EQ(read.cell(1, 2, 1), 4.0);
}

TEST_F(XlsWriterTest, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    XlsWriter book;
    book.appendRow({1});
    // A folder that is a file: nothing can be made in it.
    EXPECT_FALSE(book.save(path() + QStringLiteral("/inside.xls")));
    EXPECT_FALSE(book.errorString().isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    XlsWriter again;
    again.appendRow({2});
    ASSERT_TRUE(again.save(path()));
    EXPECT_EQ(XlsReadBack(path()).cell(0, 0, 0), 2.0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
}

TEST_F(XlsWriterTest, TextsPastTheSharedTableGoIntoTheirCells)
{
    // freexl refuses a shared table of more than 1,048,576 texts; the writer stops at
    // 1,000,000 and writes later new texts into their cells.
    const int count = 1048576 + 5;
    XlsWriter book;
    book.beginTable(QStringLiteral("Many"));
    for (int r = 0; r < count; ++r)
        book.appendRow({QStringLiteral("№%1").arg(r)});
    // "№7" is already in the shared table, so this cell still refers to it.
    book.appendRow({QStringLiteral("№7")});  // an early text, still shared
    ASSERT_TRUE(book.save(path()));

    XlsReadBack read(path());
    ASSERT_TRUE(read.isOpen()) << read.openError();
    const int perSheet = XlsWriter::kMaxRows;
    // Rows 999999 and 1000000 sit on either side of the cut. There is no title row, so row r lies
    // on sheet r / `kMaxRows`.
    for (int r : {999999, 1000000, count - 1})
        EXPECT_EQ(read.cell(r / perSheet, r % perSheet, 0), QStringLiteral("№%1").arg(r)) << r;
    // The extra row has index `count`, so its sheet and row follow from dividing `count` by
    // `perSheet`.
    const int lastSheet = count / perSheet, rowsBefore = lastSheet * perSheet;
    EXPECT_EQ(read.cell(lastSheet, count - rowsBefore, 0), QStringLiteral("№7"));
}

TEST_F(XlsWriterTest, AReadOnlyFileIsNotReplaced)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    XlsWriter book;
    book.appendRow({1});
    // A read-only target makes `save` fail with an error and leaves the file's bytes unchanged.
    EXPECT_FALSE(book.save(path()));
    EXPECT_FALSE(book.errorString().isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}
