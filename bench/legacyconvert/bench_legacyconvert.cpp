// Converts a synthetic archive of the previous version and prints rows per second. See
// CMakeLists.txt beside this file. Started as "list <file>" or "read <file> <table>" it
// is the stand-in helper instead.
#include "external/ExternalTable.h"
#include "external/LegacyArchive.h"
#include "external/MdbStream.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Rows of each table for an archive of about `total` rows: results and slices are most
// of any real archive.
qint64 rowsOf(const QString &table, qint64 total)
{
    const qint64 meters = std::max<qint64>(1, total / 600);
    if (table == QLatin1String("TTip"))
        return std::max<qint64>(1, meters / 20);
    if (table == QLatin1String("TIdent"))
        return meters;
    if (table == QLatin1String("TResult"))
        return total / 5;
    if (table == QLatin1String("TDataProfile"))
        return total / 60;
    if (table == QLatin1String("TProfile"))
        return total / 60 * 48;
    if (table == QLatin1String("TTableTip"))
        return 10;
    return 0;  // the exchange buffer: empty
}

ExtKind kindOf(const ColumnInfo &c)
{
    switch (c.kind) {
        case ColumnKind::Integer: return ExtKind::Integer;
        case ColumnKind::Real: return ExtKind::Float;
        case ColumnKind::DateTime: return ExtKind::DateTime;
        case ColumnKind::Blob: return ExtKind::Binary;
        default: return ExtKind::Text;
    }
}

QVariant cell(const QString &table, const ColumnInfo &c, qint64 key, qint64 total)
{
    if (c.name == QLatin1String("PIndex"))
        return key;
    if (c.name == QLatin1String("PSecIndex")) {
        const QString parent = table == QLatin1String("TIdent")     ? QStringLiteral("TTip")
                               : table == QLatin1String("TProfile") ? QStringLiteral("TDataProfile")
                                                                    : QStringLiteral("TIdent");
        return 1 + (key - 1) % rowsOf(parent, total);
    }
    switch (c.kind) {
        case ColumnKind::Integer: return qint64(key % 3);
        case ColumnKind::Real: return double(key) * 0.125;
        case ColumnKind::DateTime:
            // One reading a minute from 2010 on (local time would ask the zone at every call).
            return ext::isoDateTime(ext::dayNumber(2010, 1, 1) + key / 1440, key % 1440 * 60000);
        case ColumnKind::Blob: return {};
        default: return QStringLiteral("Т-%1").arg(key % 100000);
    }
}

int helper(const QStringList &args, qint64 total)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    if (args.value(1) == QLatin1String("list")) {
        for (const QString &t : legacyAllTables())
            out.write(mdbstream::tableFrame(t));
    } else {
        const QString table = args.value(3);
        const TableInfo *info = Schema::table(table);
        if (!info)
            return 1;
        for (const ColumnInfo &c : info->columns)
            out.write(mdbstream::columnFrame({c.name, kindOf(c), c.textSize}));
        const qint64 n = rowsOf(table, total);
        out.write(mdbstream::countFrame(n));
        QByteArray chunk;
        for (qint64 key = 1; key <= n; ++key) {
            ExtRow row;
            for (const ColumnInfo &c : info->columns)
                row.append(cell(table, c, key, total));
            chunk += mdbstream::rowFrame(row);
            if (chunk.size() > (1 << 16)) {
                out.write(chunk);
                chunk.clear();
            }
        }
        out.write(chunk);
    }
    out.write(mdbstream::endFrame());
    return 0;
}

// Converts `path` (in a folder of its own) and prints the rate.
int convertAndReport(const QString &path, const QString &what)
{
    QElapsedTimer timer;
    timer.start();
    const LegacyConversion run = convertLegacyArchive(path);
    const double seconds = timer.elapsed() / 1000.0;
    if (run.outcome != LegacyConversion::Done) {
        std::fprintf(stderr, "not converted: %s\n", qPrintable(run.error));
        return 1;
    }
    std::printf("%s: %lld rows in %.2f s: %.0f rows/s (%lld left out)\n", qPrintable(what),
                static_cast<long long>(run.rowsStored()), seconds, run.rowsStored() / seconds,
                static_cast<long long>(run.rejects.size()));
    return 0;
}

int convertRealFile(const QString &original)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EnergyDB.mdb"));
    if (!QFile::copy(original, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(original));
        return 1;
    }
    return convertAndReport(path, original);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qint64 total = qEnvironmentVariableIsSet("RT519_BENCH_ROWS") ? qgetenv("RT519_BENCH_ROWS").toLongLong()
                         : args.size() == 2                            ? args[1].toLongLong()
                                                                       : 600000;
    if (args.size() >= 3)
        return helper(args, total);
    // With RT519_LEGACY_FILE (made by bench_legacy) a real Jet file is converted through
    // the real reader, on a copy: the conversion renames what it takes over.
    const QString realFile = qEnvironmentVariable("RT519_LEGACY_FILE");
    if (!realFile.isEmpty())
        return convertRealFile(realFile);
    qputenv("RT519_BENCH_ROWS", QByteArray::number(total));
    qputenv("RT519_MDBREAD", QFile::encodeName(QCoreApplication::applicationFilePath()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EnergyDB.mdb"));
    QByteArray header(4096, '\0');
    header.replace(4, 15, "Standard Jet DB");
    header[0x14] = 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return 1;
    file.close();
    return convertAndReport(path, QStringLiteral("synthetic archive"));
}
