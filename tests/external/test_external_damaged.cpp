// Damaged Paradox tables, Excel workbooks and Access files, of the kinds the fuzzers found, are refused
// with the ordinary failed-import outcome before the format library can stall on them or
// allocate what their headers claim; the undamaged file still reads.
#include "ExternalFixture.h"
#include "external/MdbLibrary.h"

#include <QtEndian>
#include <functional>

namespace {

using Damage = std::function<void(QByteArray &)>;

struct Case {
    const char *what;
    Damage damage;
};

quint16 get16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 get32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// Paradox: the header's sizes, counts and block numbers, and the head of data block 1.
constexpr qsizetype kHeaderSize = 0x02, kBlockKb = 0x05, kRecords = 0x06, kFileBlocks = 0x0C, kFirstBlock = 0x0E,
                    kLastBlock = 0x10, kFields = 0x21, kEncryption = 0x25;
qsizetype firstBlockHead(const QByteArray &b)
{
    return get16(b, kHeaderSize);
}

const Case paradoxCases[] = {
    // What the fuzzer found: a password flag, under which pxlib decrypts the blocks and walks
    // a chain that never ends.
    {"password flag", [](QByteArray &b) { put32(b, kEncryption, 0x00f8ff00); }},
    {"data block chain loops", [](QByteArray &b) { put16(b, firstBlockHead(b), 1); }},
    {"next data block past the file", [](QByteArray &b) { put16(b, firstBlockHead(b), 0x6156); }},
    {"header size past the file", [](QByteArray &b) { put16(b, kHeaderSize, 0xF000); }},
    {"header size below the header", [](QByteArray &b) { put16(b, kHeaderSize, 0x100); }},
    {"more blocks than the file holds", [](QByteArray &b) { put16(b, kFileBlocks, 500); }},
    {"first block beyond the blocks", [](QByteArray &b) { put16(b, kFirstBlock, 7); }},
    {"last block not the chain's end", [](QByteArray &b) { put16(b, kLastBlock, 0); }},
    {"field count beyond the header", [](QByteArray &b) { put16(b, kFields, 2000); }},
    {"no block size", [](QByteArray &b) { b[kBlockKb] = 0; }},
    {"record size not the fields' sum", [](QByteArray &b) { put16(b, 0, quint16(get16(b, 0) - 1)); }},
    {"more records than the blocks hold", [](QByteArray &b) { put32(b, kRecords, 1000000); }},
    {"not a data table", [](QByteArray &b) { b[4] = 1; }},
    {"cut short", [](QByteArray &b) { b.truncate(3000); }},
};

// OLE2 (the workbook's container): header fields, the FAT and the directory.
constexpr qsizetype kSectorShift = 0x1E, kFatSectors = 0x2C, kFirstDirectory = 0x30, kFirstMiniFat = 0x3C,
                    kDifatSectors = 0x48, kFirstFatSector = 0x4C;
constexpr qsizetype kEntrySize = 0x80, kEntryNameBytes = 0x40, kEntryLeft = 0x44, kEntryRight = 0x48,
                    kEntryChild = 0x4C, kEntryStart = 0x74, kEntrySize32 = 0x78;
qsizetype sector(const QByteArray &b, quint32 n)
{
    return qsizetype(n + 1) << get16(b, kSectorShift);
}
qsizetype fatEntry(const QByteArray &b, quint32 n)
{
    return sector(b, get32(b, kFirstFatSector)) + 4 * n;
}
qsizetype directoryEntry(const QByteArray &b, int n)
{
    return sector(b, get32(b, kFirstDirectory)) + n * kEntrySize;
}
// Entry 0 is the root (holding the mini stream), entry 1 the workbook stream.
qsizetype workbookMiniFatEntry(const QByteArray &b)
{
    return sector(b, get32(b, kFirstMiniFat)) + 4 * get32(b, directoryEntry(b, 1) + kEntryStart);
}

const Case excelCases[] = {
    // What the fuzzer found: a root entry claiming 4 GB, which the cell library then in use allocated.
    {"root entry claims 4 GB", [](QByteArray &b) { put32(b, directoryEntry(b, 0) + kEntrySize32, 0xFCFFFA80); }},
    {"workbook claims more than the file",
     [](QByteArray &b) { put32(b, directoryEntry(b, 1) + kEntrySize32, 0x100000); }},
    {"unknown sector size", [](QByteArray &b) { put16(b, kSectorShift, 13); }},
    {"more FAT sectors than the file holds", [](QByteArray &b) { put32(b, kFatSectors, 1000); }},
    {"FAT sector past the file", [](QByteArray &b) { put32(b, kFirstFatSector, 5000); }},
    {"more DIFAT sectors than the file holds", [](QByteArray &b) { put32(b, kDifatSectors, 1000); }},
    {"directory chain loops",
     [](QByteArray &b) { put32(b, fatEntry(b, get32(b, kFirstDirectory)), get32(b, kFirstDirectory)); }},
    {"mini FAT chain leaves the file", [](QByteArray &b) { put32(b, fatEntry(b, get32(b, kFirstMiniFat)), 9999); }},
    {"workbook's mini chain loops",
     [](QByteArray &b) { put32(b, workbookMiniFatEntry(b), get32(b, directoryEntry(b, 1) + kEntryStart)); }},
    {"cut short", [](QByteArray &b) { b.truncate(1024); }},
    // The directory's tree: libgsf reads what hangs beside the root as a further root and
    // loses it (what the fuzzer found); the rest names entries that are not there.
    {"root entry with a sibling", [](QByteArray &b) { put32(b, directoryEntry(b, 0) + kEntryRight, 1); }},
    {"entry outside the directory", [](QByteArray &b) { put32(b, directoryEntry(b, 1) + kEntryLeft, 4000); }},
    {"entry reached twice", [](QByteArray &b) { put32(b, directoryEntry(b, 1) + kEntryRight, 1); }},
    {"empty entry in the tree", [](QByteArray &b) { put32(b, directoryEntry(b, 1) + kEntryLeft, 2); }},
    {"stream with children", [](QByteArray &b) { put32(b, directoryEntry(b, 1) + kEntryChild, 2); }},
    {"name longer than its field", [](QByteArray &b) { put16(b, directoryEntry(b, 1) + kEntryNameBytes, 66); }},
};

class DamagedFiles : public ExternalTest {
protected:
    // The source rows exported to `name`, then damaged in each way in turn: every damaged
    // copy is refused (and listed as nothing), the undamaged one reads all four rows.
    void expectRefused(ExtFormat format, const char *name, const QString &table, const Case *begin, const Case *end)
    {
        const QString path = file(QString::fromLatin1(name));
        ASSERT_TRUE(ext::exportView(connection, *source, {format, path, table}).ok());
        const QByteArray sound = readTestFile(path);
        ASSERT_TRUE(ext::importTable(connection, *grid, format, path, table).ok());
        EXPECT_EQ(grid->recordCount(), 4);
        for (const Case *c = begin; c != end; ++c) {
            SCOPED_TRACE(c->what);
            QByteArray damaged = sound;
            c->damage(damaged);
            ASSERT_NE(damaged, sound);
            writeTestFile(path, damaged);
            const TableTransferResult r = ext::importTable(connection, *grid, format, path, table);
            EXPECT_EQ(r.outcome, TableTransferOutcome::Failed) << r.error.toStdString();
            QStringList tables;
            QString error;
            if (format == ExtFormat::Excel) {
                EXPECT_FALSE(ext::listTables(format, path, &tables, &error));
            }
        }
    }
};

}  // namespace

TEST_F(DamagedFiles, ParadoxTableWithHeaderAtOddsWithTheFileIsRefused)
{
    expectRefused(ExtFormat::Paradox7, "meters.db", QStringLiteral("meters"), std::begin(paradoxCases),
                  std::end(paradoxCases));
}

TEST_F(DamagedFiles, WorkbookWithContainerAtOddsWithTheFileIsRefused)
{
    expectRefused(ExtFormat::Excel, "meters.xls", QStringLiteral("Meters"), std::begin(excelCases),
                  std::end(excelCases));
}

// The file the fuzzer found: the root entry has the workbook beside it instead of under it.
// Refused with the message of any unreadable workbook, as an import and as the target of
// an export, before libgsf reads it (which lost memory on it).
TEST_F(DamagedFiles, WorkbookWithASecondRootIsRefusedBeforeTheContainerLibraryReadsIt)
{
    const QString path = file(QStringLiteral("damaged-root-siblings.xls"));
    const QByteArray damaged =
        readTestFile(QDir(sourceDataDir()).filePath(QStringLiteral("../fuzz/xls/corpus/damaged-root-siblings.xls")));
    ASSERT_FALSE(damaged.isEmpty());
    writeTestFile(path, damaged);
    QStringList tables;
    QString error;
    EXPECT_FALSE(ext::listTables(ExtFormat::Excel, path, &tables, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("not a readable workbook: "))) << error.toStdString();
    const TableTransferResult imported =
        ext::importTable(connection, *grid, ExtFormat::Excel, path, QStringLiteral("Meters"));
    EXPECT_EQ(imported.outcome, TableTransferOutcome::Failed);
    EXPECT_EQ(imported.error, error);
    const TableTransferResult exported =
        ext::exportView(connection, *source, {ExtFormat::Excel, path, QStringLiteral("Second")});
    EXPECT_EQ(exported.outcome, TableTransferOutcome::Failed);
    EXPECT_EQ(readTestFile(path), damaged);
}

TEST_F(DamagedFiles, LargeAndEmptyTablesPassTheChecks)
{
    // 300 rows: a Paradox table of five 4 KB blocks linked one to the next, a workbook
    // stream too long for the mini stream.
    QString error;
    ASSERT_TRUE(
        connection.exec(QStringLiteral("INSERT INTO Src SELECT PNumber, PMaker, PYearOutput, PAddress, PValue, PWhen "
                                       "FROM Src, (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < 74) SELECT i FROM n)"),
                        &error))
        << error.toStdString();
    for (const auto &[select, rows] :
         {std::pair{"SELECT * FROM Src", 300}, std::pair{"SELECT * FROM Src WHERE 0", 0}}) {
        showSource(QString::fromLatin1(select));
        for (const auto &[format, name] :
             {std::pair{ExtFormat::Paradox7, "t%1.db"}, std::pair{ExtFormat::Excel, "t%1.xls"}}) {
            SCOPED_TRACE(QStringLiteral("%1 rows in %2").arg(rows).arg(QLatin1String(name)).toStdString());
            const QString path = file(QString::fromLatin1(name).arg(rows));
            ASSERT_TRUE(ext::exportView(connection, *source, {format, path, QStringLiteral("t")}).ok());
            const TableTransferResult r = ext::importTable(connection, *grid, format, path, QStringLiteral("t"));
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_EQ(grid->recordCount(), rows);
        }
    }
}

// What the fuzzers found in Access files: a page map that cannot be read, of a table or of
// the catalog, which libmdb would walk as a null pointer. The helper that reads Access files
// refuses both before libmdb walks them (run here in this process, where a crash would
// show), and the program refuses the import.
TEST_F(DamagedFiles, AccessFilesWhosePageMapsCannotBeReadAreRefused)
{
    const char *const files[] = {"damaged-no-page-map.mdb", "damaged-catalog-page-map.mdb"};
    for (const char *name : files) {
        SCOPED_TRACE(name);
        const QString path = file(QString::fromLatin1(name));
        writeTestFile(
            path,
            readTestFile(QDir(sourceDataDir()).filePath(QStringLiteral("../fuzz/mdb/corpus/") + QLatin1String(name))));
        QStringList tables;
        QString error;
        if (!ext::listMdbDirect(path, &tables, &error)) {
            EXPECT_FALSE(ext::listTables(ExtFormat::Access, path, &tables, &error));
            continue;
        }
        ASSERT_FALSE(tables.isEmpty());
        for (const QString &table : tables) {
            SCOPED_TRACE(table.toStdString());
            if (ext::openMdbDirect(path, table, &error))
                continue;
            const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Access, path, table);
            EXPECT_EQ(r.outcome, TableTransferOutcome::Failed);
            tables.clear();
        }
        EXPECT_TRUE(tables.isEmpty()) << "no table of the file was refused";
    }
}
