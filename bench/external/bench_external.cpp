// Export and import rates of the external formats on a million-row query result.
#include "BenchSupport.h"
#include "Connection.h"
#include "DataView.h"
#include "ExternalTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const QString db = SyntheticArchive::ensure();
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);

    Connection connection;
    QString error;
    if (!connection.open(db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    DataView result(connection);
    // Eight columns as an archive query gives them: texts, whole numbers, readings, a time.
    result.setSql(QStringLiteral("SELECT i.PNumber, i.PMaker, i.PAddress, r.PIndex, r.PPowerType, r.PUMeasureA, "
                                 "r.PMistakeMeasure, r.PDateMeasure FROM TResult r JOIN TIdent i ON i.PIndex = r.PSecIndex LIMIT ?"),
                  {argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : qint64(1000000)});
    QElapsedTimer timer;
    timer.start();
    if (!result.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.lastError()));
        return 1;
    }
    report("query result rows", result.recordCount(), "rows");
    report("query into the grid's view", timer.elapsed() / 1000.0, "s");

    const struct {
        ExtFormat format;
        const char *name;
    } formats[] = {{ExtFormat::Dbase4, "dBASE IV"}, {ExtFormat::Paradox7, "Paradox 7"}, {ExtFormat::Paradox5, "Paradox 5"},
                   {ExtFormat::Sqlite, "SQLite"}};
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    DataView grid(connection);
    for (const auto &f : formats) {
        if (!only.isEmpty() && !QString::fromLatin1(f.name).startsWith(only))
            continue;
        const QString path = QDir(folder).filePath(QStringLiteral("bench.") + ext::suffixOf(f.format));
        QFile::remove(path);
        timer.restart();
        const TableTransferResult out = ext::exportView(connection, result, {f.format, path, QStringLiteral("bench")});
        const double exportSeconds = timer.elapsed() / 1000.0;
        if (!out.ok()) {
            std::fprintf(stderr, "%s export: %s\n", f.name, qPrintable(out.error));
            return 1;
        }
        report((std::string(f.name) + " export (written, read back, renamed)").c_str(), out.rows / exportSeconds, "rows/s");
        timer.restart();
        const TableTransferResult in = ext::importTable(connection, grid, f.format, path, QStringLiteral("bench"));
        const double importSeconds = timer.elapsed() / 1000.0;
        if (!in.ok()) {
            std::fprintf(stderr, "%s import: %s\n", f.name, qPrintable(in.error));
            return 1;
        }
        report((std::string(f.name) + " import (into the grid's view)").c_str(), in.rows / importSeconds, "rows/s");
        report((std::string(f.name) + " file size").c_str(), QFileInfo(path).size() / 1048576.0, "MiB");
        QFile::remove(path);
    }
    // Excel: a sheet's worth of rows (65,535 under the title row), written and read back.
    if (only.isEmpty() || only.startsWith(QLatin1String("Excel"))) {
        DataView sheet(connection);
        sheet.setSql(result.sql().replace(QLatin1String("LIMIT ?"), QLatin1String("LIMIT 65535")));
        if (!sheet.open())
            return 1;
        const QString path = QDir(folder).filePath(QStringLiteral("bench.xls"));
        QFile::remove(path);
        timer.restart();
        const TableTransferResult out = ext::exportView(connection, sheet, {ExtFormat::Excel, path, QStringLiteral("bench")});
        if (!out.ok()) {
            std::fprintf(stderr, "Excel export: %s\n", qPrintable(out.error));
            return 1;
        }
        report("Excel export of 65,535 rows", timer.elapsed() / 1000.0, "s");
        timer.restart();
        if (!ext::importTable(connection, grid, ExtFormat::Excel, path, QStringLiteral("bench")).ok())
            return 1;
        report("Excel import of 65,535 rows", timer.elapsed() / 1000.0, "s");
        QFile::remove(path);
    }
    report("peak memory", rssKiB() / 1024.0, "MiB");
    return 0;
}
