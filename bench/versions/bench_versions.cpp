// Time to open the synthetic ten-year archive of version 0 (2,000 types, 100,000
// meters, 1,000,000 results, 5,000,000 slices) with the program's store, which keeps a
// copy of the file and upgrades it to the latest version. The version-0 archive is made
// once in this build's bench-versions folder; each run opens a fresh copy of it.
//
//   QT_QPA_PLATFORM=offscreen build/bench/versions/bench_versions [--repeat N]
#include "BenchSupport.h"
#include "store/ArchiveVersions.h"
#include "store/TDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const QStringList args = QCoreApplication::arguments();
    const int repeats = repeatCount(args, 3);

    const QDir folder(QStringLiteral(RT519_BENCH_VERSIONS_DIR));
    QDir().mkpath(folder.filePath(QStringLiteral("work")));
    const QString source = folder.filePath(QStringLiteral("archive-v0.mdb"));
    if (!QFileInfo::exists(source))
        SyntheticArchive::generate(source, 0);
    report("archive of version 0", QFileInfo(source).size() / 1048576.0, "MiB");

    const QDir work(folder.filePath(QStringLiteral("work")));
    QDir::setCurrent(work.path());
    const QString path = work.filePath(TDM::databaseFileName());
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        for (const QString &name : work.entryList(QDir::Files))
            QFile::remove(work.filePath(name));
        if (QProcess::execute(QStringLiteral("cp"), {source, path}) != 0)
            qFatal("cannot copy %s", qPrintable(source));
        ::sync();  // the copy's writes should not land in the timing

        QElapsedTimer t;
        t.start();
        TDM dm;
        if (!dm.open())
            qFatal("%s", qPrintable(dm.lastError()));
        const double took = t.nsecsElapsed() / 1e9;
        best = std::min(best, took);
        report("open with the upgrade to the latest version, copy kept", took, "s");
        dm.close();
        if (!QFileInfo::exists(path + QStringLiteral(".v0.bak")))
            qFatal("no copy beside the archive");
    }
    report(qPrintable(QStringLiteral("best of %1").arg(repeats)), best, "s");
    return 0;
}
