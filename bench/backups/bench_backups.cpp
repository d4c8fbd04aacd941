// The close of the synthetic ten-year archive (about 600 MB): without the backup copy,
// with it, and the copy alone. The close is the ordinary one: pictures cleared, the
// file compacted when worth it (a freshly closed archive is not), connection closed.
// Prints one line per figure, the medians of --repeat N runs (3 by default).
#include "BenchSupport.h"
#include "store/Backups.h"
#include "store/TDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the archive of the working folder and times its close.
double timedClose(bool backup)
{
    TDM dm;
    dm.setKeepsBackups(backup);
    if (!dm.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(dm.lastError()));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    dm.close();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const int repeat = repeatCount(app.arguments(), 3);

    const QString cached = SyntheticArchive::ensure();
    const QDir work(QFileInfo(cached).absolutePath() + QStringLiteral("/backups-bench"));
    QDir(work).removeRecursively();
    QDir().mkpath(work.path());
    const QString db = work.filePath(TDM::databaseFileName());
    if (!QFile::copy(cached, db)) {
        std::fprintf(stderr, "cannot copy the archive into %s\n", qPrintable(work.path()));
        return 1;
    }
    QDir::setCurrent(work.path());
    report("archive size", QFileInfo(db).size() / 1048576.0, "MiB");

    std::vector<double> without;
    std::vector<double> with;
    std::vector<double> copyOnly;
    for (int i = 0; i < repeat; ++i) {
        without.push_back(timedClose(false));
        with.push_back(timedClose(true));
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!Backups::keepDailyCopy(db, &error)) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
            return 1;
        }
        copyOnly.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("close without backup", median(without), "ms");
    report("close with backup", median(with), "ms");
    report("backup's share of the close", median(with) - median(without), "ms");
    report("backup copy alone (copy, flush, rename, rotation)", median(copyOnly), "ms");

    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();
    return 0;
}
