/*
 * Builds and caches the synthetic archive the benchmarks read, and supplies printing prompts, a
 * resident-memory probe, a --repeat parser and one-line figure output. ensure picks the folder
 * (the environment variable or the build default) and calls generate when the archive is missing
 * or a fresh one is asked for. ownCopy calls ensure, then copies the result into a bench's own
 * folder. generate creates the schema through Schema::createDatabase, then fills types, meters,
 * results, days and slices in one transaction, nesting each child under the row inserted just
 * before it.
 */
#include "BenchSupport.h"

#include "store/Schema.h"
#include "store/TDM.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

PromptButton PrintingPrompts::ask(const PromptMessage &m)
{
    // Caption and text go to standard output instead of a dialog.
    std::printf("MESSAGE [%s] %s\n", qPrintable(m.caption), qPrintable(m.text));
    // Every question is answered as if Ok were pressed, so a bench never waits for input.
    return PromptButton::Ok;
}

int repeatCount(const QStringList &args, int fallback)
{
    const qsizetype at = args.indexOf(QLatin1String("--repeat"));
    // Index 0 is the program name, so --repeat must come later and have a value after it. A
    // non-numeric or zero value parses to 0 and is raised to 1. "--repeat" as the last argument
    // gives fallback.
    return at > 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : fallback;
}

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Returns -1 when the status file cannot be read, for example where /proc is absent.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    // Returns -1 when no VmRSS line is present.
    return -1;
}

void report(const char *what, double value, const char *unit)
{
    // The name is padded to 58 columns and the value is 12 wide with 3 decimals, so the figures
    // line up.
    std::printf("%-58s %12.3f %s\n", what, value, unit);
    // Flushing keeps each line in order with stderr and qFatal output when stdout is piped.
    std::fflush(stdout);
}

namespace SyntheticArchive {

void generate(const QString &path, int version)
{
    // The old file is removed so generation starts from a newly created schema.
    QFile::remove(path);
    QString error;
    if (!Schema::createDatabase(path, &error, version))
        qFatal("%s", qPrintable(error));
    QElapsedTimer timer;
    timer.start();
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // With the journal off, no syncing and a cache of about 200,000 KiB (a negative size is in
    // KiB), only the inserts are measured. A crash would leave a broken archive, which --fresh
    // replaces.
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -200000");
    db.exec("BEGIN");
    SQLite::Statement tip(db, "INSERT INTO TTip (PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) "
                              "VALUES (?, 220, 5, 1000, 1, 2, 0)");
    SQLite::Statement ident(
        db, "INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) VALUES (?, ?, 'Завод', 2015, ?)");
    SQLite::Statement result(
        db, "INSERT INTO TResult (PSecIndex, PUMeasureA, PUMeasureB, PUMeasureC, PIMeasureA, PIMeasureB, "
            "PIMeasureC, PPowerPMeasure, PFPMeasure, PMistakeMeasure, PDateMeasure, PTimeMeasure, PRectUA, "
            "PFreq, PPowerType, PConType, PPhaseIndex, PU, PI) VALUES (?, 220.1, 220.2, 220.3, 5.01, 5.02, "
            "5.03, 3300, '0.98L', ?, ?, 10, 120, 50, 0, 0, 0, 220.2, 5.02)");
    SQLite::Statement day(db, "INSERT INTO TDataProfile (PSecIndex, PData, PInterval) VALUES (?, ?, 30)");
    SQLite::Statement slice(db, "INSERT INTO TProfile (PSecIndex, PBeginTime, PEndTime, PActEnergy, PActEnergyNot, "
                                "PReactEnergy, PReactEnergyNot) VALUES (?, ?, ?, ?, 0, ?, 0)");
    // These counters are bound as parent keys. The code relies on the new TIdent and TDataProfile
    // rows being numbered 1, 2, 3 and so on in insertion order.
    qint64 meterKey = 0;
    qint64 dayKey = 0;
    for (int t = 1; t <= kTypes; ++t) {
        tip.bind(1, QStringLiteral("ТИП%1").arg(t).toStdString());
        tip.exec();
        tip.reset();
        for (int m = 0; m < kMetersPerType; ++m) {
            ident.bind(1, t);
            ident.bind(2, QString::number(100000 + m).toStdString());
            ident.bind(3, QStringLiteral("ул. Ленина %1").arg(m).toStdString());
            ident.exec();
            ident.reset();
            ++meterKey;
            for (int r = 0; r < kResultsPerMeter; ++r) {
                result.bind(1, static_cast<int64_t>(meterKey));
                result.bind(2, 0.01 * r);
                // r = 0 gives 2016-01-10 and r = 9 gives 2016-10-10.
                result.bind(3, QStringLiteral("2016-%1-10 12:00:00").arg(1 + r, 2, 10, QLatin1Char('0')).toStdString());
                result.exec();
                result.reset();
            }
            for (int d = 0; d < kDaysPerMeter; ++d) {
                day.bind(1, static_cast<int64_t>(meterKey));
                day.bind(2, QStringLiteral("2016-03-%1 00:00:00").arg(1 + d, 2, 10, QLatin1Char('0')).toStdString());
                day.exec();
                day.reset();
                ++dayKey;
                for (int s = 0; s < kSlicesPerDay; ++s) {
                    // s / 2 is the hour and s % 2 * 30 the minute. For example, s = 5 gives 02:30,
                    // and s = 24 gives 12:00.
                    const QString begin = QStringLiteral("2016-03-%1 %2:%3:00")
                                              .arg(1 + d, 2, 10, QLatin1Char('0'))
                                              .arg(s / 2, 2, 10, QLatin1Char('0'))
                                              .arg(s % 2 * 30, 2, 10, QLatin1Char('0'));
                    slice.bind(1, static_cast<int64_t>(dayKey));
                    slice.bind(2, begin.toStdString());
                    // The begin time is bound as both the begin and the end time.
                    slice.bind(3, begin.toStdString());
                    slice.bind(4, 0.5 * s);
                    slice.bind(5, 0.1 * s);
                    slice.exec();
                    slice.reset();
                }
            }
        }
    }
    // Total rows: 2,000 types, 100,000 meters, 1,000,000 results, 200,000 days and 2,000 × 50 × 2
    // × 25 = 5,000,000 slices.
    db.exec("COMMIT");
    report("generate archive (one transaction)", timer.elapsed() / 1000.0, "s");
}

QString ensure(bool fresh)
{
    // RT519_BENCH_DATA lets several build folders share one archive.
    const QString folder = qEnvironmentVariable("RT519_BENCH_DATA", QStringLiteral(RT519_BENCH_DATA_DIR));
    QDir().mkpath(folder);
    // The path depends only on the folder and TDM's file name, so benches that share the folder
    // also share the archive.
    const QString path = QDir(folder).filePath(TDM::databaseFileName());
    if (fresh || !QFile::exists(path)) {
        generate(path);
        ::sync();  // what follows should not wait for the generator's writes
    }
    return path;
}

QString ownCopy(const QString &folder, bool *made)
{
    // Never fresh here: an existing shared archive is reused as it is.
    const QString shared = ensure();
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(TDM::databaseFileName());
    const bool absent = !QFileInfo::exists(copy);
    // `made` is set before the copy is attempted, so it is true even when cp then fails.
    if (made)
        *made = absent;
    if (absent) {
        std::fprintf(stderr, "copying %s to %s\n", qPrintable(shared), qPrintable(copy));
        // With --reflink=auto, cp shares blocks on copy-on-write file systems and falls back to a
        // full copy elsewhere. A non-zero exit yields an empty path.
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--reflink=auto"), shared, copy}) != 0)
            return {};
    }
    return copy;
}

}  // namespace SyntheticArchive
