/*
 * Holds the table of external formats that the rest of the code consults. makeFormats builds one
 * ExternalFormat row per ExtFormat value, in enum order, so formatOf can index the table by the
 * enum's integer value. Each row bundles a signature test over a file's first bytes, optional
 * list, open and create functions, and naming rules; the public functions fetch a row and call
 * through it. openTable refuses a file before any reader runs unless the row's signature accepts
 * the bytes read by head(). The Access row decides per file whether the SQLite or the MDB unit
 * handles it.
 */
#include "external/ExternalFormats.h"

#include "external/ExternalTable.h"
#include "external/MdbTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ext {
namespace {

// Reads a little-endian 16-bit value at byte offset `at`; the caller must have checked that at + 1
// lies inside b. Example: bytes 0x21 0x00 at offset 8 give 33.
quint16 le16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

bool dbaseHeader(const QByteArray &b)
{
    // A head of fewer than 32 bytes is never taken as a dBASE header, and that includes the empty
    // head of a file that could not be opened.
    if (b.size() < 32)
        return false;
    // Only these values of the first byte are accepted. The set is function-local static, so it is
    // built once.
    static const QSet<quint8> versions{0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x43,
                                       0x63, 0x83, 0x8B, 0x8C, 0xCB, 0xF5, 0xFB};
    // Bytes 2 and 3 must be a plausible month (1–12) and day (1–31). The word at offset 8 must be
    // at least 33 and the word at offset 10 at least 1.
    const quint8 month = quint8(b[2]), day = quint8(b[3]);
    const int headerLength = le16(b, 8), recordLength = le16(b, 10);
    return versions.contains(quint8(b[0])) && month >= 1 && month <= 12 && day >= 1 && day <= 31 && headerLength >= 33
           && recordLength >= 1;
}

bool paradoxHeader(const QByteArray &b)
{
    // The checks below read up to offset 0x39, so a head shorter than 0x58 bytes is rejected
    // outright.
    if (b.size() < 0x58)
        return false;
    const int headerSize = le16(b, 2);
    const quint8 type = quint8(b[4]), blockKb = quint8(b[5]), version = quint8(b[0x39]);
    // Every condition must hold. The word at offset 0 is non-zero, and the word at offset 2 is a
    // positive multiple of 0x800 (0x800, 0x1000 ...). Byte 4 is 0 or 2, byte 5 lies in 1–32, and
    // byte 0x39 in 3–0x0C.
    return le16(b, 0) > 0 && headerSize > 0 && headerSize % 0x800 == 0 && (type == 0 || type == 2) && blockKb >= 1
           && blockKb <= 32 && version >= 3 && version <= 0x0C;
}

bool sqliteHeader(const QByteArray &b)
{
    // The compared 16 bytes include the trailing NUL, which the explicit length keeps. A shorter
    // head can never compare equal.
    return b.left(16) == QByteArray("SQLite format 3\0", 16);
}

// A dBASE header check alone takes many Paradox tables too.
bool dbaseSignature(const QByteArray &b)
{
    return dbaseHeader(b) && !paradoxHeader(b);
}

// SQLite files as well: the export writes one in Access's place, and the import reads
// it back under the Access filter.
bool accessSignature(const QByteArray &b)
{
    // Bytes 4 to 18 must read one of the two texts; a head too short for that gives a shorter
    // slice, which matches neither.
    return b.mid(4, 15) == "Standard Jet DB" || b.mid(4, 15) == "Standard ACE DB" || sqliteHeader(b);
}

bool oleSignature(const QByteArray &b)
{
    return b.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

bool listAccess(const QString &path, QStringList *names, QString *error)
{
    // The choice is made per file, so the Access row lists either an SQLite file written by the
    // export or an MDB file.
    return isSqliteFile(path) ? listSqlite(path, names, error) : listMdb(path, names, error);
}

std::unique_ptr<TableReader> openAccess(const QString &path, const QString &table, QString *error)
{
    return isSqliteFile(path) ? openSqlite(path, table, error) : openMdb(path, table, error);
}

// The dBASE unit reads one table per file, so the table name is ignored.
std::unique_ptr<TableReader> openDbase(const QString &path, const QString &, QString *error)
{
    return openDbf(path, error);
}

std::unique_ptr<TableReader> openParadoxTable(const QString &path, const QString &, QString *error)
{
    return openParadox(path, error);
}

std::unique_ptr<TableWriter> createDbase(const QString &path, const QString &, const QList<ExtColumn> &columns,
                                         QString *error)
{
    return createDbf(path, columns, error);
}

// Bakes the Paradox version (50 or 70) into a plain function of the shape a row's create pointer
// needs, since that pointer cannot carry a bound argument.
template <int version>
std::unique_ptr<TableWriter> createParadoxVersion(const QString &path, const QString &table,
                                                  const QList<ExtColumn> &columns, QString *error)
{
    return createParadox(path, table, version, columns, error);
}

// Both a sheet name and a defined name: a letter or "_" first, then letters, digits,
// "_" and "."; nothing a cell reference could be read as.
bool validSheetName(const QString &name)
{
    // The first pattern allows 1 to 31 characters in all. The second rejects A1-style names of up
    // to three letters plus digits ("AB12") and R1C1-style ones ("R", "c3", "R2C5"). "Sales_1"
    // passes both.
    static const QRegularExpression defined(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.]{0,30}$"));
    static const QRegularExpression cell(QStringLiteral("^([A-Za-z]{1,3}\\d+|[Rr]\\d*([Cc]\\d*)?|[Cc]\\d*)$"));
    return defined.match(name).hasMatch() && !cell.match(name).hasMatch();
}

bool validSqlName(const QString &name)
{
    // Allows up to 128 characters, and refuses any name starting with sqlite_ in any letter case.
    // An empty name is left to validTableName's common rule.
    return name.size() <= 128 && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

ExternalFormat dbase(ExtFormat id, const char *label, int exportPlace)
{
    // One label feeds both the dialog label and the filter, e.g. "dBASE IV" and "dBASE IV
    // (*.dbf)".
    const QString name = QLatin1String(label);
    // There is no list function, so each .dbf file is its own table, named by the file's base
    // name.
    return {.id = id,
            .label = name,
            .filter = name + QStringLiteral(" (*.dbf)"),
            .suffix = QStringLiteral("dbf"),
            .exportPlace = exportPlace,
            .signature = dbaseSignature,
            .open = openDbase,
            .create = createDbase};
}

ExternalFormat paradox(ExtFormat id, const char *label, int exportPlace,
                       std::unique_ptr<TableWriter> (*create)(const QString &, const QString &,
                                                              const QList<ExtColumn> &, QString *))
{
    const QString name = QLatin1String(label);
    // A null create keeps the row out of exportFormats, as for the 3.x and 4.x rows below.
    return {.id = id,
            .label = name,
            .filter = name + QStringLiteral(" (*.db)"),
            .suffix = QStringLiteral("db"),
            .exportPlace = exportPlace,
            .signature = paradoxHeader,
            .open = openParadoxTable,
            .create = create};
}

// Rows in the order of ExtFormat. No library creates Access files here; a
// self-contained SQLite file takes its place, first in the export dialog.
QList<ExternalFormat> makeFormats()
{
    // Access and SQLite share these picker headings.
    const QString databaseRu = QStringLiteral("Таблицы базы \"%1\"");
    const QString databaseEn = QStringLiteral("Tables of database \"%1\"");
    // Rows must stay in ExtFormat order because formatOf indexes this list by the enum value; a
    // row out of place would answer for another format. The Access row has no create and keeps
    // exportPlace -1, so it is only read.
    return {
        {.id = ExtFormat::Access,
         .label = QStringLiteral("Access"),
         .filter = QStringLiteral("Access (*.mdb)"),
         .suffix = QStringLiteral("mdb"),
         .signature = accessSignature,
         .list = listAccess,
         .open = openAccess,
         .validName = validSqlName,
         .pickerRu = databaseRu,
         .pickerEn = databaseEn},
        dbase(ExtFormat::Dbase3, "dBASE III", 1),
        dbase(ExtFormat::Dbase4, "dBASE IV", 2),
        paradox(ExtFormat::Paradox3, "Pradox 3.x", -1, nullptr),
        paradox(ExtFormat::Paradox4, "Pradox 4.x", -1, nullptr),
        paradox(ExtFormat::Paradox5, "Pradox 5.x", 3, createParadoxVersion<50>),
        paradox(ExtFormat::Paradox7, "Pradox 7.x", 4, createParadoxVersion<70>),
        {.id = ExtFormat::Excel,
         .label = QStringLiteral("Microsoft Excel"),
         .filter = QStringLiteral("Microsoft Excel (*.xls)"),
         .suffix = QStringLiteral("xls"),
         .exportPlace = 5,
         .signature = oleSignature,
         .list = listXls,
         .open = openXls,
         .create = createXls,
         .addsToFile = true,
         .maxRows = 65535,  // 65,536 with the title row
         .validName = validSheetName,
         .holdsRows = xlsHoldsRows,
         .pickerRu = QStringLiteral("Таблицы книги \"%1\""),
         .pickerEn = QStringLiteral("Tables of workbook \"%1\"")},
        {.id = ExtFormat::Sqlite,
         .label = QStringLiteral("SQLite database"),
         .filter = QStringLiteral("SQLite database (*.sqlite)"),
         .suffix = QStringLiteral("sqlite"),
         .exportPlace = 0,
         .signature = sqliteHeader,
         .list = listSqlite,
         .open = openSqlite,
         .create = createSqlite,
         .addsToFile = true,
         .validName = validSqlName,
         .pickerRu = databaseRu,
         .pickerEn = databaseEn},
    };
}

QByteArray head(const QString &path, int size)
{
    // An open failure returns an empty array, which every signature test above rejects; a short
    // file yields fewer bytes than asked.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(size);
}

}  // namespace

const QList<ExternalFormat> &formats()
{
    // A function-local static, built once on first use and kept for the program's life, so the
    // references formatOf hands out stay valid.
    static const QList<ExternalFormat> rows = makeFormats();
    return rows;
}

const ExternalFormat &formatOf(ExtFormat f)
{
    // Indexes by the enum's integer value, which holds only while makeFormats lists rows in
    // ExtFormat order.
    return formats().at(int(f));
}

QList<ExternalFormat> exportFormats()
{
    QList<ExternalFormat> out;
    // Only rows with a create function are kept. stable_sort then orders them by exportPlace:
    // Sqlite, Dbase3, Dbase4, Paradox5, Paradox7, Excel.
    for (const ExternalFormat &f : formats())
        if (f.create)
            out.append(f);
    std::stable_sort(out.begin(), out.end(),
                     [](const ExternalFormat &a, const ExternalFormat &b) { return a.exportPlace < b.exportPlace; });
    return out;
}

bool namesTablesInside(ExtFormat f)
{
    return formatOf(f).list != nullptr;
}

QString suffixOf(ExtFormat f)
{
    return formatOf(f).suffix;
}

bool validTableName(ExtFormat f, const QString &name)
{
    // Rejects an empty or blank name and any name with leading or trailing white space, such as "
    // T". Control characters are refused next, for every format.
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    const auto valid = formatOf(f).validName;
    // A format without its own rule (dBASE, Paradox) accepts any name that passed the common
    // checks.
    return !valid || valid(name);
}

bool isSqliteFile(const QString &path)
{
    // Reads only the 16 bytes the SQLite test compares.
    return sqliteHeader(head(path, 16));
}

bool hasSignature(ExtFormat f, const QString &path)
{
    // The head is at most 128 bytes, which covers the offsets every signature test above reads.
    return formatOf(f).signature(head(path, 128));
}

bool listTables(ExtFormat f, const QString &path, QStringList *names, QString *error)
{
    // Clearing first means a failed call never leaves stale entries in names.
    names->clear();
    if (const auto list = formatOf(f).list)
        return list(path, names, error);
    // Without a list function the file is its one table: "orders.dbf" gives "orders".
    names->append(QFileInfo(path).completeBaseName());
    return true;
}

std::unique_ptr<TableReader> openTable(ExtFormat f, const QString &path, const QString &table, QString *error)
{
    // The signature is checked before the format's open function runs, so a file picked under the
    // wrong filter fails with this one message. error must not be null.
    if (!hasSignature(f, path)) {
        *error = QStringLiteral("%1 is not a file of the chosen format").arg(path);
        return nullptr;
    }
    return formatOf(f).open(path, table, error);
}

std::unique_ptr<TableWriter> createTable(ExtFormat f, const QString &path, const QString &table,
                                         const QList<ExtColumn> &columns, QString *error)
{
    // A row without create (Access, Paradox 3.x and 4.x) yields this error instead of a writer.
    if (const auto create = formatOf(f).create)
        return create(path, table, columns, error);
    *error = QStringLiteral("No writer for this format");
    return nullptr;
}

}  // namespace ext
