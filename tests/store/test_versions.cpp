// Versions of the archive: an older file is upgraded on opening (with a copy kept and
// every row the same), a newer one is refused untouched, a failed upgrade leaves the
// file as it was, and a new file is the same as an upgraded one.
#include "StoreFixture.h"
#include "query/QueryBuilder.h"
#include "store/ArchiveVersions.h"
#include "store/Schema.h"
#include "store/Transfers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Rollback makes the file without a write-ahead log. WriteAheadLog switches the file to WAL mode.
// UncheckpointedLog also turns off automatic checkpoints and copies the file while it is still
// open.
enum class Journal { Rollback, WriteAheadLog, UncheckpointedLog };

void fillEveryTable(SQLite::Database &db)
{
    db.exec("INSERT INTO TTip (PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) "
            "VALUES ('СЕ301', 220, 5, 1000, 0.5, 2, 1), ('Меркурий', 57.7, NULL, 1, 1, 1, 0)");
    db.exec("INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
            "VALUES (1, '0012345', 'Завод', 2015, 'ул. Ленина 1'), (2, '77', NULL, NULL, NULL)");
    db.exec("INSERT INTO TResult (PSecIndex, PUMeasureA, PMistakeMeasure, PDateMeasure, PFPMeasure, PDiagramm) "
            "VALUES (1, 220.1, 0.031, '2016-03-10 12:00:00', '0.98L', x'89504E470D0A1A0A'), "
            "(1, 219.9, -0.2, '2017-01-02 08:30:00', NULL, NULL), (2, NULL, NULL, NULL, NULL, NULL)");
    db.exec("INSERT INTO TDataProfile (PSecIndex, PData, PInterval) VALUES (1, '2016-03-01 00:00:00', 30)");
    db.exec("INSERT INTO TProfile (PSecIndex, PBeginTime, PEndTime, PActEnergy, PActEnergyNot, PReactEnergy, "
            "PReactEnergyNot) VALUES (1, '2016-03-01 00:00:00', '2016-03-01 00:30:00', 1.5, 0, 0.25, 0)");
    db.exec("INSERT INTO TSTip (PTipCH, PReductRate, PNumber, PAddress) VALUES ('СЕ301', 1000, '5', 'пр. Мира')");
    db.exec("INSERT INTO TSResult (PSecIndex, PMistakeMeasure, PDateMeasure, PDiagramm) "
            "VALUES (1, 0.1, '2018-05-05 10:00:00', x'00FF')");
    db.exec("INSERT INTO TSDataProfile (PSecIndex, PData, PInterval) VALUES (1, '2018-05-01 00:00:00', 60)");
    db.exec("INSERT INTO TSProfile (PSecIndex, PBeginTime, PActEnergy) VALUES (1, '2018-05-01 01:00:00', 2)");
    db.exec("INSERT INTO TTableTip (PTip, PReductRate) VALUES ('СЕ301', 1000)");
}

// A file of the previous release: version 0, a row or two in every table, a picture,
// Cyrillic text, nulls. UncheckpointedLog: the program ended without closing the file,
// so the rows are in EnergyDB.mdb-wal only.
QString makeOldArchive(const QString &folder, Journal journal = Journal::Rollback, int version = 0)
{
    const QString path = QDir(folder).filePath(TDM::databaseFileName());
    // In the crash case the file is built under a .making name. The real name then gets the main
    // file and the -wal file copied while the .making file is still open, so their rows exist only
    // in the copied log.
    const QString made = journal == Journal::UncheckpointedLog ? path + QStringLiteral(".making") : path;
    QString error;
    // The version argument is passed on, so the file is made as that version.
    EXPECT_TRUE(Schema::createDatabase(made, &error, version)) << error.toStdString();
    SQLite::Database db(made.toStdString(), SQLite::OPEN_READWRITE);
    if (journal != Journal::Rollback)
        db.exec("PRAGMA journal_mode = WAL");  // as the previous release left its file
    if (journal == Journal::UncheckpointedLog)
        db.exec("PRAGMA wal_autocheckpoint = 0");
    fillEveryTable(db);
    if (journal == Journal::UncheckpointedLog) {
        // Copied while still open: the state a crash leaves.
        EXPECT_TRUE(QFile::copy(made, path));
        EXPECT_TRUE(QFile::copy(made + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
    }
    return path;
}

void removeMaking(const QString &folder)
{
    // The pattern also matches the -wal and -shm files of the .making file.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.making*")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(name));
}

// Every row of every table, with the value's storage class, pictures byte for byte.
QStringList dump(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    for (const TableInfo &table : Schema::tables()) {
        // ORDER BY PIndex makes the row order the same in every file. Storage classes are kept, so
        // a REAL that came back as TEXT would show up as a difference.
        SQLite::Statement st(db, QStringLiteral("SELECT * FROM %1 ORDER BY PIndex").arg(table.name).toStdString());
        while (st.executeStep()) {
            QString row = table.name;
            for (int c = 0; c < st.getColumnCount(); ++c) {
                const SQLite::Column v = st.getColumn(c);
                row += QStringLiteral("|%1:").arg(v.getType());
                row +=
                    v.isBlob()
                        ? QString::fromLatin1(QByteArray(static_cast<const char *>(v.getBlob()), v.getBytes()).toHex())
                        : QString::fromUtf8(v.getText());
            }
            rows << row;
        }
    }
    return rows;
}

QStringList schemaObjects(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // Lists every table and index with its SQL, sorted by name. ifnull covers the automatic
    // indexes, whose sql is NULL.
    SQLite::Statement st(db, "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY name");
    QStringList objects;
    while (st.executeStep())
        objects << QString::fromUtf8(st.getColumn(0).getText());
    return objects;
}

int versionOfFile(const QString &path)
{
    return queryValue(path, QStringLiteral("PRAGMA user_version")).toInt();
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are included, and the names are sorted, so two lists can be compared directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void setOldTimes(const QString &path)
{
    // Moves both times into the past, so any write during the test changes the modification time
    // in a way the check can see.
    const utimbuf times{1500000000, 1500000000};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

qint64 mtimeOf(const QString &path)
{
    struct stat info {};
    // Returns the modification time in nanoseconds, or -1 if stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
               ? qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
               : -1;
}

QString planOf(const QString &path, const BuiltQuery &q)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, ("EXPLAIN QUERY PLAN " + q.statement).toStdString());
    // Every parameter is bound as text. Column 3 of EXPLAIN QUERY PLAN is the plan's detail text.
    for (int i = 0; i < q.parameters.size(); ++i)
        st.bind(i + 1, q.parameters.at(i).toString().toStdString());
    QStringList lines;
    while (st.executeStep())
        lines << QString::fromUtf8(st.getColumn(3).getText());
    return lines.join(QStringLiteral(" / "));
}

class Versions : public ::testing::Test {
protected:
    QString path() const { return work.file(TDM::databaseFileName()); }
    // The default tail is the backup name an upgrade from version 0 uses.
    QString copyPath(const QString &tail = QStringLiteral(".v0.bak")) const { return path() + tail; }
    ScopedWorkDir work;
    ScriptedPrompts user;
};

}  // namespace

// Each case builds a version-0 file in a different state and opens it. The file must be upgraded
// to the latest version with every row the same. A copy of the old file must be kept under a free
// name, with the user told once. Opening a second time must change nothing.
TEST_F(Versions, OlderArchiveIsUpgradedWithEveryRowKeptAndACopyOfItAsItWas)
{
    struct Case {
        const char *what;
        Journal journal;
        bool copyNameTaken;
    };
    const Case cases[] = {
        {"as made by rt519-mkdb", Journal::Rollback, false},
        {"as left by the previous release (write-ahead log)", Journal::WriteAheadLog, false},
        {"the last rows still in the write-ahead log", Journal::UncheckpointedLog, false},
        {"the copy's first name already taken", Journal::Rollback, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so files left by the last case cannot change the
        // expected file list.
        for (const QString &name : filesIn(work.path()))
            QFile::remove(work.file(name));
        user.clear();
        makeOldArchive(work.path(), c.journal);
        // Leaves only the archive, and in the crash case its -wal file, under the real name.
        removeMaking(work.path());
        const QStringList rows = dump(path());
        const QByteArray original = readTestFile(path());
        ASSERT_EQ(rows.size(), 14);
        const QByteArray other = "an earlier copy, kept by the user";
        // When .v0.bak is taken by a file of the user's, the copy must go to .v0.2.bak and the
        // user's file must stay as it was.
        if (c.copyNameTaken)
            writeTestFile(copyPath(), other);
        const QString copy = c.copyNameTaken ? copyPath(QStringLiteral(".v0.2.bak")) : copyPath();

        TDM dm;
        ASSERT_TRUE(dm.open()) << dm.lastError().toStdString();
        ASSERT_EQ(user.shown().size(), 1);
        const PromptMessage &told = user.shown().at(0);
        EXPECT_EQ(told.icon, PromptIcon::Information);
        EXPECT_TRUE(told.text.contains(QStringLiteral("с версии 0 до версии %1").arg(ArchiveVersions::latest())))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(copy))) << told.text.toStdString();
        EXPECT_EQ(dm.ADOTip.field(u"PTipCH").toString(), QStringLiteral("СЕ301"));
        EXPECT_EQ(versionOfFile(path()), ArchiveVersions::latest());
        // Compared while open: closing clears the pictures, as it always has.
        EXPECT_EQ(dump(path()).join('\n').toStdString(), rows.join('\n').toStdString());
        dm.close();

        // The copy stands alone: what the log held is in it too.
        if (c.journal != Journal::UncheckpointedLog) {
            // In the crash case the bytes differ, because the copy holds the log's rows in its
            // main file. So only the rows are compared for every case.
            EXPECT_EQ(readTestFile(copy), original);
        }
        if (c.copyNameTaken) {
            EXPECT_EQ(readTestFile(copyPath()), other);
        }
        EXPECT_EQ(dump(copy), rows);
        EXPECT_EQ(versionOfFile(copy), 0);

        // The archive query's date filter now seeks in its index.
        QueryChoice choice;
        choice.fields = {QStringLiteral("TResult.PMistakeMeasure")};
        choice.conditions.byDate = true;
        choice.conditions.dateMode = DateMode::Between;
        choice.conditions.date1 = QDate(2016, 3, 1);
        choice.conditions.date2 = QDate(2016, 4, 1);
        EXPECT_TRUE(
            planOf(path(), buildArchiveQuery(choice)).contains(QLatin1String("USING INDEX TResult_PDateMeasure")))
            << planOf(path(), buildArchiveQuery(choice)).toStdString();

        // Opened again: nothing more to do, no message, no second copy.
        const QStringList files = filesIn(work.path());
        const QStringList objects = schemaObjects(path());
        user.clear();
        TDM again;
        ASSERT_TRUE(again.open()) << again.lastError().toStdString();
        again.close();
        EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
        EXPECT_EQ(filesIn(work.path()), files);
        EXPECT_EQ(schemaObjects(path()), objects);
        EXPECT_EQ(versionOfFile(path()), ArchiveVersions::latest());
    }
}

// What each look-up of a copy does, one line per table it reads.
QString lookupPlan(const QString &path, const QString &statement)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, ("EXPLAIN QUERY PLAN " + statement).toStdString());
    QStringList lines;
    while (st.executeStep())
        lines << QString::fromUtf8(st.getColumn(3).getText());
    return lines.join(QStringLiteral(" / "));
}

// A version-1 file goes to version 2 with its rows kept, and a .v1.bak copy is left at version 1.
// Each of the three look-ups must then search a composite index and never scan the table read as
// a.
TEST_F(Versions, ArchiveOfVersionOneKeepsEveryRowAndItsCopyLooksUpDaysAndSlicesInTheNewIndexes)
{
    makeOldArchive(work.path(), Journal::Rollback, 1);
    const QStringList rows = dump(path());
    ASSERT_EQ(rows.size(), 14);
    {
        TDM dm;
        ASSERT_TRUE(dm.open()) << dm.lastError().toStdString();
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_TRUE(user.shown().at(0).text.contains(QStringLiteral("с версии 1 до версии 2")))
            << user.shown().at(0).text.toStdString();
        EXPECT_EQ(dump(path()), rows);
        dm.close();
    }
    EXPECT_EQ(versionOfFile(path()), 2);
    EXPECT_EQ(dump(copyPath(QStringLiteral(".v1.bak"))), rows);
    EXPECT_EQ(versionOfFile(copyPath(QStringLiteral(".v1.bak"))), 1);

    const QStringList lookups = archiveLookupStatements();
    ASSERT_EQ(lookups.size(), 3);
    const char *const wanted[] = {
        "SEARCH a USING INDEX TResult_PSecIndex_PDateMeasure (PSecIndex=? AND PDateMeasure=?)",
        "SEARCH TDataProfile USING COVERING INDEX TDataProfile_PSecIndex_PData (PSecIndex=? AND PData=? AND "
        "PInterval=?)",
        "SEARCH a USING INDEX TProfile_PSecIndex_PBeginTime (PSecIndex=? AND PBeginTime=?)"};
    for (int i = 0; i < 3; ++i) {
        const QString plan = lookupPlan(path(), lookups.at(i));
        EXPECT_TRUE(plan.contains(QLatin1String(wanted[i]))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("SCAN a"))) << plan.toStdString();
    }
    // Each new index took the place of the one on the parent alone.
    const QStringList objects = schemaObjects(path());
    // The trailing colon matches only an object with exactly that name, because schemaObjects
    // writes "name: sql". The longer composite index names do not match.
    for (const char *gone : {"TDataProfile_PSecIndex:", "TProfile_PSecIndex:"})
        EXPECT_FALSE(objects.join('\n').contains(QLatin1String(gone))) << gone;
}

// A file made new at the latest version must have the same tables and indexes as an upgraded
// version-0 file. It must pass verification both for the latest version and for version 0.
TEST_F(Versions, NewFileIsTheSameAsAnUpgradedOne)
{
    const QString made = work.file(QStringLiteral("new.mdb"));
    QString error;
    ASSERT_TRUE(Schema::createDatabase(made, &error)) << error.toStdString();
    makeOldArchive(work.path());
    TDM dm;
    ASSERT_TRUE(dm.open()) << dm.lastError().toStdString();
    dm.close();
    EXPECT_EQ(versionOfFile(made), ArchiveVersions::latest());
    EXPECT_EQ(schemaObjects(made), schemaObjects(path()));
    SQLite::Database db(made.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(Schema::verify(db.getHandle(), ArchiveVersions::latest()), QString());
    EXPECT_EQ(Schema::verify(db.getHandle(), 0), QString());  // the columns are those of version 0 still
}

// A file marked with a version above the latest must be refused three ways. Each time there is one
// error prompt naming both versions, and the file's bytes and modification time stay the same. No
// log, copy or other file may be added to the folder.
TEST_F(Versions, ArchiveOfANewerVersionIsRefusedWithBothVersionsAndNotTouched)
{
    const int future = ArchiveVersions::latest() + 1;
    struct Case {
        const char *what;
        const char *change;
    };
    const Case cases[] = {
        {"same tables", "PRAGMA user_version = %1"},
        {"write-ahead log", "PRAGMA journal_mode = WAL; PRAGMA user_version = %1"},
        {"a column the program does not know",
         "ALTER TABLE TResult ADD COLUMN PMore REAL; CREATE TABLE TNew (a); PRAGMA user_version = %1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : filesIn(work.path()))
            QFile::remove(work.file(name));
        user.clear();
        makeDatabase(work.path());
        // %1 in each change becomes the newer version number.
        execSql(path(), QString::fromLatin1(c.change).arg(future));
        // Set before the time is read, so any write during the failed open would move the
        // modification time measurably.
        setOldTimes(path());
        const QByteArray before = readTestFile(path());
        const qint64 mtime = mtimeOf(path());

        {
            TDM dm;
            EXPECT_FALSE(dm.open());
            EXPECT_FALSE(dm.isOpen());
            // close is called on an object that never opened.
            dm.close();
        }
        ASSERT_EQ(user.shown().size(), 1);
        const PromptMessage &told = user.shown().at(0);
        EXPECT_EQ(told.icon, PromptIcon::Error);
        EXPECT_TRUE(told.text.contains(QStringLiteral("версию %1").arg(future))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("до %1").arg(ArchiveVersions::latest())))
            << told.text.toStdString();
        EXPECT_EQ(readTestFile(path()), before);
        EXPECT_EQ(mtimeOf(path()), mtime);
        EXPECT_EQ(filesIn(work.path()), QStringList{TDM::databaseFileName()});
    }
}

// An upgrade is made to fail in two ways: an index with that name already exists, so the step that
// creates it fails, or the folder is read-only, so no copy can be made. The user must be told, and
// the file and the folder must stay as they were.
TEST_F(Versions, FailedUpgradeLeavesTheFileAsItWasAndSaysSo)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;
        std::function<void()> restore;
    };
    const QByteArray folder = QFile::encodeName(work.path());
    const Case cases[] = {
        {"a step fails (its index is there already)",
         [&] { execSql(path(), QStringLiteral("CREATE INDEX TResult_PMistakeMeasure ON TResult (PU)")); }, [] {}},
        {"read-only folder", [&] { ::chmod(folder.constData(), 0555); }, [&] { ::chmod(folder.constData(), 0755); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : filesIn(work.path()))
            QFile::remove(work.file(name));
        user.clear();
        makeOldArchive(work.path());
        c.spoil();
        // When the folder is still writable for this user, the read-only case is skipped after the
        // permission is put back.
        if (std::string(c.what) == "read-only folder" && ::access(folder.constData(), W_OK) == 0) {
            c.restore();
            continue;  // this user writes into read-only folders
        }
        const QByteArray before = readTestFile(path());
        {
            TDM dm;
            EXPECT_FALSE(dm.open());
        }
        // Restored before any assertion, so a failed check cannot leave the folder read-only.
        c.restore();
        ASSERT_EQ(user.shown().size(), 1);
        const PromptMessage &told = user.shown().at(0);
        EXPECT_EQ(told.icon, PromptIcon::Error);
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("Не удалось обновить архив"))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("Файл оставлен без изменений"))) << told.text.toStdString();
        EXPECT_EQ(readTestFile(path()), before);
        EXPECT_EQ(filesIn(work.path()), QStringList{TDM::databaseFileName()});
    }
}

TEST_F(Versions, EveryStepOfAnUpgradeIsUndoneWhenALaterOneFails)
{
    // The second step makes the same index name twice, so its second statement fails after the
    // first step has already created TFirst.
    const std::vector<ArchiveVersions::Step> table = {
        {QStringLiteral("один"), QStringLiteral("one"), {QStringLiteral("CREATE TABLE TFirst (a)")}},
        {QStringLiteral("два"),
         QStringLiteral("two"),
         {QStringLiteral("CREATE INDEX TSecond ON TResult (PU)"),
          QStringLiteral("CREATE INDEX TSecond ON TResult (PI)")}},
    };
    makeOldArchive(work.path());
    const QByteArray before = readTestFile(path());
    {
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        // db is closed at the brace, before the file is read, so the compared bytes cannot still
        // be changing.
        const ArchiveVersions::Outcome outcome = ArchiveVersions::upgrade(db.getHandle(), path(), 0, table);
        EXPECT_EQ(outcome.kind, ArchiveVersions::Outcome::Failed);
        // The reason begins with the failing step, numbered from version 1 to 2. The unchanged
        // bytes below show that TFirst from the first step was undone as well, and the file list
        // shows that no copy was left.
        EXPECT_TRUE(outcome.reason.startsWith(QStringLiteral("1 -> 2: "))) << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.copyPath.isEmpty());
    }
    EXPECT_EQ(readTestFile(path()), before);
    EXPECT_EQ(filesIn(work.path()), QStringList{TDM::databaseFileName()});

    // A file opened for reading only is left alone before anything is copied.
    SQLite::Database readOnly(path().toStdString(), SQLite::OPEN_READONLY);
    // With a read-only connection, the upgrade fails with a reason and makes no copy at all.
    const ArchiveVersions::Outcome outcome = ArchiveVersions::upgrade(readOnly.getHandle(), path(), 0, table);
    EXPECT_EQ(outcome.kind, ArchiveVersions::Outcome::Failed);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(filesIn(work.path()), QStringList{TDM::databaseFileName()});
}
