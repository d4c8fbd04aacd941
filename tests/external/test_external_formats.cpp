// Export of a query result and import into the external-data grid, through the real
// format libraries, with each file also read by an independent reader.
#include "ExternalFixture.h"
#include "JetFile.h"
#include "XlsReadBack.h"
#include "store/Transfers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <limits>
#include <numeric>
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

namespace {

QString show(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Joins each row's shown cells with '|', so a row {1, "a", null} becomes "1|a|<null>"; comparing
// the resulting lists makes a failure print the differing rows whole.
QStringList shown(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells.append(show(v));
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike here.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One instance of the round trip: the format to export and import through, and the file name
// chosen for it.
struct RoundTrip {
    ExtFormat format;
    const char *file;
};

class ExternalRoundTrip : public ExternalTest, public ::testing::WithParamInterface<RoundTrip> {};

}  // namespace

TEST_P(ExternalRoundTrip, ExportThenImportKeepsValuesAndKinds)
{
    const RoundTrip param = GetParam();
    // The path comes from ext::exportFilePath applied to the chosen name, and the import further
    // down reads target.path, so both steps use the same file.
    const ExportTarget target{param.format, ext::exportFilePath(param.format, file(QString::fromLatin1(param.file))),
                              QStringLiteral("Meters")};
    const TableTransferResult exported = ext::exportView(connection, *source, target);
    ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
    // Src holds four rows, so an export that dropped or added rows shows here.
    EXPECT_EQ(exported.rows, 4);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(folderEntries().filter(QStringLiteral(".rt519-")), QStringList());

    const TableTransferResult imported = ext::importTable(connection, *grid, param.format, target.path, target.table);
    ASSERT_TRUE(imported.ok()) << imported.error.toStdString();
    // Column counts must agree first, since the loop below indexes grid columns by the source's
    // count.
    ASSERT_EQ(grid->columnCount(), source->columnCount());
    for (int c = 0; c < source->columnCount(); ++c) {
        // dBASE keeps ten characters of a name.
        EXPECT_EQ(grid->columnName(c),
                  ext::isDbase(param.format) ? source->columnName(c).left(10) : source->columnName(c));
        // The column kind must survive the format, not only the value; the comparison of values
        // below is by text and would not catch a kind change.
        EXPECT_EQ(grid->column(c).kind, source->column(c).kind) << c;
    }
    // Values compared through show(), so a number stored as an integer in one format and a double
    // in another still matches.
    EXPECT_EQ(shown(rowsOf(*grid)), shown(rowsOf(*source)));
    EXPECT_TRUE(externalColumnsFit(*grid));
}

// Each format appears once; meters4.DBF has an upper-case suffix, so the import must accept either
// letter case of it.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExternalRoundTrip,
    ::testing::Values(RoundTrip{ExtFormat::Dbase3, "meters3.dbf"}, RoundTrip{ExtFormat::Dbase4, "meters4.DBF"},
                      RoundTrip{ExtFormat::Paradox5, "meters5.db"}, RoundTrip{ExtFormat::Paradox7, "meters7.db"},
                      RoundTrip{ExtFormat::Sqlite, "meters.sqlite"}, RoundTrip{ExtFormat::Excel, "meters.xls"}));

TEST_F(ExternalTest, DbaseFileReadsBackThroughShapelib)
{
    const QString path = file(QStringLiteral("Types.dbf"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Dbase4, path, QStringLiteral("Types")}).ok());
    // shapelib reads the file independently of the program's own reader.
    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(dbf, nullptr);
    EXPECT_STREQ(DBFGetCodePage(dbf), "LDID/201");
    EXPECT_EQ(DBFGetRecordCount(dbf), 4);
    // The maker's text is stored in windows-1251, agreeing with the code-page mark checked above.
    EXPECT_EQ(QStringDecoder("windows-1251").decode(QByteArray(DBFReadStringAttribute(dbf, 1, 1))),
              QStringLiteral("Завод \"Прибор\""));
    // Numbers are written as text with six decimals, and the timestamp as "yyyy-mm-dd hh:mm:ss"
    // text.
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 4), "220.125000");
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 5), "2024-03-01 13:45:59");
    EXPECT_TRUE(DBFIsAttributeNULL(dbf, 2, 2));
    // Missing numbers are blank, as dBASE leaves them ('*' fill would be a value too wide).
    QList<int> widths;
    // Each field's width is collected so the raw record of row 2 can be cut into fields.
    for (int field = 0; field < DBFGetFieldCount(dbf); ++field) {
        int width = 0;
        DBFGetFieldInfo(dbf, field, nullptr, &width, nullptr);
        widths.append(width);
    }
    // The raw record is one deletion byte followed by the fields in order; with widths 10 and 20
    // it would be 31 bytes long.
    const QByteArray record(DBFReadTuple(dbf, 2), 1 + std::accumulate(widths.begin(), widths.end(), 0));
    int at = 1;  // past the deletion mark
    for (int field = 0; field < widths.size(); ++field) {
        // Fields 2 and 4 are the numbers missing in row 2, the same cells checked as null after
        // import further down.
        if (field == 2 || field == 4) {
            EXPECT_EQ(record.mid(at, widths[field]), QByteArray(widths[field], ' ')) << field;
        }
        at += widths[field];
    }
    DBFClose(dbf);

    // And they read back as missing, not as 0.
    const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Dbase4, path, {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(grid->value(2, 2).isNull());
    EXPECT_TRUE(grid->value(2, 4).isNull());
    // The smallest value other than INT_MIN that a 32-bit signed field holds reads back unchanged,
    // not rounded or clipped.
    EXPECT_EQ(grid->value(3, 2).toLongLong(), -2147483647);
}

TEST_F(ExternalTest, ParadoxFileReadsBackThroughPxlib)
{
    const QString path = file(QStringLiteral("Types.db"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Paradox7, path, QStringLiteral("Types")}).ok());
    // pxlib reads the file independently; the handle is closed and deleted at the end, after every
    // check that could stop the test early.
    pxdoc_t *px = PX_new();
    ASSERT_GE(PX_open_file(px, QFile::encodeName(path).constData()), 0);
    PX_set_targetencoding(px, "UTF-8");
    ASSERT_EQ(PX_get_num_records(px), 4);
    EXPECT_EQ(px->px_head->px_doscodepage, 1251);
    EXPECT_EQ(px->px_head->px_fileversion, 70);
    // The buffer is the header's record size, so PX_get_record can fill a whole record.
    QByteArray record(px->px_head->px_recordsize, '\0');
    ASSERT_NE(PX_get_record(px, 1, record.data()), nullptr);
    pxfield_t *fields = PX_get_fields(px);
    char *data = record.data();
    char *text = nullptr;
    // The offsets add the preceding fields' widths in the exported layout: 9 for the first field,
    // 16 for the maker, 4 for the year, 16 for the address, so the value starts at 45 and the
    // timestamp at 53.
    ASSERT_GT(PX_get_data_alpha(px, data + 9, fields[1].px_flen, &text), 0);
    EXPECT_EQ(QString::fromUtf8(text), QStringLiteral("Завод \"Прибор\""));
    // Text and timestamp strings are allocated by pxlib and released through its own free
    // callback.
    px->free(px, text);
    long year = 0;
    ASSERT_GT(PX_get_data_long(px, data + 9 + 16, 4, &year), 0);
    EXPECT_EQ(year, 1998);
    double value = 0, when = 0;
    ASSERT_GT(PX_get_data_double(px, data + 9 + 16 + 4 + 16, 8, &value), 0);
    EXPECT_EQ(value, -0.5);
    ASSERT_GT(PX_get_data_double(px, data + 9 + 16 + 4 + 16 + 8, 8, &when), 0);
    char *stamp = PX_timestamp2string(px, when, "Y-m-d H:i:s");
    EXPECT_STREQ(stamp, "1999-12-31 23:59:59");
    px->free(px, stamp);
    PX_close(px);
    PX_delete(px);
}

TEST_F(ExternalTest, ExistingTargetInAnyLetterCaseIsRefusedAndKeptAsItWas)
{
    const QByteArray before("not to be touched");
    // Each case pairs a file already in the folder with a chosen name differing from it in letter
    // case, or, for Paradox, in suffix, which ext::exportFilePath then gives the format's suffix.
    for (const auto &[format, existing, chosen] : {std::tuple{ExtFormat::Dbase4, "TYPES.DBF", "types.dbf"},
                                                   std::tuple{ExtFormat::Paradox5, "Types.DB", "types.txt"}}) {
        QFile f(file(QString::fromLatin1(existing)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        const QString target = ext::exportFilePath(format, file(QString::fromLatin1(chosen)));
        const TableTransferResult r = ext::exportView(connection, *source, {format, target, QStringLiteral("types")});
        EXPECT_EQ(r.outcome, TableTransferOutcome::Failed);
        // The existing file keeps its exact bytes despite the failed export.
        EXPECT_EQ(fileBytes(file(QString::fromLatin1(existing))), before);
        // The target may exist only if it is the existing file itself, as on a file system that
        // ignores letter case.
        EXPECT_FALSE(QFileInfo::exists(target) && target != file(QString::fromLatin1(existing)));
    }
    EXPECT_EQ(folderEntries().filter(QStringLiteral(".rt519-")), QStringList());
}

TEST_F(ExternalTest, NumberTooWideForItsFieldFailsAndLeavesNoFile)
{
    // Multiplying by 1e15 gives numbers wider than a dBASE numeric field holds, so the export must
    // fail partway.
    showSource(QStringLiteral("SELECT PNumber, 1e15 * PValue AS PBig FROM Src"));
    const QString path = file(QStringLiteral("wide.dbf"));
    const TableTransferResult r =
        ext::exportView(connection, *source, {ExtFormat::Dbase4, path, QStringLiteral("wide")});
    EXPECT_EQ(r.outcome, TableTransferOutcome::Failed);
    // Neither the target nor a temporary file is left behind after the failure.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(folderEntries().filter(QStringLiteral(".rt519-")), QStringList());
}

TEST_F(ExternalTest, AwkwardColumnNamesSurviveEveryFormat)
{
    // The names test quoting (a"b), SQLite's rowid, a clash that differs only in letter case (x,
    // X), and two long names sharing their first ten characters.
    showSource(QStringLiteral(
        "SELECT 1 AS rowid, 2 AS \"a\"\"b\", 3 AS x, 4 AS X, 5 AS PIndication, 6 AS PIndicationInverse"));
    for (ExtFormat format : {ExtFormat::Sqlite, ExtFormat::Dbase4, ExtFormat::Paradox7}) {
        const QString path = file(QStringLiteral("names.") + ext::suffixOf(format));
        ASSERT_TRUE(ext::exportView(connection, *source, {format, path, QStringLiteral("names")}).ok());
        const TableTransferResult r = ext::importTable(connection, *grid, format, path, QStringLiteral("names"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QStringList names;
        for (int c = 0; c < grid->columnCount(); ++c)
            names.append(grid->columnName(c));
        // The case clash is renamed X_2 in every format; dBASE cuts names to ten characters, so
        // PIndicationInverse, cut to PIndicatio and clashing, becomes PIndicat_2, still ten
        // characters long.
        const QStringList expected =
            format == ExtFormat::Dbase4 ? QStringList{"rowid", "a\"b", "x", "X_2", "PIndicatio", "PIndicat_2"}
                                        : QStringList{"rowid", "a\"b", "x", "X_2", "PIndication", "PIndicationInverse"};
        EXPECT_EQ(names, expected) << ext::suffixOf(format).toStdString();
        EXPECT_EQ(shown(rowsOf(*grid)), QStringList{"1|2|3|4|5|6"});
    }
}

TEST_F(ExternalTest, DbaseWithDeletedRecordsAndDosCodePage)
{
    const QString path = file(QStringLiteral("dos.dbf"));
    // The file is written with shapelib rather than by the program, so the import meets a file it
    // did not make.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/101");  // CP866
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    QStringEncoder dos("IBM866");
    const QStringList names{QStringLiteral("Первый"), QStringLiteral("Удалённый"), QStringLiteral("Третий")};
    for (int i = 0; i < names.size(); ++i)
        DBFWriteStringAttribute(dbf, i, 0, QByteArray(dos.encode(names[i])).constData());
    // Record 1 is marked deleted; the import must skip it, leaving the first and third names.
    DBFMarkRecordDeleted(dbf, 1, 1);
    DBFClose(dbf);

    // Imported under the dBASE III filter; the expected Cyrillic names show the CP866 bytes are
    // decoded by the file's code-page mark.
    const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Dbase3, path, {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(shown(rowsOf(*grid)), (QStringList{QStringLiteral("Первый"), QStringLiteral("Третий")}));
}

TEST_F(ExternalTest, WrongFormatOrTruncatedFileIsRefusedAndTheGridKept)
{
    const QString dbf = file(QStringLiteral("t.dbf"));
    const QString db = file(QStringLiteral("t.db"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Dbase4, dbf, QStringLiteral("t")}).ok());
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Paradox5, db, QStringLiteral("t")}).ok());
    // A successful import first, so the grid has contents whose survival through the failures can
    // be checked.
    ASSERT_TRUE(ext::importTable(connection, *grid, ExtFormat::Dbase4, dbf, {}).ok());
    const QStringList before = shown(rowsOf(*grid));

    // A .dbf chosen under the Paradox filter, a .db under the dBASE one.
    EXPECT_EQ(ext::importTable(connection, *grid, ExtFormat::Paradox7, dbf, {}).outcome, TableTransferOutcome::Failed);
    EXPECT_EQ(ext::importTable(connection, *grid, ExtFormat::Dbase3, db, {}).outcome, TableTransferOutcome::Failed);
    for (const QString &path : {dbf, db}) {
        QFile f(path);
        // Cutting 30 bytes off the end leaves each file shorter than its own header describes.
        ASSERT_TRUE(f.resize(f.size() - 30));
        const ExtFormat format = path == dbf ? ExtFormat::Dbase4 : ExtFormat::Paradox5;
        EXPECT_EQ(ext::importTable(connection, *grid, format, path, {}).outcome, TableTransferOutcome::Failed);
    }
    // No failed import, of either kind, changed the grid.
    EXPECT_EQ(shown(rowsOf(*grid)), before);
}

TEST_F(ExternalTest, SqliteExportAddsToAnExistingFileAndRefusesATakenName)
{
    const QString path = file(QStringLiteral("book.sqlite"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Sqlite, path, QStringLiteral("First")}).ok());
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Sqlite, path, QStringLiteral("Second")}).ok());
    // Table names clash regardless of letter case: FIRST is refused because First exists.
    EXPECT_EQ(ext::exportView(connection, *source, {ExtFormat::Sqlite, path, QStringLiteral("FIRST")}).outcome,
              TableTransferOutcome::Failed);
    QStringList names;
    QString error;
    ASSERT_TRUE(ext::listTables(ExtFormat::Sqlite, path, &names, &error));
    EXPECT_EQ(names, (QStringList{"First", "Second"}));
    // SQLiteCpp reads the file independently of the program.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM First").getInt(), 4);
    EXPECT_EQ(db.execAndGet("SELECT PMaker FROM Second WHERE PNumber = 'Ж-2'").getString(), "Завод \"Прибор\"");
}

TEST_F(ExternalTest, OwnDatabaseUnderTheAccessFilterIsReadAsSqlite)
{
    QStringList names;
    QString error;
    // The program's own SQLite database, offered under the Access filter, is recognised and listed
    // as SQLite.
    ASSERT_TRUE(ext::listTables(ExtFormat::Access, connection.path(), &names, &error)) << error.toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Src")));
    const TableTransferResult r =
        ext::importTable(connection, *grid, ExtFormat::Access, connection.path(), QStringLiteral("Src"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(shown(rowsOf(*grid)), shown(rowsOf(*source)));
    // A file that does not exist fails rather than producing an empty table.
    EXPECT_EQ(
        ext::importTable(connection, *grid, ExtFormat::Access, file(QStringLiteral("nothing.mdb")), QStringLiteral("x"))
            .outcome,
        TableTransferOutcome::Failed);
}

TEST_F(ExternalTest, ExcelExportAddsASheetToAnExistingWorkbookKeepingTheRest)
{
    const QString path = file(QStringLiteral("book.xls"));
    ASSERT_TRUE(ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("First")}).ok());
    // The second sheet has only two columns and three rows, those with a value, so it differs from
    // the first in shape.
    showSource(QStringLiteral("SELECT PNumber, PWhen FROM Src WHERE PValue IS NOT NULL"));
    const TableTransferResult second =
        ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("Second")});
    ASSERT_TRUE(second.ok()) << second.error.toStdString();

    // A clash in another letter case, or too many rows for a sheet: refused, the book unchanged.
    const QByteArray before = fileBytes(path);
    EXPECT_EQ(ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("FIRST")}).outcome,
              TableTransferOutcome::Failed);
    showSource(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65536) SELECT i FROM n"));
    EXPECT_EQ(ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("Third")}).outcome,
              TableTransferOutcome::Failed);
    EXPECT_EQ(fileBytes(path), before);
    // Only book.xls remains: no backup or temporary copy of the workbook is left.
    EXPECT_EQ(folderEntries().filter(QStringLiteral("book")), QStringList{"book.xls"});
    EXPECT_EQ(folderEntries().filter(QStringLiteral(".rt519-")), QStringList());

    QStringList names;
    QString error;
    ASSERT_TRUE(ext::listTables(ExtFormat::Excel, path, &names, &error)) << error.toStdString();
    // The listing gives each sheet under its plain name and again with a "$" suffix, plain names
    // first.
    EXPECT_EQ(names, (QStringList{"First", "Second", "First$", "Second$"}));
    // freexl sees both sheets whole; both tables import.
    const XlsReadBack freexl(path);
    ASSERT_TRUE(freexl.isOpen());
    const QList<XlsSheet> sheets = freexl.sheets();
    ASSERT_EQ(sheets.size(), 2);
    // The row counts include the header row: four data rows for First, three for Second.
    EXPECT_EQ(sheets[0].name + QString::number(sheets[0].rows), QStringLiteral("First5"));
    EXPECT_EQ(sheets[1].name + QString::number(sheets[1].rows), QStringLiteral("Second4"));
    EXPECT_EQ(freexl.cell(1, 2, 0).toString(), QStringLiteral("Ж-2"));
    ASSERT_TRUE(ext::importTable(connection, *grid, ExtFormat::Excel, path, QStringLiteral("First")).ok());
    EXPECT_EQ(grid->recordCount(), 4);
    const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Excel, path, QStringLiteral("Second"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(shown(rowsOf(*grid)),
              (QStringList{"123456789|2024-03-01 13:45:59", "Ж-2|1999-12-31 23:59:59", "N4|2000-02-29 00:00:00"}));
    // The timestamp column comes back as DateTime, not as text or number.
    EXPECT_EQ(grid->column(1).kind, ColumnKind::DateTime);
}

TEST_F(ExternalTest, AccessTableWithBlanksInItsNameIsReadWithItsKinds)
{
    // A Jet 4 file laid out by the tests (no Access file can be had here); mdbtools
    // reads it as it reads one written by Access.
    const QString table = QStringLiteral("Список счётчиков 2024");
    JetFile jet;
    jet.addTable(table,
                 {{QStringLiteral("Номер"), JetType::Text, 16},
                  {QStringLiteral("Изготовитель"), JetType::Text, 50},
                  {QStringLiteral("Год"), JetType::Long},
                  {QStringLiteral("Адрес"), JetType::Text, 100},
                  {QStringLiteral("Показание"), JetType::Double},
                  {QStringLiteral("Поверен"), JetType::DateTime},
                  {QStringLiteral("Фазы"), JetType::Short},
                  {QStringLiteral("Годен"), JetType::Boolean}},
                 {{QStringLiteral("Ж-2"), QStringLiteral("Завод \"Прибор\""), 2019, QStringLiteral("ул. Ленина, 5"),
                   220.125, QDateTime(QDate(2024, 3, 1), QTime(13, 45, 59)), 3, true},
                  {QStringLiteral("N3"), QVariant(), QVariant(), QStringLiteral("Ёлка"), QVariant(), QVariant(),
                   QVariant(), false},
                  {QStringLiteral("123456789"), QStringLiteral("Энергомера"), -2147483647, QStringLiteral("x"), -0.5,
                   QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), -1, true}});
    // A system table is added alongside, so the listing below can be checked to leave it out.
    jet.addTable(QStringLiteral("MSysACEs"), {{QStringLiteral("ACM"), JetType::Long}}, {}, 0x80000002);
    const QString path = file(QStringLiteral("meters.mdb"));
    ASSERT_TRUE(jet.save(path));

    QStringList names;
    QString error;
    ASSERT_TRUE(ext::listTables(ExtFormat::Access, path, &names, &error)) << error.toStdString();
    EXPECT_EQ(names, QStringList{table});  // system tables are not offered
    const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Access, path, table);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.rows, 3);
    QStringList kinds;
    for (int c = 0; c < grid->columnCount(); ++c)
        kinds.append(grid->columnName(c) + QLatin1Char(' ') + grid->column(c).declaredType);
    // Each Jet type maps to a declared type; text keeps its length, as in TEXT(16).
    EXPECT_EQ(kinds, (QStringList{"Номер TEXT(16)", "Изготовитель TEXT(50)", "Год INTEGER", "Адрес TEXT(100)",
                                  "Показание REAL", "Поверен DATETIME", "Фазы SMALLINT", "Годен BOOLEAN"}));
    EXPECT_EQ(shown(rowsOf(*grid)),
              (QStringList{"Ж-2|Завод \"Прибор\"|2019|ул. Ленина, 5|220.125|2024-03-01 13:45:59|3|1",
                           "N3|<null>|<null>|Ёлка|<null>|<null>|<null>|0",
                           "123456789|Энергомера|-2147483647|x|-0.5|1999-12-31 23:59:59|-1|1"}));
    EXPECT_TRUE(externalColumnsFit(*grid));
}

TEST_F(ExternalTest, AccessDatesReadRightOverTheWholeRangeOrAsMissing)
{
    // The stored doubles as Access writes them, in each kind of file Access makes.
    const QList<std::pair<QVariant, const char *>> cases = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "1899-12-30 00:00:00"},
        {-0.5, "1899-12-30 12:00:00"},  // the day's own time, though the number is negative
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), "1899-12-29 06:00:00"},  // -1.25
        {QDateTime(QDate(1850, 6, 15), QTime(18, 30, 15)), "1850-06-15 18:30:15"},
        {QDateTime(QDate(100, 1, 1), QTime(0, 0)), "0100-01-01 00:00:00"},
        {QDateTime(QDate(100, 1, 1), QTime(23, 59, 59)), "0100-01-01 23:59:59"},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), "1900-01-01 12:00:00"},
        {QDateTime(QDate(2024, 2, 29), QTime(8, 15, 30)), "2024-02-29 08:15:30"},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "9999-12-31 23:59:59"},
        {-2.0 + -0.999999999, "1899-12-29 00:00:00"},  // a hair short of midnight
        {QVariant(), nullptr},
        {-657435.0, "0099-12-31 00:00:00"},  // before Access's own years, as the predecessor stored some
        {-693594.0, nullptr},                // 0000-12-31
        {2958466.0, nullptr},                // 10000-01-01
        {1e300, nullptr},
        {-1e300, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
    };
    QList<QVariantList> rows;
    // Each row carries its case index in column N, so results are matched to cases by that number,
    // not by read order.
    for (int i = 0; i < cases.size(); ++i)
        rows.append({i, cases[i].first});
    for (const auto &[version, name] :
         {std::pair{JetVersion::Jet3, "jet3.mdb"}, std::pair{JetVersion::Jet4, "jet4.mdb"},
          std::pair{JetVersion::Ace, "ace.accdb"}}) {
        SCOPED_TRACE(name);
        JetFile jet(version);
        jet.addTable(QStringLiteral("Поверки"),
                     {{QStringLiteral("N"), JetType::Long}, {QStringLiteral("Дата"), JetType::DateTime}}, rows);
        const QString path = file(QString::fromLatin1(name));
        ASSERT_TRUE(jet.save(path));
        QString error;
        // The table is read through the reader directly, so dates that cannot be shown arrive as
        // null cells rather than failing an import.
        auto reader = ext::openTable(ExtFormat::Access, path, QStringLiteral("Поверки"), &error);
        ASSERT_NE(reader, nullptr) << error.toStdString();
        EXPECT_EQ(reader->columns().value(1).kind, ExtKind::DateTime);
        ExtRow row;
        int read = 0;
        while (reader->next(row)) {
            ASSERT_EQ(row.size(), 2);
            const int i = row[0].toInt();
            ASSERT_TRUE(i >= 0 && i < cases.size());
            const char *expected = cases[i].second;
            // Cases with no expected text must read as null, not as a clamped or wrapped date.
            EXPECT_EQ(show(row[1]), expected ? QString::fromLatin1(expected) : QStringLiteral("<null>"))
                << "case " << i;
            ++read;
        }
        // Unreadable dates must not set the reader's error or stop it early; every row is read.
        EXPECT_TRUE(reader->error().isEmpty()) << reader->error().toStdString();
        EXPECT_EQ(read, cases.size());
    }
}

// The predecessor stored 0001-01-01 for an impossible date, and early years occur in its
// archives: the grid shows them as they are, not shifted into this century or dropped.
TEST_F(ExternalTest, AnAccessTableWithDatesOfTheFirstCenturyImportsThemAsTheyAre)
{
    JetFile jet(JetVersion::Jet4);
    jet.addTable(QStringLiteral("Поверки"),
                 {{QStringLiteral("N"), JetType::Long}, {QStringLiteral("Дата"), JetType::DateTime}},
                 {{1, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
                  {2, QDateTime(QDate(99, 12, 31), QTime(23, 59, 59))},
                  {3, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))}});
    const QString path = file(QStringLiteral("early.mdb"));
    ASSERT_TRUE(jet.save(path));
    // The whole import path, not only the reader, must keep years below 100 as they are.
    const TableTransferResult r =
        ext::importTable(connection, *grid, ExtFormat::Access, path, QStringLiteral("Поверки"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(shown(rowsOf(*grid)),
              (QStringList{"1|0001-01-01 00:00:00", "2|0099-12-31 23:59:59", "3|2024-05-06 07:08:09"}));
}

TEST_F(ExternalTest, ReplacingADbaseOrParadoxFileSwapsInTheNewOneOnlyWhenItIsWhole)
{
    const QByteArray old("the old table, to be kept whole until the new one is");
    for (const auto &[format, name] :
         {std::pair{ExtFormat::Dbase4, "Types.dbf"}, std::pair{ExtFormat::Paradox7, "Types.db"}}) {
        SCOPED_TRACE(name);
        const QString path = file(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        const QStringList entries = folderEntries();
        // The fourth field asks for the existing file to be replaced.
        const ExportTarget target{format, path, QStringLiteral("Types"), true};

        // Failures: a value the format cannot hold, a cancel, a file marked read-only.
        showSource(QStringLiteral("SELECT PNumber, printf('%300s', PNumber) AS PLong FROM Src"));
        EXPECT_EQ(ext::exportView(connection, *source, target).outcome, TableTransferOutcome::Failed);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(folderEntries(), entries);
        // 5000 rows so the progress callback is called; it returns false at once, which must give
        // Cancelled rather than Failed.
        showSource(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n"));
        EXPECT_EQ(ext::exportView(connection, *source, target, [](qint64, qint64) { return false; }).outcome,
                  TableTransferOutcome::Cancelled);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(folderEntries(), entries);
        showSource(QStringLiteral("SELECT * FROM Src ORDER BY rowid"));
        // With the file read-only, replacing it must fail and leave it as it was.
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        EXPECT_EQ(ext::exportView(connection, *source, target).outcome, TableTransferOutcome::Failed);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(folderEntries(), entries);
        // Write permission is restored so the replacing export further down can succeed.
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        // Not asked to replace: refused as before.
        EXPECT_EQ(ext::exportView(connection, *source, {format, path, QStringLiteral("Types")}).outcome,
                  TableTransferOutcome::Failed);
        EXPECT_EQ(fileBytes(path), old);

        // Success: the new table in the old one's place, nothing else left.
        const TableTransferResult r = ext::exportView(connection, *source, target);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // After a successful replace the folder holds exactly the entries it held before: no
        // temporary or backup file.
        EXPECT_EQ(folderEntries(), entries);
        ASSERT_TRUE(ext::importTable(connection, *grid, format, path, {}).ok());
        EXPECT_EQ(grid->recordCount(), 4);
        // The new file keeps the old one's owner-write and group-read permissions.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::ReadGroup),
                  QFile::WriteOwner | QFile::ReadGroup);
    }
}
