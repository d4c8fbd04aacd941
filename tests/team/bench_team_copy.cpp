// Rows per second of a first synchronisation against a real local server: results and
// profile slices sent by COPY in one batch each, then pulled back in pages. Run by hand:
//   build/tests/team/bench_team_copy [results] [slices]
#include "PgServer.h"
#include "TestEnvironment.h"
#include "team/ServerSchema.h"
#include "team/TeamConnection.h"
#include "team/TeamRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMeters = 1000;
constexpr int kSlicesPerDay = 48;
const QDateTime kStart(QDate(2020, 1, 1), QTime(0, 0));

QString number(qint64 i)
{
    return QStringLiteral("%1").arg(i % kMeters, 6, 10, QLatin1Char('0'));
}

QString dataDir;

// CPU seconds of this program and of the server's processes: the machine may be busy
// with other work, and these say what the rows cost whatever else runs.
double clientSeconds()
{
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6 + self.ru_stime.tv_sec + self.ru_stime.tv_usec / 1e6;
}

double cpuSeconds()
{
    double total = clientSeconds();
    QFile pidFile(dataDir + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return total;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the name: state, ppid, ... utime (14th field overall), stime (15th).
        if (f.size() > 12 && (pid.toLatin1() == postmaster || f.at(1) == postmaster))
            total += (f.at(11).toDouble() + f.at(12).toDouble()) / tick;
    }
    return total;
}

double cpuAtStart = 0;
double clientAtStart = 0;

void report(const char *what, qint64 rows, qint64 ms)
{
    const double cpu = cpuSeconds() - cpuAtStart;
    const double client = clientSeconds() - clientAtStart;
    std::printf("%-28s %10lld rows %8.1f s %10.0f rows/s   %6.1f CPU s (%.1f client) %10.0f rows per CPU s\n", what,
                static_cast<long long>(rows), ms / 1000.0, rows * 1000.0 / std::max<qint64>(ms, 1), cpu, client,
                rows / std::max(cpu, 0.001));
    std::fflush(stdout);
}

bool send(TeamConnection &team, TeamTable table, qint64 count, const std::function<void(qint64, TeamRow &)> &make,
          const char *what)
{
    qint64 i = 0;
    QElapsedTimer timer;
    timer.start();
    cpuAtStart = cpuSeconds();
    clientAtStart = clientSeconds();
    SendCounts counts;
    const bool ok = sendRows(
        team, table, QStringLiteral("bench"),
        [&](TeamRow &row) {
            if (i == count)
                return false;
            make(i++, row);
            return true;
        },
        &counts);
    if (!ok)
        std::printf("%s failed: %s\n", what, qPrintable(team.error().text()));
    else
        report(what, counts.changed, timer.elapsed());
    return ok;
}

void pull(TeamConnection &team, TeamTable table, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    cpuAtStart = cpuSeconds();
    clientAtStart = clientSeconds();
    qint64 rows = 0, after = 0;
    for (;;) {
        const TeamPage page = fetchChanged(team, table, after, 50000);
        if (!page.ok) {
            std::printf("%s failed: %s\n", what, qPrintable(team.error().text()));
            return;
        }
        rows += page.rows.size();
        after = page.lastSeq;
        if (!page.more)
            break;
    }
    report(what, rows, timer.elapsed());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    isolateSettings();
    const qint64 results = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 slices = argc > 2 ? QByteArray(argv[2]).toLongLong() : 5000000;
    PgServer *pg = PgServer::shared();
    if (!pg->running()) {
        std::printf("no server: %s\n", qPrintable(pg->problem()));
        return 1;
    }
    dataDir = pg->dataDir();
    const QString db = pg->freshDatabase();
    TeamConnection team;
    if (!team.open(pg->connection(QLatin1String(PgServer::kOwner), db)) || !ensureServerSchema(team).ok) {
        std::printf("%s\n", qPrintable(team.error().text()));
        return 1;
    }
    const QStringList resultIds = identityColumns(TeamTable::Results);
    auto meterOf = [](qint64 i, TeamRow &row) {
        row.identity = {QStringLiteral("CE301"), number(i), QStringLiteral("ул. Ленина, 1")};
    };
    bool ok = send(
        team, TeamTable::Types, 1,
        [](qint64, TeamRow &row) {
            row.identity = {QStringLiteral("CE301")};
            row.fields = {{QStringLiteral("PUnom"), 230.0}, {QStringLiteral("PInom"), 5.0}};
            row.changedAt = kStart;
        },
        "types");
    ok = ok
         && send(
             team, TeamTable::Meters, kMeters,
             [&](qint64 i, TeamRow &row) {
                 meterOf(i, row);
                 row.fields = {{QStringLiteral("PMaker"), QStringLiteral("Неизвестен")},
                               {QStringLiteral("PYearOutput"), 2020}};
                 row.changedAt = kStart;
             },
             "meters");
    ok = ok
         && send(
             team, TeamTable::Results, results,
             [&](qint64 i, TeamRow &row) {
                 meterOf(i, row);
                 row.identity << kStart.addSecs(i / kMeters * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                 for (int c = 4; c < resultIds.size(); ++c)
                     row.identity << (c == 16   ? QVariant(QStringLiteral("0.87L"))
                                      : c == 18 ? QVariant(10)
                                      : c >= 28 ? QVariant(int(i % 3))
                                                : QVariant(220.0 + (i % 97) * 0.01 + c));
                 row.fields = {{QStringLiteral("PU"), 220.5}, {QStringLiteral("PI"), 5.01}};
                 row.changedAt = kStart;
             },
             "results sent (COPY)");
    const qint64 days = (slices + kSlicesPerDay - 1) / kSlicesPerDay;
    ok = ok
         && send(
             team, TeamTable::Days, days,
             [&](qint64 i, TeamRow &row) {
                 meterOf(i, row);
                 row.identity << kStart.addDays(i / kMeters).toString(QStringLiteral("yyyy-MM-dd 00:00:00")) << 30;
                 row.changedAt = kStart;
             },
             "profile days sent (COPY)");
    // Dates as the local archive holds them: texts.
    QStringList dayTexts, times;
    for (qint64 d = 0; d <= days / kMeters + 1; ++d)
        dayTexts << kStart.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
    for (int s = 0; s <= kSlicesPerDay; ++s)
        times
            << QStringLiteral(" %1:%2:00").arg(s / 2, 2, 10, QLatin1Char('0')).arg(s % 2 * 30, 2, 10, QLatin1Char('0'));
    ok = ok
         && send(
             team, TeamTable::Slices, slices,
             [&](qint64 i, TeamRow &row) {
                 const qint64 day = i / kSlicesPerDay;
                 meterOf(day, row);
                 const QString &date = dayTexts.at(day / kMeters);
                 const int slot = int(i % kSlicesPerDay);
                 row.identity << date + times.first() << 30 << date + times.at(slot);
                 row.fields = {{QStringLiteral("PEndTime"), date + times.at(slot + 1)},
                               {QStringLiteral("PActEnergy"), 0.125 * (i % 1000)},
                               {QStringLiteral("PReactEnergy"), 0.5}};
                 row.changedAt = kStart;
             },
             "profile slices sent (COPY)");
    if (!ok)
        return 1;
    pull(team, TeamTable::Results, "results pulled");
    pull(team, TeamTable::Slices, "profile slices pulled");
    return 0;
}
