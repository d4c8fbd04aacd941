// Makes an empty EnergyDB.mdb (or any path) from the schema built into the program, at
// the archive's latest version. Never overwrites an existing file. With --check, tells
// whether a file holds the tables of its version and whether this program can open it
// (an older version is upgraded on opening, a newer one refused), for install checks
// and support.
#include "store/ArchiveVersions.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include <sqlite3.h>

namespace {

int check(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "rt519-mkdb: cannot open %s: %s\n", qPrintable(path), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    QString differences;
    const int version = ArchiveVersions::versionOf(db, &differences);
    if (version > ArchiveVersions::latest())
        differences = QStringLiteral("the archive is of version %1; this program works with versions up to %2")
                          .arg(version)
                          .arg(ArchiveVersions::latest());
    else if (version >= 0)
        differences = Schema::verify(db, version);
    sqlite3_close(db);
    if (!differences.isEmpty()) {
        std::fprintf(stderr, "rt519-mkdb: %s: %s\n", qPrintable(path), qPrintable(differences));
        return 1;
    }
    if (version < ArchiveVersions::latest())
        std::printf("%s: version %d, upgraded to %d when the program opens it\n", qPrintable(path), version,
                    ArchiveVersions::latest());
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--check"))
        return check(args.at(2));
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: rt519-mkdb <path> | rt519-mkdb --check <path>\n");
        return 2;
    }
    QString error;
    if (!Schema::createDatabase(args.at(1), &error)) {
        std::fprintf(stderr, "rt519-mkdb: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
